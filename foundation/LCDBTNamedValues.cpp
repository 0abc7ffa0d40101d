/*
 * Finds settings by name in one column of a table and reads or writes the value cell of the same
 * record. A write goes through MakeNameIndex, which finds or appends the record. A read goes
 * through GetNameIndex and falls back to a virtual default when the record, its value or the
 * expected type is missing. Both paths share two column numbers, set by DeclareFields or, for a
 * loaded table, worked out by PackLoad.
 */
#include "foundation/LCDBTNamedValues.h"

#include "foundation/LCPacker.h"
#include "platform/Format.h"

namespace {

// A null name is printed without inner quotes, so an error report tells it apart from an empty
// name.
std::string NameOp(const char* op, const char* name)
{
    return name ? StrFormat("%s(\"%s\")", op, name) : StrFormat("%s((LPCTSTR)NULL)", op);
}

std::string IndexOp(const char* op, DWORD index)
{
    return StrFormat("%s(%u)", op, index);
}

const BYTE kEmptyASZ[4] = {0, 0, 0, 0};

}  // namespace

LCDBTNamedValues::LCDBTNamedValues() : m_Table(1024, FALSE, FALSE)
{
    // The header has to exist before DeclareFields, because AddField writes into it and GetHeader
    // throws when there is none.
    m_Table.InternalInit();
    DeclareFields();
}

LCDBTNamedValues::~LCDBTNamedValues() = default;

// Needs a table without fields: AddField appends, so only then do the two columns land at numbers
// 0 and 1.
void LCDBTNamedValues::DeclareFields()
{
    m_Table.AddField("Name", LCDB_SZ, "Название");
    m_Table.AddField("Value", LCDB_UNDEFINED, "Значение");
    m_dwNameField = 0;
    m_dwValueField = 1;
}

void LCDBTNamedValues::PackSave(LCPacker& packer)
{
    m_Table.PackSave(packer);
}

void LCDBTNamedValues::PackLoad(LCPacker& packer)
{
    m_Table.PackLoad(packer);

    std::string reason;
    DWORD nameField = LCDB_NOT_FOUND;
    DWORD valueField = LCDB_NOT_FOUND;
    if (m_Table.m_nFields < 2) {
        reason = StrFormat("Количество полей меньше %u", 2u);
    } else {
        // Column 1 of the header holds the field types, one header record per field, so a record
        // number found here is a field number of the loaded table.
        LCDBField types(m_Table.GetHeader(), 1u);
        nameField = types.FindValueAsTYPE(LCDB_SZ);
        if (nameField == LCDB_NOT_FOUND) {
            reason = "Отсутствует хотя бы одно поле строкового типа";
        } else {
            valueField = types.FindValueAsTYPE(LCDB_UNDEFINED);
            // With no LCDB_UNDEFINED column, the first column that is not the name is taken: types
            // U32, SZ give name 1 and value 0.
            if (valueField == LCDB_NOT_FOUND)
                valueField = nameField == 0 ? 1 : 0;
        }
    }
    if (reason.empty()) {
        m_dwNameField = nameField;
        m_dwValueField = valueField;
        return;
    }
    // The empty list is rebuilt before the error is raised, so the columns are in place even if
    // RaiseError leaves by an exception.
    m_Table.DelAll();
    DeclareFields();
    packer.RaiseError("Загружаемая таблица не может быть использована как массив именованых значений:\n\t" + reason, 0);
}

void LCDBTNamedValues::OnMakeNameIndex(DWORD, const char*) {}
void LCDBTNamedValues::OnDelValue(DWORD, const char*) {}

DWORD LCDBTNamedValues::GetDefaultValueAsTYPE(const char*) { return 0; }
bool LCDBTNamedValues::GetDefaultValueAsBOOL(const char*) { return false; }
signed char LCDBTNamedValues::GetDefaultValueAsI8(const char*) { return 0; }
BYTE LCDBTNamedValues::GetDefaultValueAsU8(const char*) { return 0; }
LONG LCDBTNamedValues::GetDefaultValueAsI32(const char*) { return 0; }
DWORD LCDBTNamedValues::GetDefaultValueAsU32(const char*) { return 0; }
LONGLONG LCDBTNamedValues::GetDefaultValueAsI64(const char*) { return 0; }
ULONGLONG LCDBTNamedValues::GetDefaultValueAsU64(const char*) { return 0; }
double LCDBTNamedValues::GetDefaultValueAsDBL(const char*) { return 0.0; }

