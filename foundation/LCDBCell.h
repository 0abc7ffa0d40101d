// A table cell: a view {table, cell index} over one self-describing element of the table's cell
// collection (type word, optional value part, optional name), with typed reading and writing.
#pragma once

#include <string>

#include "platform/WinTypes.h"

class LCDBTable;
class LCDBField;
class LCDBTNamedValues;

// Cell type codes (effective codes: 10 and above always carry the variable-size flag 0x40).
enum : DWORD {
    LCDB_UNDEFINED = 0x00,
    LCDB_TYPE = 0x01,
    LCDB_BOOL = 0x02,
    LCDB_I8 = 0x03,
    LCDB_U8 = 0x04,
    LCDB_I32 = 0x05,
    LCDB_U32 = 0x06,
    LCDB_I64 = 0x07,
    LCDB_U64 = 0x08,
    LCDB_DBL = 0x09,
    LCDB_PTYPE = 0x41,
    LCDB_PBOOL = 0x42,
    LCDB_PI8 = 0x43,
    LCDB_PU8 = 0x44,
    LCDB_PI32 = 0x45,
    LCDB_PU32 = 0x46,
    LCDB_PI64 = 0x47,
    LCDB_PU64 = 0x48,
    LCDB_PDBL = 0x49,
    LCDB_BIN = 0x4A,
    LCDB_SZ = 0x4B,
    LCDB_ASZ = 0x4C,
};

// Bits of a cell's type word.
constexpr DWORD LCDBCELL_TYPEMASK = 0x7F;   // code and variable-size flag
constexpr DWORD LCDBCELL_VARSIZE = 0x40;
constexpr DWORD LCDBCELL_INHERITED = 0x80;
constexpr DWORD LCDBCELL_VALUE = 0x100;
constexpr DWORD LCDBCELL_NAME = 0x200;
constexpr DWORD LCDBCELL_KNOWNBITS = 0x3FF;

constexpr DWORD LCDB_NOT_FOUND = 0xFFFFFFFF;

// The effective form of a type code given by a caller.
DWORD LCDBEffectiveType(DWORD code);
// "U32, DWORD" and so on; "Неизвестный" for an unknown code.
const char* LCDBTypeName(DWORD code);
// Bytes of a fixed-size value of the type: 4 for 1, 5, 6; 1 for 2, 3, 4; 8 for 7, 8, 9; else 0.
DWORD LCDBFixedSize(DWORD type);

// The variable-size value part {u32 n, n bytes} of a cell.
class LCDBCellDataVS {
public:
    LCDBCellDataVS(const BYTE* part, DWORD n) : m_pBytes(part), m_dwSize(n) {}
    DWORD GetSize() const { return m_dwSize; }
    // Address of byte i of the value; i >= n: code 18.
    const BYTE* operator[](DWORD i) const;

private:
    const BYTE* m_pBytes;  // the first value byte
    DWORD m_dwSize;
};

class LCDBCell {
public:
    // table null: code 14; index not below the number of cells: code 15.
    LCDBCell(LCDBTable* table, DWORD index);

    LCDBTable* GetTable() const { return m_pTable; }
    DWORD GetIndex() const { return m_dwIndex; }
    DWORD GetRecordIndex() const;
    DWORD GetFieldIndex() const;
    LCDBField GetField() const;
    const char* GetFieldName() const;

    DWORD GetTotalSize() const;
    BYTE* GetTotalData() const;

    bool IsVariableSize() const { return (TypeWord() & LCDBCELL_VARSIZE) != 0; }
    bool IsTypeInherited() const { return (TypeWord() & LCDBCELL_INHERITED) != 0; }
    bool IsValuePresent() const { return (TypeWord() & LCDBCELL_VALUE) != 0; }
    bool IsNamePresent() const { return (TypeWord() & LCDBCELL_NAME) != 0; }
    DWORD GetType() const;
    const char* GetTypeName() const;
    bool IsTypeI32() const { return GetEffType() == LCDB_I32; }
    bool IsTypeU32() const { return GetEffType() == LCDB_U32; }
    bool IsTypeI64() const { return GetEffType() == LCDB_I64; }
    bool IsTypeU64() const { return GetEffType() == LCDB_U64; }
    bool IsTypeSZ() const { return GetEffType() == LCDB_SZ; }

