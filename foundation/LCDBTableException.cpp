/*
 * Raises, extends and prints the table engine's exceptions. The throwers allocate an exception
 * with a code, a call chain and, when a table is given, its state written out as text at that
 * moment, so the report does not need the table later. On the way outward, AddToStack puts outer
 * operations in front of the chain, and LCDBRethrow either does the same or wraps a foreign
 * exception in a new one. BuildReport puts the final text together, with the code deciding which
 * parts come from kTexts and which from the raiser.
 */
#include "foundation/LCDBTableException.h"

#include <cstdlib>
#include <vector>

#include "foundation/LCDBCell.h"
#include "foundation/LCDBTable.h"
#include "platform/Format.h"

IMPLEMENT_DYNAMIC(LCDBTableException, CException)

namespace {

struct CodeText {
    const char* message;      // null: the given message
    const char* description;  // null: the given message
};

// How each code fills its message and description.
enum class Fill { GivenMessage, FixedUnlessGiven, GivenDescription, Undefined };

// Sorts a code by how its texts are chosen. A code given one of the first three kinds must have a
// kTexts row holding the fixed parts that kind reads, because BuildReport uses the row without a
// null check.
Fill FillOf(DWORD code)
{
    if (code >= 1 && code <= 4)
        return Fill::GivenMessage;
    if ((code >= 5 && code <= 19) || code == 22 || code == 23 || code == 25 || code == 26)
        return Fill::FixedUnlessGiven;
    if (code == 20 || code == 21 || code == 24 || (code >= 27 && code <= 34))
        return Fill::GivenDescription;
    return Fill::Undefined;
}

// Indexed directly by code, so the rows must stay in code order without gaps. A null marks the
// part that the raiser supplies: row 1 has no message and row 20 no description, matching FillOf.
const CodeText kTexts[] = {
    /* 0 */ {nullptr, nullptr},
    /* 1 */ {nullptr, "Ошибка при работе с коллекцией данных таблицы"},
    /* 2 */ {nullptr, "Ошибка при работе с коллекцией данных ячейки"},
    /* 3 */ {nullptr, "Ошибка при создании объекта корневого заголовка"},
    /* 4 */ {nullptr, "Ошибка при создании объекта заголовка"},
    /* 5 */ {"Ошибка при обращении к заголовку", "Таблица имеет нулевой указатель на заголовок"},
    /* 6 */ {"Ошибка при обращении к записи", "Указатель на таблицу задан нулевым"},
    /* 7 */ {"Ошибка при обращении к записи", "Индекс записи выходит за пределы допустимого диапазона"},
    /* 8 */ {"Ошибка при обращении к группе записей",
             "Указанное количество записей относительно заданного индекса выходит за пределы допустимого "
             "диапазона"},
    /* 9 */ {"Ошибка при вставке/добавлении записей", "Новое количество записей превосходит максимальный предел"},
    /* 10 */ {"Ошибка при обращении к полю", "Указатель на таблицу задан нулевым"},
    /* 11 */ {"Ошибка при обращении к полю", "Индекс поля выходит за пределы допустимого диапазона"},
    /* 12 */ {"Ошибка при обращении к полю", "Поле с указанным именем не найдено"},
    /* 13 */ {"Ошибка при вставке/добавлении поля", "Новое количество полей превосходит максимальный предел"},
    /* 14 */ {"Ошибка при обращении к ячейке", "Указатель на таблицу задан нулевым"},
    /* 15 */ {"Ошибка при обращении к ячейке", "Индекс ячейки выходит за пределы допустимого диапазона"},
    /* 16 */ {"Ошибка при обращении к ячейке", "Ячейка с указанным именем не найдена"},
    /* 17 */ {"Ошибка при обращении к ячейке",
              "Нарушена целостность данных ячейки - размер объекта ячейки превышает полный размер ячейки, "
              "полученный из коллекции данных таблицы"},
    /* 18 */ {"Ошибка при обращении к значению переменного размера ячейки",
              "Индекс байта значения ячейки выходит за пределы допустимого диапазона"},
    /* 19 */ {"Ошибка при обращении к значению ячейки",
              "Индекс байта значения ячейки выходит за пределы допустимого диапазона"},
    /* 20 */ {"Ошибка при вычислении номера записи для ячейки", nullptr},
    /* 21 */ {"Ошибка при вычислении номера поля для ячейки", nullptr},
    /* 22 */ {"Ошибка несоответствия типов при чтении значения ячейки",
              "Текущий тип ячейки отличается от типа в запросе значения"},
    /* 23 */ {"Ошибка при чтении значения ячейки", "Значение ячейки отсутствует"},
    /* 24 */ {"Ошибка при работе с ячейкой", nullptr},
    /* 25 */ {"Ошибка при добавлении/вставке записей",
              "Таблица не имеет ни одного поля, для добавления/вставки записей таблица должна иметь одно или "
              "более полей"},
    /* 26 */ {"Ошибка при перемещении/копировании записей",
              "Таблица не имеет ни одного поля, для перемещения/копирования записей таблица должна иметь одно "
              "или более полей"},
    /* 27 */ {"Ошибка при загрузке содержимого блока памяти из двоичного значения ячейки", nullptr},
    /* 28 */ {"Ошибка при записи содержимого блока памяти в двоичное значение ячейки", nullptr},
    /* 29 */ {"Ошибка при распаковке блока памяти из двоичного значения ячейки", nullptr},
    /* 30 */ {"Ошибка при упаковке блока памяти в двоичное значение ячейки", nullptr},
    /* 31 */ {"Ошибка при распаковке таблицы из двоичного значения ячейки", nullptr},
    /* 32 */ {"Ошибка при упаковке таблицы в двоичное значение ячейки", nullptr},
    /* 33 */ {"Ошибка при распаковке списка именованных значений из двоичного значения ячейки", nullptr},
    /* 34 */ {"Ошибка при упаковке списка именованных значений в двоичное значение ячейки", nullptr},
};

// The result points into s or to the literal, so it is usable only while s is alive and unchanged;
// BuildReport formats it at once.
const char* OrNone(const std::string& s, const char* none) { return s.empty() ? none : s.c_str(); }

}  // namespace