#define LCDB_ARRAY_DEFAULT(Name)                                                   \
    const void* LCDBTNamedValues::GetDefaultValueAs##Name(const char*, DWORD& count) \
    {                                                                              \
        count = 0;                                                                 \
        return nullptr;                                                            \
    }
LCDB_ARRAY_DEFAULT(PTYPE)
LCDB_ARRAY_DEFAULT(PBOOL)
LCDB_ARRAY_DEFAULT(PI8)
LCDB_ARRAY_DEFAULT(PU8)
LCDB_ARRAY_DEFAULT(PI32)
LCDB_ARRAY_DEFAULT(PU32)
LCDB_ARRAY_DEFAULT(PI64)
LCDB_ARRAY_DEFAULT(PU64)
LCDB_ARRAY_DEFAULT(PDBL)
LCDB_ARRAY_DEFAULT(BIN)
#undef LCDB_ARRAY_DEFAULT

const char* LCDBTNamedValues::GetDefaultValueAsSZ(const char*) { return ""; }
const void* LCDBTNamedValues::GetDefaultValueAsASZ(const char*) { return kEmptyASZ; }

DWORD LCDBTNamedValues::GetNameIndex(const char* name)
{
    return LCDBGuard(NameOp("LCDBTNamedValues::GetNameIndex", name).c_str(),
                     [&] { return m_Table.GetField(m_dwNameField).FindValueAsSZ(name); });
}

DWORD LCDBTNamedValues::MakeNameIndex(const char* name)
{
    return LCDBGuard(NameOp("LCDBTNamedValues::MakeNameIndex", name).c_str(), [&] {
        const DWORD found = GetNameIndex(name);
        if (found != LCDB_NOT_FOUND)
            return found;
        const DWORD index = m_Table.AddRecord();
        LCDBRecord(&m_Table, index)[m_dwNameField].SetValueAsSZ(name);
        // The name is already stored, so an override can look the record up.
        OnMakeNameIndex(index, name);
        return index;
    });
}

LCDBCell LCDBTNamedValues::operator[](DWORD index)
{
    return LCDBGuard(IndexOp("LCDBTNamedValues::operator[]", index).c_str(),
                     [&] { return LCDBRecord(&m_Table, index)[m_dwValueField]; });
}

void LCDBTNamedValues::DelValue(DWORD index)
{
    LCDBGuard(IndexOp("LCDBTNamedValues::DelValue", index).c_str(), [&] {
        LCDBCell nameCell = LCDBRecord(&m_Table, index)[m_dwNameField];
        const char* name = nameCell.IsValuePresent() && nameCell.IsTypeSZ() ? nameCell.GetValueAsSZ() : nullptr;
        // The name lives in the record about to go: keep a copy for the hook.
        const std::string copy = name ? name : "";
        // The hook gets null when the name cell has no value or is not a string. It runs while the
        // record still exists; after the deletion later records move down by one.
        OnDelValue(index, name ? copy.c_str() : nullptr);
        m_Table.DelRecord(index, 1);
    });
}

DWORD LCDBTNamedValues::GetValueAsU32(const char* name)
{
    const std::string op = NameOp("LCDBTNamedValues::GetValueAsU32", name);
    return LCDBGuard(op.c_str(), [&] {
        const DWORD index = GetNameIndex(name);
        if (index == LCDB_NOT_FOUND)
            return GetDefaultValueAsU32(name);
        try {
            return (*this)[index].GetValueAsU32();
        } catch (LCDBTableException* e) {
            // Only a wrong type or a missing value counts as an absent setting; other errors go on
            // to the caller as the same exception object.
            if (e->m_dwCode != LCDBE_TYPEMISMATCH && e->m_dwCode != LCDBE_NOVALUE)
                throw;
            e->Delete();
        }
        // Called outside the try block, so an exception from an overridden default is not mistaken
        // for a failed read.
        return GetDefaultValueAsU32(name);
    });
}

void LCDBTNamedValues::SetValueAsU32(const char* name, DWORD value)
{
    LCDBGuard(NameOp("LCDBTNamedValues::SetValueAsU32", name).c_str(),
              [&] { (*this)[MakeNameIndex(name)].SetValueAsU32(value); });
}
