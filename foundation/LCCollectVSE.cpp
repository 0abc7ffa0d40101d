/*
 * Keeps elements of differing sizes back to back in m_Mem, with the end offset of each in
 * m_Offsets, in block order. An element's size is its end offset minus the previous one, so sizes
 * 3, 5, 2 are stored as 3, 8, 10. Offsets must not decrease, and the last one must equal the byte
 * size of the block. Each operation that changes sizes or order therefore rewrites the entries it
 * touches and shifts the later ones. The On... hooks do only the table's half of that work, while
 * CopyGroup and SetElemSize change both bytes and table.
 */
#include "foundation/LCCollectVSE.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/LCExceptions.h"
#include "foundation/LCPacker.h"
#include "platform/Format.h"

LCCollectVSE::LCCollectVSE(BOOL bShow, BOOL bThrow) : LCCollect(bShow, bThrow), m_Offsets(bShow, bThrow) {}

LCCollectVSE::LCCollectVSE(const LCCollectVSE& src) : LCCollect(src), m_Offsets(src.m_Offsets) {}

LCCollectVSE::~LCCollectVSE()
{
    // Must run here, while m_Offsets still exists: the base destructor runs only after the members
    // are gone, and the deletion hooks use the table.
    DeleteAllForDestruction();
}

void LCCollectVSE::SetErrMode(BOOL bShow, BOOL bThrow)
{
    LCCollect::SetErrMode(bShow, bThrow);
    // The table is a collection with an error mode of its own, so both are kept in step.
    m_Offsets.SetErrMode(bShow, bThrow);
}

void LCCollectVSE::ReportError(LCErrRecord& rec)
{
    rec.m_pszHandlerClass = "LCCollectVSE";
    rec.Show();
}

DWORD LCCollectVSE::GetGroupSize(DWORD first, DWORD count) const
{
    const DWORD n = m_Offsets.GetCount();
    // Written as a subtraction so that a huge count cannot wrap first + count past the check.
    if (first > n || count > n - first)
        LCThrowBoundException();
    return EndOf(first + count) - EndOf(first);
}

DWORD LCCollectVSE::GetMaxCount() const
{
    // At this count the 4-byte offsets take 0xFFFFFFFC bytes, which still fits a DWORD.
    return 0x3FFFFFFF;
}

void LCCollectVSE::ShiftFrom(DWORD index, DWORD delta)
{
    DWORD* off = Offsets();
    for (DWORD i = index; i < m_Offsets.GetCount(); ++i)
        off[i] += delta;
}

bool LCCollectVSE::OnInsElem(DWORD index, DWORD elemSize, DWORD count)
{
    const DWORD start = EndOf(index);
    if (!m_Offsets.InsElem(index, nullptr, count))
        return false;
    // Fetched after the insertion, so nothing depends on the table's buffer staying in place while
    // it grows.
    DWORD* off = Offsets();
    // Inserting two 4-byte elements at index 1 into offsets 3, 8 writes 7 and 11, and the shift
    // below turns the old 8 into 16.
    for (DWORD i = 0; i < count; ++i)
        off[index + i] = start + (i + 1) * elemSize;
    ShiftFrom(index + count, count * elemSize);
    return true;
}

bool LCCollectVSE::OnRepElem(DWORD, DWORD, DWORD, DWORD)
{
    // The table keeps the old sizes at this stage; OnRepApplied rewrites them.
    return true;
}

void LCCollectVSE::OnRepApplied(DWORD index, DWORD newElemSize, DWORD count, DWORD oldBytes)
{
    const DWORD start = EndOf(index);
    DWORD* off = Offsets();
    for (DWORD i = 0; i < count; ++i)
        off[index + i] = start + (i + 1) * newElemSize;
    // A shrinking group makes the difference wrap, and adding it modulo 2^32 then subtracts: 4 new
    // bytes for 10 old ones lower later offsets by 6.
    ShiftFrom(index + count, count * newElemSize - oldBytes);
}

bool LCCollectVSE::OnDelElem(DWORD index, DWORD count, DWORD)
{
    // The entries go once the elements were notified (OnDelApplied); here only check they exist.
    return index <= m_Offsets.GetCount() && count <= m_Offsets.GetCount() - index;
}

void LCCollectVSE::OnDelApplied(DWORD index, DWORD count, DWORD bytes)
{
    // The shift comes first because index + count names the following elements only until the
    // entries are deleted. Deleting element 1 from offsets 3, 8, 10 turns 10 into 5, then leaves
    // 3, 5.
    ShiftFrom(index + count, 0u - bytes);
    m_Offsets.DelElem(index, count);
}