    // Value bytes: n for variable size, the fixed size, 0 without value.
    DWORD GetSize() const;
    // First value byte; null without value or for a zero-length value.
    const BYTE* GetValue() const;
    DWORD GetNameSize() const;
    const char* GetName() const;
    DWORD GetCount() const;
    // The variable-size value part (code 22 for a fixed-size cell, 23 without value).
    LCDBCellDataVS GetDataVS() const;

    // Typed reading: another type is code 22, no value code 23. Arrays and BIN return the first
    // element's address, which may be unaligned: copy elements out with memcpy.
    DWORD GetValueAsTYPE() const;
    bool GetValueAsBOOL() const;
    signed char GetValueAsI8() const;
    BYTE GetValueAsU8() const;
    LONG GetValueAsI32() const;
    DWORD GetValueAsU32() const;
    LONGLONG GetValueAsI64() const;
    ULONGLONG GetValueAsU64() const;
    double GetValueAsDBL() const;
    const void* GetValueAsPTYPE() const;
    const void* GetValueAsPBOOL() const;
    const void* GetValueAsPI8() const;
    const BYTE* GetValueAsPU8() const;
    const void* GetValueAsPI32() const;
    const void* GetValueAsPU32() const;
    const void* GetValueAsPI64() const;
    const void* GetValueAsPU64() const;
    const void* GetValueAsPDBL() const;
    const BYTE* GetValueAsBIN() const;
    const char* GetValueAsSZ() const;
    // The u32 string count that heads the string array (GetSize bytes in all).
    const BYTE* GetValueAsASZ() const;

    // Typed writing; a null address or string leaves the cell of that type without value.
    void SetValueAsBOOL(bool v);
    void SetValueAsI8(signed char v);
    void SetValueAsU8(BYTE v);
    void SetValueAsI32(LONG v);
    void SetValueAsU32(DWORD v);
    void SetValueAsI64(LONGLONG v);
    void SetValueAsU64(ULONGLONG v);
    void SetValueAsPI32(DWORD count, const LONG* elems);
    void SetValueAsBIN(DWORD n, const void* bytes);
    void SetValueAsSZ(const char* sz);
    void SetValueAsASZ(const void* asz);
    const char* operator=(const char* sz);

    void DeleteValue();
    void SetTypeInherited();

    // Text of the value; null (and an empty text) without value or for an unknown type.
    const char* ViewValueAsText(std::string& text) const;

    // A packed table or named-value list kept as this cell's BIN value. Saving returns false and
    // writes nothing when the cell already holds the same bytes.
    void PackLoadTableFromBIN(LCDBTable& table) const;
    bool PackSaveTableToBIN(LCDBTable& table);
    void PackLoadNamedValuesFromBIN(LCDBTNamedValues& list) const;
    bool PackSaveNamedValuesToBIN(LCDBTNamedValues& list);

    // For error texts: never throw.
    DWORD PeekTypeWord() const noexcept;
    const char* PeekName() const noexcept;
    // The string of a sound SZ cell with a value, else null; `unreadable` (when given) is false only
    // for a string or an SZ cell without value.
    const char* PeekValueAsSZ(bool* unreadable = nullptr) const noexcept;

private:
    friend class LCDBCellObject;
    DWORD TypeWord() const;
    DWORD GetEffType() const { return LCDBEffectiveType(GetType()); }
    // Size of the stored value part (length word included), 0 without value.
    DWORD ValuePartSize() const;
    // Code 22 or 23 unless the cell holds a value of the type.
    void Require(DWORD type, const char* method) const;
    void StoreValue(DWORD type, const void* bytes, DWORD n, bool present, const char* method);

    LCDBTable* m_pTable;
    DWORD m_dwIndex;
};
