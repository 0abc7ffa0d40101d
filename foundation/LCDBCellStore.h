// The cell collection of a table: variable-size elements kept one after another in one byte block,
// with a table of end offsets. Stored in the packed form of the variable-size collection.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

class LCPacker;

class LCDBCellStore {
public:
    DWORD GetCount() const { return static_cast<DWORD>(m_ends.size()); }
    // Total bytes of all elements.
    DWORD GetUsedSize() const { return m_ends.empty() ? 0 : m_ends.back(); }
    // Address and size of element i (i < count, else LCBoundException).
    BYTE* GetElemAddress(DWORD i) const;
    DWORD GetElemSize(DWORD i) const;
    const BYTE* GetBytes() const { return m_bytes.data(); }
    const DWORD* GetEnds() const { return m_ends.data(); }

    // count elements of size bytes each, taken one after another from data, before element index
    // (index = count appends). Nothing changes when it fails.
    void InsElems(DWORD index, const void* data, DWORD size, DWORD count);
    // One element at the end.
    void Append(const void* data, DWORD size);
    // Element index becomes the given bytes.
    void RepElem(DWORD index, const void* data, DWORD size);
    void DelElem(DWORD index, DWORD count);
    void Clear();
    void Reserve(DWORD elems, DWORD bytes);
    void Swap(LCDBCellStore& other) noexcept;

    // Offsets collection block, then the element block, each in the collection's packed form.
    void PackSave(LCPacker& packer) const;
    // Reads the two blocks; a malformed one raises the packer's error and leaves this store as it was.
    void PackLoad(LCPacker& packer);
    // Bytes of the packed content (without the outer length word).
    DWORD PackedContentSize() const { return 32 + 4 * GetCount() + GetUsedSize(); }

private:
    void CheckIndex(DWORD i) const;

    mutable std::vector<BYTE> m_bytes;
    std::vector<DWORD> m_ends;
};