// No message is stored here, so code 5 shows its fixed message, while code 20 shows the
// placeholder as its description.
LCDBTableException::LCDBTableException(DWORD code, const char* method, const std::string& details)
    : m_dwCode(code), m_strDetails(details), m_strStack(method ? method : "")
{
}

LCDBTableException::LCDBTableException(const LCDBTable* table, DWORD code, const char* method, const char* inner,
                                       const std::string& message, const std::string& details)
    : m_dwCode(code), m_strMessage(message), m_strDetails(details), m_strStack(method ? method : "")
{
    // Gives "method > inner"; with an empty method the inner operation stands alone, without a
    // leading separator.
    if (inner && *inner) {
        if (!m_strStack.empty())
            m_strStack += " > ";
        m_strStack += inner;
    }
    if (table)
        SetTableText(table);
}

void LCDBTableException::AddToStack(LCDBTableException* e, const char* operation)
{
    if (!e || !operation || !*operation)
        return;
    // Builds the chain from the inside out: with "B > C" stored and "A" given, the result is "A >
    // B > C".
    e->m_strStack = e->m_strStack.empty() ? std::string(operation) : std::string(operation) + " > " + e->m_strStack;
}

// Appends, so a second call adds a second set of lines. Each line begins with its own line break,
// which lets BuildReport put the heading directly in front. The counts are written separately, so
// a cell count that differs from fields times records is visible in the report.
void LCDBTableException::SetTableText(const LCDBTable* table)
{
    m_strTable += StrFormat("\n\tКласс:\t\t\t%s", table->GetClassName());
    m_strTable += StrFormat("\n\tПолей:\t\t\t%u", table->m_nFields);
    m_strTable += StrFormat("\n\tЗаписей:\t\t\t%u", table->m_nRecords);
    m_strTable += StrFormat("\n\tЯчеек:\t\t\t%u", table->GetCellCount());
}

void LCDBTableException::SetCellText(const LCDBCell& cell)
{
    // Nothing here may throw: the cell text is written while an exception is being raised.
    const DWORD word = cell.PeekTypeWord();
    const DWORD type = word & 0x7F;
    m_strCell += StrFormat("\n\tТип:\t\t\t%02X\t(%s)", type, LCDBTypeName(type));
    m_strCell += StrFormat("\n\tНаследование типа:\t%s", (word & LCDBCELL_INHERITED) ? "Да" : "Нет");
    m_strCell += StrFormat("\n\tРазмер значения:\t\t%s", (word & LCDBCELL_VARSIZE) ? "Переменный" : "Постоянный");
    m_strCell += StrFormat("\n\tНаличие значения:\t%s", (word & LCDBCELL_VALUE) ? "Да" : "Нет");
    const char* name = cell.PeekName();
    if (name)
        m_strCell += StrFormat("\n\tИмя:\t\t\t\"%s\"", name);
    else
        m_strCell += StrFormat("\n\tНаличие имени:\t\t%s", "Нет");
    const LCDBTable* table = cell.GetTable();
    // Zero covers both a missing table and a table without fields; the divisions below are then
    // skipped and only the raw index is printed.
    const DWORD fields = table ? table->m_nFields : 0;
    if (fields) {
        // Cells lie record after record, so the quotient is the record and the remainder the
        // field: with 3 fields, cell 7 is record 2, field 1.
        m_strCell += StrFormat("\n\tНомер записи:\t\t%u", cell.GetIndex() / fields);
        m_strCell += StrFormat("\n\tНомер поля:\t\t%u", cell.GetIndex() % fields);
        // A name that cannot be read (a damaged header) shows as the field's index.
        bool unreadable = false;
        const DWORD field = cell.GetIndex() % fields;
        // A null name with unreadable still false means that the field has no name, and the line
        // is left out.
        if (const char* fieldName = table->PeekFieldName(field, &unreadable))
            m_strCell += StrFormat("\n\tИмя поля:\t\t\"%s\"", fieldName);
        else if (unreadable)
            m_strCell += StrFormat("\n\tИмя поля:\t\t%u", field);
    }
    m_strCell += StrFormat("\n\tИндекс в таблице:\t\t%u", cell.GetIndex());
}

