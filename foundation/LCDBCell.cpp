/*
 * Reads, writes and prints one table cell through a table pointer and a cell index; the bytes stay
 * in the table. An element is a 4-byte type word with flags, then the value, then an optional name
 * at the tail; a variable-size value begins with its own 4-byte length. Readers decode that layout
 * from GetTotalData(), the typed ones after Require(). Setters lead to StoreValue(), which
 * overwrites in place if the value part keeps its length and otherwise rebuilds the element
 * through LCDBCellObject. Returned value and name pointers point into the element, so treat them
 * as stale after a change.
 */
#include "foundation/LCDBCell.h"

#include <cstring>
#include <vector>

#include "foundation/LCDBCellObject.h"
#include "foundation/LCDBTNamedValues.h"
#include "foundation/LCDBTable.h"
#include "foundation/LCDBTableException.h"
#include "platform/Format.h"

namespace {

// Copies with memcpy because the words inside an element need not be aligned; the result is in
// native byte order.
DWORD ReadU32(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// Same unaligned copy for any plain type. An 8-byte number starts 4 bytes into its element, so a
// direct cast and dereference could be misaligned.
template <class T>
T ReadAs(const BYTE* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

}  // namespace

// Codes whose low six bits are 10 or more get the variable-size bit even if it was not stored: 12
// becomes 12 | LCDBCELL_VARSIZE, while 5 just passes through the type mask. Type checks compare
// this form, so both spellings of an array type match.
DWORD LCDBEffectiveType(DWORD code)
{
    return (code & 0x3F) >= 10 ? ((code & 0x3F) | LCDBCELL_VARSIZE) : (code & LCDBCELL_TYPEMASK);
}

// Returns string literals, so the result needs no freeing and outlives the cell. A code that
// matches no case gets the default text instead of an error.
const char* LCDBTypeName(DWORD code)
{
    switch (LCDBEffectiveType(code)) {
    case LCDB_UNDEFINED: return "UNDEFINED, Неопределённый";
    case LCDB_TYPE: return "TYPE, DWORD";
    case LCDB_BOOL: return "BOOL, bool";
    case LCDB_I8: return "I8, char";
    case LCDB_U8: return "U8, BYTE";
    case LCDB_I32: return "I32, long";
    case LCDB_U32: return "U32, DWORD";
    case LCDB_I64: return "I64, LONGLONG";
    case LCDB_U64: return "U64, ULONGLONG";
    case LCDB_DBL: return "DBL, double";
    case LCDB_PTYPE: return "PTYPE, DWORD*";
    case LCDB_PBOOL: return "PBOOL, bool*";
    case LCDB_PI8: return "PI8, char*";
    case LCDB_PU8: return "PU8, BYTE*";
    case LCDB_PI32: return "PI32, long*";
    case LCDB_PU32: return "PU32, DWORD*";
    case LCDB_PI64: return "PI64, LONGLONG*";
    case LCDB_PU64: return "PU64, ULONGLONG*";
    case LCDB_PDBL: return "PDBL, double*";
    case LCDB_BIN: return "BIN, BYTE*";
    case LCDB_SZ: return "SZ, LPCTSTR";
    case LCDB_ASZ: return "ASZ, LPCASZ";
    default: return "Неизвестный";
    }
}

// Masks its argument, so a whole type word with flags can be passed, as ValuePartSize() does. Zero
// means the type has no fixed-size value, which holds for the undefined and the variable-size
// types.
DWORD LCDBFixedSize(DWORD type)
{
    switch (type & LCDBCELL_TYPEMASK) {
    case LCDB_TYPE:
    case LCDB_I32:
    case LCDB_U32: return 4;
    case LCDB_BOOL:
    case LCDB_I8:
    case LCDB_U8: return 1;
    case LCDB_I64:
    case LCDB_U64:
    case LCDB_DBL: return 8;
    default: return 0;
    }
}

// Checks just the byte at i, and i equal to the size already throws. A caller that reads a wider
// item from the returned pointer must make sure itself that the item ends within the value.
const BYTE* LCDBCellDataVS::operator[](DWORD i) const
{
    if (i >= m_dwSize)
        LCDBThrow(LCDBE_VSBYTEINDEX, "LCDBCellDataVS::operator[]()",
                  StrFormat("\n\tРазмер значения:\t\t%u\n\tУказанный индекс байта:\t%u", m_dwSize, i));
    return m_pBytes + i;
}

// The null check has to come first, since the index check calls into the table. The index is
// tested here once; the Peek methods test it again because the table may have changed since.
LCDBCell::LCDBCell(LCDBTable* table, DWORD index) : m_pTable(table), m_dwIndex(index)
{
    if (!table)
        LCDBThrow(LCDBE_CELLNOTABLE, "LCDBCell::LCDBCell()", std::string());
    if (index >= table->GetCellCount())
        LCDBThrow(table, LCDBE_CELLINDEX, "LCDBCell::LCDBCell()", nullptr, std::string(),
                  StrFormat("\n\tУказанный индекс ячейки:\t%u", index));
}

// Cells are numbered record by record. With 3 fields, cell 7 is in record 7 / 3 = 2 and field 7 %
// 3 = 1. The zero check prevents a division by zero.
DWORD LCDBCell::GetRecordIndex() const
{
    if (m_pTable->m_nFields == 0)
        LCDBThrow(m_pTable, LCDBE_CELLRECORDINDEX, "LCDBCell::GetRecordIndex()", nullptr,
                  "Невозможно вычислить номер записи, в которой находится ячейка, при нулевом количестве "
                  "полей в таблице",
                  StrFormat("\n\tИндекс ячейки:\t\t%u", m_dwIndex));
    return m_dwIndex / m_pTable->m_nFields;
}

// Remainder of the same split as in GetRecordIndex(), with the same need for a nonzero field
// count. GetField(), GetFieldName() and SetTypeInherited() depend on it.
DWORD LCDBCell::GetFieldIndex() const
{
    if (m_pTable->m_nFields == 0)
        LCDBThrow(m_pTable, LCDBE_CELLFIELDINDEX, "LCDBCell::GetFieldIndex()", nullptr,
                  "Невозможно вычислить номер поля, в котором находится ячейка, при нулевом количестве полей "
                  "в таблице",
                  StrFormat("\n\tИндекс ячейки:\t\t%u", m_dwIndex));
    return m_dwIndex % m_pTable->m_nFields;
}

LCDBField LCDBCell::GetField() const
{
    return LCDBGuard("LCDBCell::GetField()", [&] { return LCDBField(m_pTable, GetFieldIndex()); });
}

const char* LCDBCell::GetFieldName() const
{
    return LCDBGuard("LCDBCell::GetFieldName()", [&] { return m_pTable->GetFieldName(GetFieldIndex()); });
}

DWORD LCDBCell::GetTotalSize() const
{
    return LCDBGuard("LCDBCell::GetTotalSize()", [&] { return m_pTable->GetCellTotalSize(m_dwIndex); });
}

BYTE* LCDBCell::GetTotalData() const
{
    return LCDBGuard("LCDBCell::GetTotalData()", [&] { return m_pTable->GetCellTotalData(m_dwIndex); });
}

// Assumes the element holds at least the 4-byte word; PeekTypeWord() is the variant that tests
// this first.
DWORD LCDBCell::TypeWord() const
{
    return ReadU32(GetTotalData());
}

// Result is 0 when there is no table, the index is out of range or the element is too short. A
// caller can't tell these from a stored word of zero.
DWORD LCDBCell::PeekTypeWord() const noexcept
{
    if (!m_pTable || m_dwIndex >= m_pTable->GetCellCount() || m_pTable->m_Cells.GetElemSize(m_dwIndex) < 4)
        return 0;
    return ReadU32(m_pTable->m_Cells.GetElemAddress(m_dwIndex));
}

// Tests each length before it reads, instead of throwing. A null result has two meanings, told
// apart by the flag: false means an SZ cell without a value, true means another type or a
// malformed element.
const char* LCDBCell::PeekValueAsSZ(bool* unreadable) const noexcept
{
    bool bad = true;
    const char* sz = nullptr;
    const DWORD size = m_pTable && m_dwIndex < m_pTable->GetCellCount() ? m_pTable->m_Cells.GetElemSize(m_dwIndex) : 0;
    if (size >= 4) {
        const BYTE* p = m_pTable->m_Cells.GetElemAddress(m_dwIndex);
        const DWORD word = ReadU32(p);
        if (LCDBEffectiveType(word & LCDBCELL_TYPEMASK) == LCDB_SZ && (word & LCDBCELL_VARSIZE)) {
            if (!(word & LCDBCELL_VALUE)) {
                bad = false;
            } else if (size >= 8) {
                const DWORD n = ReadU32(p + 4);
                // The size is known to be at least 8 here, so size - 8 can't wrap. The length must
                // fit in the element and a NUL must lie within it, or a caller would read past the
                // end. With size 12, a length of 4 passes and 5 fails.
                if (n <= size - 8 && std::memchr(p + 8, 0, n)) {
                    bad = false;
                    sz = reinterpret_cast<const char*>(p + 8);
                }
            }
        }
    }
    if (unreadable)
        *unreadable = bad;
    return sz;
}

// GetName() can throw on a damaged element; here that becomes null, the same result as for a cell
// without a name. The exception arrives by pointer and must be released with Delete().
const char* LCDBCell::PeekName() const noexcept
{
    try {
        return GetName();
    } catch (CException* e) {
        e->Delete();
        return nullptr;
    }
}

DWORD LCDBCell::GetType() const
{
    return LCDBGuard("LCDBCell::GetType()", [&] { return TypeWord() & LCDBCELL_TYPEMASK; });
}

const char* LCDBCell::GetTypeName() const
{
    return LCDBGuard("LCDBCell::GetTypeName()", [&] { return LCDBTypeName(GetType()); });
}

// Bytes between the type word and the name, including the length prefix of a variable-size value.
// A 10-byte BIN gives 14, an empty one 4, an I32 gives 4 and an absent value 0. GetNameSize() and
// StoreValue() rely on the prefix being counted.
DWORD LCDBCell::ValuePartSize() const
{
    const BYTE* p = GetTotalData();
    const DWORD word = ReadU32(p);
    if (!(word & LCDBCELL_VALUE))
        return 0;
    if (word & LCDBCELL_VARSIZE)
        return 4 + ReadU32(p + 4);
    return LCDBFixedSize(word);
}

// Payload bytes without the length prefix: 10 for the BIN that takes 14 in ValuePartSize(). An
// empty value and an absent one both give 0.
DWORD LCDBCell::GetSize() const
{
    return LCDBGuard("LCDBCell::GetSize()", [&]() -> DWORD {
        const BYTE* p = GetTotalData();
        const DWORD word = ReadU32(p);
        if (!(word & LCDBCELL_VALUE))
            return 0;
        return (word & LCDBCELL_VARSIZE) ? ReadU32(p + 4) : LCDBFixedSize(word);
    });
}

// Null stands for an absent value and also for a present one of zero length. GetDataVS() separates
// the two for variable-size types: it throws for the first and returns a zero size for the second.
const BYTE* LCDBCell::GetValue() const
{
    return LCDBGuard("LCDBCell::GetValue()", [&]() -> const BYTE* {
        const BYTE* p = GetTotalData();
        const DWORD word = ReadU32(p);
        if (!(word & LCDBCELL_VALUE))
            return nullptr;
        if (word & LCDBCELL_VARSIZE)
            return ReadU32(p + 4) ? p + 8 : nullptr;
        return LCDBFixedSize(word) ? p + 4 : nullptr;
    });
}

// The name has no length field, so its size is what remains after the type word and the value
// part. An I32 cell with a total of 11 bytes has an object of 4 + 4 = 8 and 3 name bytes. A total
// smaller than the object would make the subtraction wrap, so it throws.
DWORD LCDBCell::GetNameSize() const
{
    return LCDBGuard("LCDBCell::GetNameSize()", [&]() -> DWORD {
        const DWORD total = GetTotalSize();
        const unsigned long long object = 4ull + ValuePartSize();
        if (total < object)
            LCDBThrow(m_pTable, LCDBE_CELLINTEGRITY, "LCDBCell::GetNameSize()", nullptr, std::string(),
                      StrFormat("\n\tРазмер объекта ячейки:\t%llu\t(не включая имя)\n\tПолный размер ячейки:\t%u\t("
                                "включая имя)",
                                object, total));
        return total - static_cast<DWORD>(object);
    });
}

// The name is found from the end: total 11 with 3 name bytes puts it at offset 8. Null means that
// the flag is clear or no bytes are left for a name.
const char* LCDBCell::GetName() const
{
    return LCDBGuard("LCDBCell::GetName()", [&]() -> const char* {
        if (!(TypeWord() & LCDBCELL_NAME))
            return nullptr;
        const DWORD n = GetNameSize();
        if (n == 0)
            return nullptr;
        return reinterpret_cast<const char*>(GetTotalData() + GetTotalSize() - n);
    });
}

// Number of elements, not bytes: a PI32 value of 12 bytes gives 3, and a fixed-size value gives 1.
// An absent value gives 0, as does a type without a case.
DWORD LCDBCell::GetCount() const
{
    return LCDBGuard("LCDBCell::GetCount()", [&]() -> DWORD {
        const BYTE* p = GetTotalData();
        const DWORD word = ReadU32(p);
        if (!(word & LCDBCELL_VALUE))
            return 0;
        const DWORD type = word & LCDBCELL_TYPEMASK;
        // Relies on the numeric order of the codes, with the fixed-size types lying between
        // LCDB_TYPE and LCDB_DBL. A new fixed-size code outside that range would not be counted.
        if (type >= LCDB_TYPE && type <= LCDB_DBL)
            return 1;
        if (!(word & LCDBCELL_VARSIZE))
            return 0;
        const DWORD n = ReadU32(p + 4);
        const BYTE* v = p + 8;
        switch (type) {
        case LCDB_PTYPE:
        case LCDB_PI32:
        case LCDB_PU32: return n / 4;
        case LCDB_PBOOL:
        case LCDB_PI8:
        case LCDB_PU8:
        case LCDB_BIN: return n;
        case LCDB_PI64:
        case LCDB_PU64:
        case LCDB_PDBL: return n / 8;
        // Characters before the first NUL, so "abc" stored in 4 bytes gives 3. Without a NUL the
        // whole length counts.
        case LCDB_SZ: {
            const void* nul = std::memchr(v, 0, n);
            return nul ? static_cast<DWORD>(static_cast<const BYTE*>(nul) - v) : n;
        }
        // Counts terminators, not the stored count. The scan starts at 4 because the leading count
        // word usually contains zero bytes of its own.
        case LCDB_ASZ: {
            DWORD count = 0;
            for (DWORD i = 4; i < n; ++i)
                count += v[i] == 0;
            return count;
        }
        default: return 0;
        }
    });
}

// The type is tested before the value, so a fixed-size cell reports a type mismatch even when it
// is empty.
LCDBCellDataVS LCDBCell::GetDataVS() const
{
    return LCDBGuard("LCDBCell::GetDataVS()", [&] {
        const BYTE* p = GetTotalData();
        const DWORD word = ReadU32(p);
        if (!(word & LCDBCELL_VARSIZE))
            LCDBThrowCell(*this, LCDBE_TYPEMISMATCH, "LCDBCell::GetDataVS()");
        if (!(word & LCDBCELL_VALUE))
            LCDBThrowCell(*this, LCDBE_NOVALUE, "LCDBCell::GetDataVS()");
        return LCDBCellDataVS(p + 8, ReadU32(p + 4));
    });
}

// Gate for the typed readers: the type must match exactly, with no conversion, and a value must be
// present. Asking an I8 cell for an I32 throws. The readers use fixed offsets afterwards, so this
// call has to precede the read.
void LCDBCell::Require(DWORD type, const char* method) const
{
    const DWORD word = LCDBGuard(method, [&] { return TypeWord(); });
    if (LCDBEffectiveType(word & LCDBCELL_TYPEMASK) != type)
        LCDBThrowCell(*this, LCDBE_TYPEMISMATCH, method);
    if (!(word & LCDBCELL_VALUE))
        LCDBThrowCell(*this, LCDBE_NOVALUE, method);
}

// Typed readers: the value starts 4 bytes into a fixed-size element, 8 into a variable-size one.
#define LCDB_FIXED_GETTER(Name, Code, CType)                \
    CType LCDBCell::GetValueAs##Name() const                \
    {                                                       \
        Require(Code, "LCDBCell::GetValueAs" #Name "()");   \
        return ReadAs<CType>(GetTotalData() + 4);           \
    }
// Each reader takes just its own type and copies the value from offset 4.
LCDB_FIXED_GETTER(I8, LCDB_I8, signed char)
LCDB_FIXED_GETTER(U8, LCDB_U8, BYTE)
LCDB_FIXED_GETTER(I32, LCDB_I32, LONG)
LCDB_FIXED_GETTER(U32, LCDB_U32, DWORD)
LCDB_FIXED_GETTER(I64, LCDB_I64, LONGLONG)
LCDB_FIXED_GETTER(U64, LCDB_U64, ULONGLONG)
LCDB_FIXED_GETTER(DBL, LCDB_DBL, double)
#undef LCDB_FIXED_GETTER

DWORD LCDBCell::GetValueAsTYPE() const
{
    // The stored value is itself a type code; the mask drops any other bits kept with it.
    Require(LCDB_TYPE, "LCDBCell::GetValueAsTYPE()");
    return ReadU32(GetTotalData() + 4) & LCDBCELL_TYPEMASK;
}

// Any nonzero byte reads as true, so the stored byte is not assumed to be exactly 1.
bool LCDBCell::GetValueAsBOOL() const
{
    Require(LCDB_BOOL, "LCDBCell::GetValueAsBOOL()");
    return GetTotalData()[4] != 0;
}

// Array readers return a pointer into the element, not a copy. They end in GetValue(), so an empty
// array gives null while an absent one throws in Require(). The element count comes from
// GetCount().
#define LCDB_ARRAY_GETTER(Name, Code, CType)                \
    CType LCDBCell::GetValueAs##Name() const                \
    {                                                       \
        Require(Code, "LCDBCell::GetValueAs" #Name "()");   \
        return GetValue();                                  \
    }
LCDB_ARRAY_GETTER(PTYPE, LCDB_PTYPE, const void*)
LCDB_ARRAY_GETTER(PBOOL, LCDB_PBOOL, const void*)
LCDB_ARRAY_GETTER(PI8, LCDB_PI8, const void*)
LCDB_ARRAY_GETTER(PU8, LCDB_PU8, const BYTE*)
LCDB_ARRAY_GETTER(PI32, LCDB_PI32, const void*)
LCDB_ARRAY_GETTER(PU32, LCDB_PU32, const void*)
LCDB_ARRAY_GETTER(PI64, LCDB_PI64, const void*)
LCDB_ARRAY_GETTER(PU64, LCDB_PU64, const void*)
LCDB_ARRAY_GETTER(PDBL, LCDB_PDBL, const void*)
LCDB_ARRAY_GETTER(BIN, LCDB_BIN, const BYTE*)
LCDB_ARRAY_GETTER(ASZ, LCDB_ASZ, const BYTE*)
#undef LCDB_ARRAY_GETTER

const char* LCDBCell::GetValueAsSZ() const
{
    Require(LCDB_SZ, "LCDBCell::GetValueAsSZ()");
    // Loaded and set SZ values hold their NUL; a value written raw through a cell object may not.
    const BYTE* p = GetTotalData();
    // The search is limited to the stored length, so a value of zero bytes also gives the empty
    // string.
    if (!std::memchr(p + 8, 0, ReadU32(p + 4)))
        return "";
    return reinterpret_cast<const char*>(p + 8);
}

// Shared end of the setters. With present false the cell takes the type but is left without a
// value. The variable-size bit of the type decides whether a length prefix is written.
void LCDBCell::StoreValue(DWORD type, const void* bytes, DWORD n, bool present, const char* method)
{
    LCDBGuard(method, [&] {
        const bool vs = (type & LCDBCELL_VARSIZE) != 0;
        // Length of the new value part, in the same terms as ValuePartSize(). The string "abc" has
        // n = 4 and needs 8 bytes, which equals an I64, so that cell can be overwritten without
        // moving its name.
        const unsigned long long newLen = !present ? 0 : (vs ? 4ull + n : n);
        BYTE* p = GetTotalData();
        DWORD word = ReadU32(p);
        // Equal lengths also mean that the value flag is already right: a present value takes at
        // least one byte, so a match implies an old value, and a match at zero implies none. That
        // is why this branch leaves the flag alone.
        if (ValuePartSize() == newLen) {
            // Same length: change the element in place.
            if (LCDBEffectiveType(word & LCDBCELL_TYPEMASK) != type) {
                // Replaces the low byte and keeps the bits above it. The byte comparison below is
                // skipped after a type change, since old and new bytes may have different layouts.
                word = (word & ~0xFFu) | type;
                std::memcpy(p, &word, 4);
            } else if (present && (vs ? (ReadU32(p + 4) == n && std::memcmp(p + 8, bytes, n) == 0)
                                      : std::memcmp(p + 4, bytes, n) == 0)) {
                return;
            }
            if (present) {
                if (vs) {
                    std::memcpy(p + 4, &n, 4);
                    if (n)
                        std::memcpy(p + 8, bytes, n);
                } else {
                    std::memcpy(p + 4, bytes, n);
                }
            }
            return;
        }
        // Rebuild: the type becomes T and the old value goes.
        LCDBCellObject obj(*this);
        // The type is set and the old value removed before the new one is stored, and Replace()
        // comes last. Until then the work is done on the cell object.
        obj.SetType(type);
        obj.DeleteValue(false);
        if (present) {
            if (vs)
                obj.StoreValueVS(n, bytes);
            else
                obj.StoreValue(bytes, n);
            // Built from the object's current word, because the local copy read above predates
            // SetType() and DeleteValue(). Without a new value the flag is not set.
            obj.StoreType(obj.GetTypeWord() | LCDBCELL_VALUE);
        }
        obj.Replace();
    });
}

// Stores exactly 1 or 0 in one byte, whatever the size of bool.
void LCDBCell::SetValueAsBOOL(bool v)
{
    const BYTE b = v ? 1 : 0;
    StoreValue(LCDB_BOOL, &b, 1, true, "LCDBCell::SetValueAsBOOL()");
}
// The numeric setters pass the address of their argument and its byte size, which must agree with
// LCDBFixedSize() for the type.
void LCDBCell::SetValueAsI8(signed char v) { StoreValue(LCDB_I8, &v, 1, true, "LCDBCell::SetValueAsI8()"); }
void LCDBCell::SetValueAsU8(BYTE v) { StoreValue(LCDB_U8, &v, 1, true, "LCDBCell::SetValueAsU8()"); }
void LCDBCell::SetValueAsI32(LONG v) { StoreValue(LCDB_I32, &v, 4, true, "LCDBCell::SetValueAsI32()"); }
void LCDBCell::SetValueAsU32(DWORD v) { StoreValue(LCDB_U32, &v, 4, true, "LCDBCell::SetValueAsU32()"); }
void LCDBCell::SetValueAsI64(LONGLONG v) { StoreValue(LCDB_I64, &v, 8, true, "LCDBCell::SetValueAsI64()"); }
void LCDBCell::SetValueAsU64(ULONGLONG v) { StoreValue(LCDB_U64, &v, 8, true, "LCDBCell::SetValueAsU64()"); }

// Null removes the value and ignores the count; a non-null pointer with count 0 stores an empty
// array that is present.
void LCDBCell::SetValueAsPI32(DWORD count, const LONG* elems)
{
    // The byte size must fit in 32 bits: 0x3FFFFFFF elements take 0xFFFFFFFC bytes, while
    // 0x40000000 would wrap to 0.
    if (elems && count > 0x3FFFFFFFu)
        LCDBThrow(m_pTable, LCDBE_CELLOBJECT, "LCDBCell::SetValueAsPI32()", nullptr, "Слишком большой массив",
                  StrFormat("\n\tКоличество элементов:\t%u", count));
    StoreValue(LCDB_PI32, elems, elems ? 4 * count : 0, elems != nullptr, "LCDBCell::SetValueAsPI32()");
}

// Null means no value, and the size is then ignored. A non-null pointer with size 0 stores a
// present, empty value, which takes 4 bytes for its length.
void LCDBCell::SetValueAsBIN(DWORD n, const void* bytes)
{
    StoreValue(LCDB_BIN, bytes, bytes ? n : 0, bytes != nullptr, "LCDBCell::SetValueAsBIN()");
}

void LCDBCell::SetValueAsSZ(const char* sz)
{
    // The NUL is part of the stored value, so "" takes 1 byte and stays distinct from null, which
    // removes the value.
    const DWORD n = sz ? static_cast<DWORD>(std::strlen(sz) + 1) : 0;
    StoreValue(LCDB_SZ, sz, n, sz != nullptr, "LCDBCell::SetValueAsSZ()");
}

// Byte size of a string array in the count-then-strings form.
DWORD LCDBASZSize(const void* asz)
{
    // The input carries no total size, so the count must be right and each string must end in a
    // NUL, or the walk leaves the buffer. Two strings "a" and "bc" give 4 + 2 + 3 = 9.
    const BYTE* p = static_cast<const BYTE*>(asz);
    const DWORD count = ReadU32(p);
    size_t n = 4;
    for (DWORD i = 0; i < count; ++i)
        n += std::strlen(reinterpret_cast<const char*>(p + n)) + 1;
    return static_cast<DWORD>(n);
}

void LCDBCell::SetValueAsASZ(const void* asz)
{
    StoreValue(LCDB_ASZ, asz, asz ? LCDBASZSize(asz) : 0, asz != nullptr, "LCDBCell::SetValueAsASZ()");
}

// Returns the argument, not the cell, so a chained assignment passes the same string on. Null
// removes the value, as in SetValueAsSZ().
const char* LCDBCell::operator=(const char* sz)
{
    LCDBGuard("LCDBCell::operator=()", [&] { SetValueAsSZ(sz); });
    return sz;
}

// Does nothing if there is no value. It passes true and makes no Replace() call of its own, unlike
// StoreValue(), which passes false and replaces at the end.
void LCDBCell::DeleteValue()
{
    LCDBGuard("LCDBCell::DeleteValue()", [&] {
        if (!IsValuePresent())
            return;
        LCDBCellObject obj(*this);
        obj.DeleteValue(true);
    });
}

// Gives the cell its field's type and marks it as inherited. A cell already marked returns early
// without comparing types. Otherwise the field type is needed, so a table without fields throws.
void LCDBCell::SetTypeInherited()
{
    LCDBGuard("LCDBCell::SetTypeInherited()", [&] {
        BYTE* p = GetTotalData();
        DWORD word = ReadU32(p);
        if (word & LCDBCELL_INHERITED)
            return;
        const DWORD fieldType = m_pTable->GetFieldType(GetFieldIndex());
        // The types already agree, so setting the flag is enough and the value bytes stay valid.
        if ((word & LCDBCELL_TYPEMASK) == fieldType) {
            word |= LCDBCELL_INHERITED;
            std::memcpy(p, &word, 4);
        } else if (word & LCDBCELL_VALUE) {
            LCDBCellObject obj(*this);
            // A value of another type can't just be relabelled, so the change goes through the
            // cell object. The flag is added to the word after SetType(), then the element is
            // replaced.
            obj.SetType(fieldType);
            obj.StoreType(obj.GetTypeWord() | LCDBCELL_INHERITED);
            obj.Replace();
        } else {
            // With no value there are no bytes to reinterpret, and the word keeps its size, so it
            // can be rewritten in place.
            word = (word & ~LCDBCELL_TYPEMASK) | fieldType | LCDBCELL_INHERITED;
            std::memcpy(p, &word, 4);
        }
    });
}

namespace {

// Appends the elements of a list; past 50 characters with two or more left, " ..." and the last one.
template <class Elem>
void AppendList(std::string& text, DWORD count, Elem&& elem)
{
    for (DWORD i = 0; i < count; ++i) {
        text += elem(i);
        // The limit counts the text already there, such as the "[100]" prefix. For 100 bytes of
        // 255, each " 255;" adds 5 characters: nine reach 50, the tenth 55, so ten are shown, then
        // " ..." and the last. Requiring two left means that the ellipsis hides at least one
        // element.
        if (text.size() > 50 && count - 1 - i >= 2) {
            text += " ...";
            text += elem(count - 1);
            return;
        }
    }
}

}  // namespace

// The result points into the caller's string and lasts until that string changes. Null means no
// value or a type without a case, and the text is then empty; an empty SZ returns an empty string
// instead.
const char* LCDBCell::ViewValueAsText(std::string& text) const
{
    text.clear();
    return LCDBGuard("LCDBCell::ViewValueAsText()", [&]() -> const char* {
        const BYTE* p = GetTotalData();
        const DWORD word = ReadU32(p);
        if (!(word & LCDBCELL_VALUE))
            return nullptr;
        const DWORD type = word & LCDBCELL_TYPEMASK;
        // One start and one length serve both layouts, so the cases below don't look at the prefix
        // again. Array cases divide the length by the element size, which leaves out an incomplete
        // last element.
        const BYTE* v = (word & LCDBCELL_VARSIZE) ? p + 8 : p + 4;
        const DWORD n = (word & LCDBCELL_VARSIZE) ? ReadU32(p + 4) : LCDBFixedSize(type);
        switch (type) {
        case LCDB_TYPE: text = StrFormat("%s", LCDBTypeName(ReadU32(v))); break;
        case LCDB_BOOL: text = v[0] ? "true" : "false"; break;
        case LCDB_I8: text = StrFormat("%i", static_cast<int>(ReadAs<signed char>(v))); break;
        case LCDB_U8: text = StrFormat("%u", static_cast<unsigned>(v[0])); break;
        case LCDB_I32: text = StrFormat("%" PRId32, ReadAs<int32_t>(v)); break;
        case LCDB_U32: text = StrFormat("%" PRIu32, ReadAs<uint32_t>(v)); break;
        case LCDB_I64: text = StrFormat("%" PRId64, ReadAs<int64_t>(v)); break;
        case LCDB_U64: text = StrFormat("%" PRIu64, ReadAs<uint64_t>(v)); break;
        case LCDB_DBL: text = StrFormat("%f", ReadAs<double>(v)); break;
        case LCDB_PTYPE:
            text = StrFormat("[%" PRIu32 "]", n / 4);
            AppendList(text, n / 4, [&](DWORD i) { return StrFormat(" %s;", LCDBTypeName(ReadU32(v + 4 * i))); });
            break;
        case LCDB_PBOOL:
            text = StrFormat("[%" PRIu32 "]", n);
            AppendList(text, n, [&](DWORD i) { return std::string(v[i] ? " 1;" : " 0;"); });
            break;
        case LCDB_PI8:
            text = StrFormat("[%" PRIu32 "]", n);
            AppendList(text, n, [&](DWORD i) { return StrFormat(" %i;", static_cast<int>(ReadAs<signed char>(v + i))); });
            break;
        case LCDB_PU8:
            text = StrFormat("[%" PRIu32 "]", n);
            AppendList(text, n, [&](DWORD i) { return StrFormat(" %u;", static_cast<unsigned>(v[i])); });
            break;
        case LCDB_PI32:
            text = StrFormat("[%" PRIu32 "]", n / 4);
            AppendList(text, n / 4, [&](DWORD i) { return StrFormat(" %" PRId32 ";", ReadAs<int32_t>(v + 4 * i)); });
            break;
        case LCDB_PU32:
            text = StrFormat("[%" PRIu32 "]", n / 4);
            AppendList(text, n / 4, [&](DWORD i) { return StrFormat(" %" PRIu32 ";", ReadAs<uint32_t>(v + 4 * i)); });
            break;
        case LCDB_PI64:
            text = StrFormat("[%" PRIu32 "]", n / 8);
            AppendList(text, n / 8, [&](DWORD i) { return StrFormat(" %" PRId64 ";", ReadAs<int64_t>(v + 8 * i)); });
            break;
        case LCDB_PU64:
            text = StrFormat("[%" PRIu32 "]", n / 8);
            AppendList(text, n / 8, [&](DWORD i) { return StrFormat(" %" PRIu64 ";", ReadAs<uint64_t>(v + 8 * i)); });
            break;
        case LCDB_PDBL:
            text = StrFormat("[%" PRIu32 "]", n / 8);
            AppendList(text, n / 8, [&](DWORD i) { return StrFormat(" %f;", ReadAs<double>(v + 8 * i)); });
            break;
        case LCDB_BIN:
            text = StrFormat("[%" PRIu32 "]", n);
            AppendList(text, n, [&](DWORD i) { return StrFormat(" %02X", static_cast<unsigned>(v[i])); });
            break;
        // Stops at the first NUL or at the stored length, so a value without a terminator is still
        // read within bounds.
        case LCDB_SZ: text.assign(reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), n)); break;
        case LCDB_ASZ: {
            // Stored string arrays are checked on load; walk them within n all the same.
            const DWORD count = n >= 4 ? ReadU32(v) : 0;
            std::vector<std::string> strs;
            // Starts after the count word and steps over each string and its NUL. For "a" and "bc"
            // with n = 9, the position goes 4, 6, 9 and the loop ends. A count larger than the
            // strings that fit stops at n.
            for (DWORD i = 0, pos = 4; i < count && pos < n; ++i) {
                const size_t len = strnlen(reinterpret_cast<const char*>(v + pos), n - pos);
                strs.emplace_back(reinterpret_cast<const char*>(v + pos), len);
                pos += static_cast<DWORD>(len) + 1;
            }
            // The bracket shows the stored count, while the list below uses the strings actually
            // found.
            text = StrFormat("[%" PRIu32 "]", count);
            AppendList(text, static_cast<DWORD>(strs.size()),
                       [&](DWORD i) { return StrFormat(" \"%s\";", strs[i].c_str()); });
            break;
        }
        default: return nullptr;
        }
        return text.c_str();
    });
}
