// Working copy of one cell element in three parts (type word, value part, name): changed freely,
// compared with the stored element and written back with one replacement when it differs.
#pragma once

#include <vector>

#include "foundation/LCDBCell.h"

// Change bits of LCDBCellObject::GetChanges.
constexpr DWORD LCDBCHG_INHERITED = 0x1;
constexpr DWORD LCDBCHG_TYPE = 0x2;
constexpr DWORD LCDBCHG_VALUE = 0x4;
constexpr DWORD LCDBCHG_NAME = 0x8;

class LCDBCellObject {
public:
    explicit LCDBCellObject(const LCDBCell& cell);

    void Reload();
    void StoreType(DWORD word);
    void StoreValue(const void* bytes, DWORD len);
    void StoreValueVS(DWORD n, const void* bytes);
    void StoreName(const char* name);

    DWORD GetTypeWord() const;
    // The image: the three parts one after another, exactly the element to store.
    const BYTE* GetObjectData() const;
    DWORD GetObjectSize() const { return static_cast<DWORD>(m_image.size()); }
    DWORD GetObjectNameSize() const { return GetObjectSize() - 4 - m_dwValueLen; }
    const char* GetObjectName() const;

    DWORD GetChanges() const;
    void Replace();

    void SetType(DWORD code);
    void SetTypeInherited();
    void DeleteValue(bool writeBack);

    void SetValueAsTYPE(DWORD code);
    void SetValueAsBOOL(bool v);
    void SetValueAsI8(signed char v);
    void SetValueAsU8(BYTE v);
    void SetValueAsI32(LONG v);
    void SetValueAsU32(DWORD v);
    void SetValueAsI64(LONGLONG v);
    void SetValueAsU64(ULONGLONG v);
    void SetValueAsPI32(const LONG* elems, DWORD count);
    void SetValueAsBIN(const void* bytes, DWORD n);
    void SetValueAsSZ(const char* sz);
    void SetValueAsASZ(const void* asz);
    const char* operator=(const char* sz);

private:
    void SetFixed(DWORD type, const void* bytes, DWORD len, const char* method);
    void SetVS(DWORD type, const void* bytes, DWORD n, const char* method);
    void ReplacePart(DWORD part, const BYTE* bytes, DWORD len, const char* method);

    LCDBCell m_cell;
    std::vector<BYTE> m_image;  // type word, value part, name
    DWORD m_dwValueLen = 0;     // bytes of the value part
};

// Byte size of a string array in the count-then-strings form.
DWORD LCDBASZSize(const void* asz);
