// Collection of variable-size elements: the bytes lie one after another in the block and a side
// table holds the end offset of every element.
#pragma once

#include "foundation/LCCollect.h"
#include "foundation/LCCollectCSE.h"

class LCCollectVSE : public LCCollect {
public:
    explicit LCCollectVSE(BOOL bShow = FALSE, BOOL bThrow = FALSE);
    // Copies the block, the count, the ring start and the offsets.
    LCCollectVSE(const LCCollectVSE& src);
    // Leaves ring mode and deletes every element through this class's hooks.
    ~LCCollectVSE() override;

    DWORD GetGroupSize(DWORD first, DWORD count) const override;
    DWORD GetMaxCount() const override;
    bool OnInsElem(DWORD index, DWORD elemSize, DWORD count) override;
    bool OnRepElem(DWORD index, DWORD newElemSize, DWORD count, DWORD oldBytes) override;
    bool OnDelElem(DWORD index, DWORD count, DWORD bytes) override;
    bool OnMoveElem(DWORD from, DWORD to, DWORD count, DWORD bytes) override;
    // Target element k becomes a copy of source element k mod srcCount as the source was before the
    // copy, whatever the overlap of the two groups.
    bool CopyGroup(DWORD src, DWORD dst, DWORD srcCount, DWORD dstCount) override;
    // Two nested blocks: the offsets collection, then the elements.
    void PackSave(LCPacker& packer) override;
    // Rejects offsets that disagree with the count or the bytes, leaving the collection as it was.
    void PackLoad(LCPacker& packer) override;
    void ReportError(LCErrRecord& rec) override;
    void SetErrMode(BOOL bShow, BOOL bThrow) override;

    // Changes the size of one element (block order); the first min(old, new) bytes stay.
    bool SetElemSize(DWORD index, DWORD newSize);

    const LCADWORD& GetOffsets() const { return m_Offsets; }

protected:
    void OnDelApplied(DWORD index, DWORD count, DWORD bytes) override;
    void OnRepApplied(DWORD index, DWORD newElemSize, DWORD count, DWORD oldBytes) override;

private:
    DWORD* Offsets() const { return m_Offsets.DwordAt(0); }
    DWORD EndOf(DWORD n) const { return n ? Offsets()[n - 1] : 0; }  // end offset of the first n elements
    void ShiftFrom(DWORD index, DWORD delta);                          // adds delta (mod 2^32) to entries >= index

    LCADWORD m_Offsets;
};