std::string LCDBTableException::BuildReport() const
{
    // Code 0 bypasses the fixed texts. LCDBRethrow replaces such an exception with one of the
    // caller's code and takes this text as its message.
    if (m_dwCode == LCDBE_INTERNAL)
        return "LCDBTableException: Error on table work" + m_strDetails;

    std::string message;
    std::string description;
    const Fill fill = FillOf(m_dwCode);
    // Null for a code past the end of kTexts. FillOf makes such a code Undefined, the one case
    // below that does not touch the pointer.
    const CodeText* fixed = m_dwCode < std::size(kTexts) ? &kTexts[m_dwCode] : nullptr;
    switch (fill) {
    case Fill::GivenMessage:
        message = m_strMessage;
        description = fixed->description;
        break;
    case Fill::FixedUnlessGiven:
        // The raiser's message wins over the fixed one, but the description stays fixed.
        message = m_strMessage.empty() ? fixed->message : m_strMessage;
        description = fixed->description;
        break;
    case Fill::GivenDescription:
        message = fixed->message;
        description = m_strMessage;
        break;
    case Fill::Undefined:
        message = m_strMessage;
        description = "Неопределённая ошибка";
        break;
    }

    std::string report = "Исключительная ситуация при работе с таблицей";
    report += StrFormat("\n\nСообщение:\n\t%s", OrNone(message, "<отсутствует>"));
    report += StrFormat("\n\nОписание:\n\t%s", OrNone(description, "<отсутствует>"));
    report += StrFormat("\n\nСтек:\n\t%s", OrNone(m_strStack, "<нет данных>"));
    if (!m_strTable.empty())
        report += "\n\nТаблица:" + m_strTable;
    if (!m_strCell.empty())
        report += "\n\nЯчейка:" + m_strCell;
    report += "\n\nДополнительная информация:";
    // Details are appended as given, so they must start with their own line break and tab, as the
    // placeholder does.
    report += m_strDetails.empty() ? std::string("\n\t<отсутствует>") : m_strDetails;
    return report;
}

BOOL LCDBTableException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    // Cleared before the buffer test, so the caller gets a zero context even when the call returns
    // FALSE.
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    // Rebuilt on each call, so operations added to the chain since the last one are included.
    m_strReport = BuildReport();
    return CopyMessage(m_strReport.c_str(), lpszError, nMaxError, pnHelpContext);
}

int LCDBTableException::ReportError(UINT nType, UINT nMessageID) const
{
    const int answer = CException::ReportError(nType, nMessageID);
    // std::exit does not unwind the stack, so destructors of the callers' local objects do not
    // run.
    if (m_bFatal)
        std::exit(1);
    return answer;
}

void LCDBThrow(DWORD code, const char* method, const std::string& details)
{
    // The exception travels as a pointer to a heap object: the handler that ends its journey
    // releases it with Delete(), and one that passes it on must not.
    throw new LCDBTableException(code, method, details);
}

void LCDBThrow(const LCDBTable* table, DWORD code, const char* method, const char* inner, const std::string& message,
               const std::string& details)
{
    throw new LCDBTableException(table, code, method, inner, message, details);
}

void LCDBThrowCell(const LCDBCell& cell, DWORD code, const char* method)
{
    // The empty message lets codes 22 and 23 use their fixed texts. For a cell without a table the
    // constructor leaves the table lines out.
    auto* e = new LCDBTableException(cell.GetTable(), code, method, nullptr, std::string(), std::string());
    e->SetCellText(cell);
    throw e;
}

void LCDBRethrow(CException* e, const LCDBTable* table, DWORD code, const char* method, const char* inner,
                 const std::string& details)
{
    // The same object goes on, keeping its original code, table and cell text; the code, table,
    // inner operation and details passed here are dropped.
    if (auto* te = dynamic_cast<LCDBTableException*>(e); te && te->m_dwCode != LCDBE_INTERNAL) {
        LCDBTableException::AddToStack(te, method);
        throw te;
    }
    std::string message;
    if (e) {
        // The message must be copied out before Delete(), after which e may not be used. With a
        // null e or a failed GetErrorMessage the new exception has an empty message.
        std::vector<char> buf(512, '\0');
        if (e->GetErrorMessage(buf.data(), static_cast<UINT>(buf.size())))
            message = buf.data();
        e->Delete();
    }
    throw new LCDBTableException(table, code, method, inner, message, details);
}