bool LCCollectVSE::OnMoveElem(DWORD from, DWORD to, DWORD count, DWORD)
{
    // The affected entries become sizes, are rotated as the bytes will be, and become end offsets
    // again from the unchanged end offset before the range.
    const DWORD lo = std::min(from, to);
    const DWORD hi = std::max(from, to) + count;
    DWORD* off = Offsets();
    const DWORD base = EndOf(lo);
    // Runs downwards so that off[i - 1] is still an end offset when it is subtracted.
    for (DWORD i = hi; i-- > lo;)
        off[i] -= i > lo ? off[i - 1] : base;
    // The index to is where the group starts after the move. Moving element 0 to 2 in offsets 3,
    // 8, 10 rotates sizes 3, 5, 2 into 5, 2, 3, which become 5, 7, 10.
    if (to < from)
        std::rotate(off + to, off + from, off + from + count);
    else
        std::rotate(off + from, off + from + count, off + to + count);
    DWORD run = base;
    for (DWORD i = lo; i < hi; ++i)
        off[i] = run += off[i];
    return true;
}

bool LCCollectVSE::CopyGroup(DWORD src, DWORD dst, DWORD srcCount, DWORD dstCount)
{
    // An empty source can only fill an empty target; this also keeps srcCount from being zero in
    // the division below.
    if (srcCount == 0)
        return dstCount == 0;
    const DWORD srcBytes = GetGroupSize(src, srcCount);
    const DWORD curBytes = GetGroupSize(dst, dstCount);
    // Whole repeats plus a partial one: source sizes 3 and 5 spread over 5 elements give 2 * 8 + 3
    // = 19 bytes.
    const uint64_t new64 = static_cast<uint64_t>(dstCount / srcCount) * srcBytes + GetGroupSize(src, dstCount % srcCount);
    if (new64 > 0xFFFFFFFFu || (new64 > curBytes && new64 - curBytes > 0xFFFFFFFFu - m_Mem.GetSize()))
        return Report(LCCOLL_ERR_SIZEOVERFLOW,
                      StrFormat("Ошибка при копировании группы элементов коллекции (%s).\n\tИсходная группа "
                                "(индекс/количество):\t%u/%u\n\tРазмер исходной группы:\t\t\t%u\n\tЦелевая группа "
                                "(индекс/количество):\t%u/%u\n\tРазмер целевой группы (текущий/новый):\t%u/%" PRIu64,
                                KindName(LCCOLL_ERR_SIZEOVERFLOW), src, srcCount, srcBytes, dst, dstCount, curBytes,
                                new64),
                      "LCCollectVSE");
    const DWORD newBytes = static_cast<DWORD>(new64);

    // The source as it is now: its sizes and bytes, so that any overlap with the target is harmless.
    std::vector<DWORD> sizes(srcCount);
    for (DWORD k = 0; k < srcCount; ++k)
        sizes[k] = GetGroupSize(src + k, 1);
    const std::vector<BYTE> bytes(At(EndOf(src)), At(EndOf(src)) + srcBytes);

    const DWORD pos = EndOf(dst);
    if (!m_Mem.ResizeFragFill(pos, curBytes, newBytes))
        return false;
    if (newBytes) {
        const DWORD first = std::min(srcBytes, newBytes);
        m_Mem.CopyFrame(pos, bytes.data(), srcBytes, first);
        // The last repeat may be cut short, but always at an element boundary, because newBytes
        // was summed from whole elements.
        if (newBytes > first)
            m_Mem.CloneFragRight(pos, first, newBytes - first);
    }
    DWORD* off = Offsets();
    DWORD run = pos;
    // Runs even when newBytes is 0, since zero-size elements still need their entries.
    for (DWORD k = 0; k < dstCount; ++k)
        off[dst + k] = run += sizes[k % srcCount];
    ShiftFrom(dst + dstCount, newBytes - curBytes);
    return true;
}

