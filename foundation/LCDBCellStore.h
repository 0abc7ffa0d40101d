// The cell collection of a table: a variable-size collection (one element per cell) held so that a
// loaded or rebuilt collection can replace the old one whole, after it was checked.
#pragma once

#include <memory>
#include <vector>

#include "foundation/LCCollectVSE.h"
#include "platform/WinTypes.h"

class LCPacker;

class LCDBCellStore {
public:
    // The collection's block takes the growth step and the error-mode bits of the table.
    explicit LCDBCellStore(DWORD growStep = 16, DWORD errMode = 0);
    LCDBCellStore(const LCDBCellStore& src);
    LCDBCellStore& operator=(const LCDBCellStore&) = delete;
    ~LCDBCellStore();

    DWORD GetCount() const { return m_pColl->GetCount(); }
    // Total bytes of all elements.
    DWORD GetUsedSize() const { return m_pColl->GetMem().GetSize(); }
    // Address and size of element i (i < count, else LCBoundException).
    BYTE* GetElemAddress(DWORD i) const { return static_cast<BYTE*>(m_pColl->GetElemAddress(i)); }
    DWORD GetElemSize(DWORD i) const { return m_pColl->GetElemSize(i); }

    // count elements of size bytes each, taken one after another from data, before element index
    // (index = count appends). Nothing changes when it fails. A refusal of the collection is a table
    // exception of code 0; its own exceptions pass unchanged.
    void InsElems(DWORD index, const void* data, DWORD size, DWORD count);
    // One element at the end.
    void Append(const void* data, DWORD size) { InsElems(GetCount(), data, size, 1); }
    // Element index becomes the given bytes.
    void RepElem(DWORD index, const void* data, DWORD size);
    void DelElem(DWORD index, DWORD count);
    // The cells given one after another in `bytes`, cell i ending at ends[i], replace the content
    // in one allocation of each block (a table exception of code 0 when they do not fit). Used to
    // rebuild every record at once, where appending cell by cell would grow the store per cell.
    void Assign(const std::vector<DWORD>& ends, const std::vector<BYTE>& bytes);
    // An empty store of the same growth step and error mode.
    LCDBCellStore MakeEmpty() const { return LCDBCellStore(m_dwGrowStep, m_dwErrMode); }
    void Swap(LCDBCellStore& other) noexcept;

    // The collection's packed form: offsets collection block, then the element block.
    void PackSave(LCPacker& packer) const;
    // A malformed form, or a ring, raises the packer's error and leaves this store as it was.
    void PackLoad(LCPacker& packer);

private:
    class Coll;
    std::unique_ptr<LCCollectVSE> m_pColl;  // a Coll
    DWORD m_dwGrowStep;
    DWORD m_dwErrMode;
};
