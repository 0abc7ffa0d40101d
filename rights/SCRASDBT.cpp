/*
 * Declares and checks table columns from the list a class returns by Columns(), and gives the text
 * of cells that need a form of their own. DeclareColumns adds the columns in list order and
 * CheckColumns expects that order, so changing a key, type or place in a list makes tables stored
 * earlier fail the check.
 */
#include "rights/SCRASDBT.h"

#include <cstring>

#include "platform/Format.h"

bool SCRASDBT::ViewCellAsText(DWORD record, DWORD field, std::string& text)
{
    LCDBCell cell = (*this)[record][field];
    const char* name = cell.GetFieldName();
    // Answered with true, as false would leave the engine to show its own text for the password.
    if (name && std::strcmp(name, "Passw") == 0) {
        text.clear();
        return true;
    }
    if (name && std::strcmp(name, "Flags") == 0 && cell.IsValuePresent() && cell.IsTypeU32()) {
        text = StrFormat("0x%08X", cell.GetValueAsU32());
        return true;
    }
    return FormatID(*this, record, field, text);
}

std::span<const SCRASColumn> SCRASDBT::Columns() const { return {}; }

void SCRASDBT::CheckColumns() const
{
    const std::span<const SCRASColumn> columns = Columns();
    // Runs over the class's columns only, so further fields at the end of the table are accepted.
    for (DWORD i = 0; i < columns.size(); ++i) {
        const char* name = i < m_nFields ? PeekFieldName(i) : nullptr;
        const bool same = name && std::strcmp(name, columns[i].key) == 0 &&
                          LCDBEffectiveType(GetFieldType(i)) == LCDBEffectiveType(columns[i].type);
        if (!same)
            LCDBThrow(this, LCDBE_TABLEUNPACK, "SCRASDBT::CheckColumns()", nullptr,
                      StrFormat("Таблица \"%s\" не содержит поля \"%s\" типа %s на месте %u", GetClassName(),
                                columns[i].key, LCDBTypeName(columns[i].type), i),
                      std::string());
    }
}

bool SCRASDBT::IsBaseClassName(const char* className)
{
    return className && (std::strcmp(className, "SCRASDBT") == 0 || std::strcmp(className, "SCDBTableID") == 0 ||
                         std::strcmp(className, "LCDBTable") == 0);
}

void SCRASDBT::DeclareColumns(const char* operation)
{
    LCDBGuard(operation, [&] {
        // Qualified, because the derived InternalInit leads back here.
        LCDBTable::InternalInit();
        for (const SCRASColumn& c : Columns())
            AddField(c.key, c.type, c.caption);
    });
}