bool LCCollectVSE::SetElemSize(DWORD index, DWORD newSize)
{
    CheckIndex(index);
    CheckGroup(index, 1);
    const DWORD start = EndOf(index);
    const DWORD oldSize = GetGroupSize(index, 1);
    if (newSize > oldSize) {
        const DWORD grow = newSize - oldSize;
        if (grow > 0xFFFFFFFFu - m_Mem.GetSize())
            return Report(LCCOLL_ERR_SIZEOVERFLOW,
                          StrFormat("Ошибка при изменении размера элемента коллекции (%s).\n\tИндекс элемента: "
                                    "%u\n\tРазмер элемента (текущий/новый): %u/%u",
                                    KindName(LCCOLL_ERR_SIZEOVERFLOW), index, oldSize, newSize),
                          "LCCollectVSE");
        // The new bytes go in at the element's end, which keeps its existing bytes in front. A
        // failure returns before the offsets change.
        if (!m_Mem.InsFrag(grow, start + oldSize))
            return false;
        // Starts at index itself, because the element's own end offset moves too.
        ShiftFrom(index, grow);
    } else if (newSize < oldSize) {
        // Called before the cut, while the bytes about to be dropped are still in the block.
        OnElemResized(At(start), index, oldSize, newSize, index + 1, 0);
        if (!m_Mem.DelFrag(start + newSize, oldSize - newSize))
            return false;
        ShiftFrom(index, 0u - (oldSize - newSize));
    }
    return true;
}

void LCCollectVSE::PackSave(LCPacker& packer)
{
    // Summed in 64 bits so that the limit is tested before the value is narrowed for BeginSave.
    const uint64_t total = static_cast<uint64_t>(m_Offsets.GetMem().GetSize()) + m_Mem.GetSize() + 32;
    if (total > 0xFFFFFFFFu)
        packer.RaiseError(StrFormat("Ошибка при сохранении коллекции: размер данных превышает допустимый.\n\t"
                                    "Размер данных:\t%" PRIu64,
                                    total),
                          0);
    packer.BeginSave(static_cast<DWORD>(total));
    {
        LCPacker child(&packer);
        m_Offsets.LCCollect::PackSave(child);
    }
    {
        LCPacker child(&packer);
        // The qualified call picks the base version; a plain PackSave would call this method
        // again.
        LCCollect::PackSave(child);
    }
}

void LCCollectVSE::PackLoad(LCPacker& packer)
{
    const BOOL show = (GetErrMode() & LC_ERRMODE_SHOW) != 0;
    const BOOL thr = (GetErrMode() & LC_ERRMODE_THROW) != 0;
    LCCollectBlock offMem(show, thr), elemMem(show, thr);
    // Each temporary block takes the granularity of the block it is meant to replace.
    offMem.SetGranularity(m_Offsets.GetMem().GetGranularity());
    elemMem.SetGranularity(m_Mem.GetGranularity());
    DWORD offCount = 0, offRing = 0, count = 0, ring = 0;
    packer.BeginLoad();
    {
        LCPacker child(&packer);
        m_Offsets.LoadParts(child, offMem, offCount, offRing);
    }
    {
        LCPacker child(&packer);
        LoadParts(child, elemMem, count, ring);
    }
    auto fail = [&](const char* what) {
        packer.RaiseError(StrFormat("Ошибка при загрузке коллекции элементов переменного размера: %s.\n\t"
                                    "Количество элементов:\t%u\n\tКоличество смещений:\t%u\n\tРазмер таблицы "
                                    "смещений:\t%u\n\tРазмер данных:\t\t%u\n\tНачало кольца:\t\t%u",
                                    what, count, offCount, offMem.GetSize(), elemMem.GetSize(), ring),
                          0);
    };
    // The table may not be in ring mode because Offsets() reads its entries straight from the
    // block. The size test also keeps the loop below within offMem.
    if (count > GetMaxCount() || offCount != count || static_cast<uint64_t>(offCount) * 4 != offMem.GetSize() ||
        offRing != LCCOLL_NO_RING)
        fail("количество элементов не соответствует таблице смещений");
    if (ring != LCCOLL_NO_RING && ring >= count)
        fail("недопустимое начало кольца");
    DWORD prev = 0;
    for (DWORD i = 0; i < count; ++i) {
        DWORD o;
        std::memcpy(&o, offMem.GetBuffer() + 4 * static_cast<size_t>(i), 4);
        // Equal neighbours are accepted, as they describe a zero-size element.
        if (o < prev)
            fail("смещения элементов убывают");
        prev = o;
    }
    // For an empty collection prev stays 0, so the element block must be empty as well.
    if (prev != elemMem.GetSize())
        fail("последнее смещение не равно размеру данных");
    // Both halves are handed over together after all the checks, so offsets and bytes come from
    // the same stream.
    m_Offsets.TakeLoaded(offMem, offCount, LCCOLL_NO_RING);
    TakeLoaded(elemMem, count, ring);
}
