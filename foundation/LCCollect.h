// Indexed collections: elements laid out one after another in one memory block, with a count and an
// optional ring start. LCCollect is the abstract base; element sizes come from the derived class.
#pragma once

#include <string>

#include "foundation/LCErrRecord.h"
#include "foundation/LCMem.h"
#include "platform/WinTypes.h"

class LCPacker;

// Report types of the collection reporter.
constexpr DWORD LCCOLL_ERR_COUNTOVERFLOW = 1;
constexpr DWORD LCCOLL_ERR_SIZEOVERFLOW = 2;
constexpr DWORD LCCOLL_ERR_INVALIDINDEX = 3;  // always throws LCBoundException
constexpr DWORD LCCOLL_ERR_INVALIDCOUNT = 4;  // always throws LCCollectionException
constexpr DWORD LCCOLL_ERR_INVALIDUSE = 5;

constexpr DWORD LCCOLL_NOT_FOUND = 0xFFFFFFFF;
constexpr DWORD LCCOLL_NO_RING = 0xFFFFFFFF;

// The element block of a collection: a memory block whose content can be exchanged whole, so that
// a loaded collection replaces the old one only after it was checked.
class LCCollectBlock : public LCMemBlock {
public:
    using LCMemBlock::LCMemBlock;
    LCCollectBlock(const LCCollectBlock& src) = default;
    // Exchanges buffers and sizes; granularity and flags stay with each block.
    void SwapContent(LCCollectBlock& other);
};

class LCCollect {
public:
    explicit LCCollect(BOOL bShow = FALSE, BOOL bThrow = FALSE);
    // Copies the bytes, the count and the ring start; throws CMemoryException when the bytes cannot
    // be copied.
    LCCollect(const LCCollect& src);
    LCCollect& operator=(const LCCollect&) = delete;
    virtual ~LCCollect();

    // Bytes of count elements from first; (0, i) is the byte offset of element i.
    virtual DWORD GetGroupSize(DWORD first, DWORD count) const = 0;
    virtual DWORD GetMaxCount() const = 0;
    // After the bytes were inserted and the count raised; false undoes the insertion.
    virtual bool OnInsElem(DWORD index, DWORD elemSize, DWORD count);
    // Asked before a group is replaced; false refuses and nothing changes.
    virtual bool OnRepElem(DWORD index, DWORD newElemSize, DWORD count, DWORD oldBytes);
    // Asked before a group is deleted; false refuses and nothing changes.
    virtual bool OnDelElem(DWORD index, DWORD count, DWORD bytes);
    // Before the bytes of a group move; false cancels.
    virtual bool OnMoveElem(DWORD from, DWORD to, DWORD count, DWORD bytes);
    virtual bool CopyGroup(DWORD src, DWORD dst, DWORD srcCount, DWORD dstCount) = 0;
    // Packed form: one block holding the element block, the count and the ring start.
    virtual void PackSave(LCPacker& packer);
    // Replaces bytes, count and ring start without element hooks; a damaged form raises
    // LCPackerException and leaves the collection as it was.
    virtual void PackLoad(LCPacker& packer);
    virtual void ReportError(LCErrRecord& rec);
    // For each new element, after it was filled.
    virtual void OnElemCreated(void* elem, DWORD index);
    // For each element about to disappear or be replaced (after the derived class agreed).
    virtual void OnElemDeleted(void* elem, DWORD index);
    // Fills the first new element when no template is given; false leaves it unfilled.
    virtual bool ConstructElem(void* elem, DWORD index);
    // For each further new element, after the bytes of the first were copied over it.
    virtual void CopyConstructElem(void* dst, DWORD dstIndex, const void* src, DWORD srcIndex, DWORD elemSize);
    // Before an element of a variable-size collection shrinks.
    virtual void OnElemResized(void* elem, DWORD index, DWORD oldSize, DWORD newSize, DWORD nextIndex,
                               DWORD reserved);

    // Index and group checks: report and throw LCBoundException / LCCollectionException.
    void CheckIndex(DWORD index) const;
    void CheckGroup(DWORD index, DWORD count) const;

    // Accessors take logical indexes (mapped through the ring start).
    void* GetElemAddress(DWORD index) const;
    DWORD GetElemSize(DWORD index) const;

    // Element operations take indexes in the block's order.
    bool InsElem(DWORD index, const void* tmpl, DWORD elemSize, DWORD count);
    bool AddElem(const void* tmpl, DWORD elemSize, DWORD count) { return InsElem(m_dwCount, tmpl, elemSize, count); }
    bool RepElem(DWORD index, const void* tmpl, DWORD newElemSize, DWORD count);
    bool DelElem(DWORD index, DWORD count);
    bool MoveElem(DWORD from, DWORD to, DWORD count);
    bool CopyElem(DWORD from, DWORD to, DWORD count);

    DWORD GetCount() const { return m_dwCount; }
    DWORD GetRingStart() const { return m_dwRingStart; }
    bool IsRing() const { return m_dwRingStart != LCCOLL_NO_RING; }

    DWORD GetErrMode() const { return m_Mem.GetErrMode(); }
    virtual void SetErrMode(BOOL bShow, BOOL bThrow);

    const LCMemBlock& GetMem() const { return m_Mem; }

protected:
    // The element size every element must have, 0 when elements have sizes of their own.
    virtual DWORD GetFixedElemSize() const;
    // After the elements of a group were notified as deleted, before their bytes go; keeps side
    // tables in step and must not fail.
    virtual void OnDelApplied(DWORD index, DWORD count, DWORD bytes);
    // After the old elements of a group were notified, before the new ones are filled.
    virtual void OnRepApplied(DWORD index, DWORD newElemSize, DWORD count, DWORD oldBytes);

    // The collection reporter: box when the show bit is set, then the type's exception. Returns
    // false when nothing was thrown.
    bool Report(DWORD type, const std::string& text, const char* sourceClass = "LCCollect") const;
    std::string StateLine() const;
    static const char* KindName(DWORD type);

    // Reads the packed form into the given block, count and ring start (nothing is checked).
    void LoadParts(LCPacker& packer, LCCollectBlock& mem, DWORD& count, DWORD& ring);
    // Takes a checked loaded form.
    void TakeLoaded(LCCollectBlock& mem, DWORD count, DWORD ring);
    // Leaves ring mode and deletes every element through the hooks of the current class.
    void DeleteAllForDestruction();

    DWORD MapIndex(DWORD index) const;
    BYTE* At(DWORD pos) const { return m_Mem.GetBuffer() ? m_Mem.GetBuffer() + pos : nullptr; }
    DWORD* DwordAt(DWORD pos) const { return reinterpret_cast<DWORD*>(At(pos)); }

    LCCollectBlock m_Mem;
    DWORD m_dwCount = 0;
    DWORD m_dwRingStart = LCCOLL_NO_RING;

private:
    friend class LCCollectVSE;
    void Fill(DWORD pos, DWORD index, const void* tmpl, DWORD elemSize, DWORD count);
};
