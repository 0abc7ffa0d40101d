/*
 * Implements collections whose elements all share one byte size, so positions and group sizes come
 * from multiplying by m_dwElemSize and no side table is needed. Loading fills a separate block,
 * checks it against the element size and only then hands it to the collection. The typed arrays
 * reuse this and put their own class name into error records.
 */
#include "foundation/LCCollectCSE.h"

#include "foundation/LCPacker.h"
#include "platform/Format.h"

LCCollectCSE::LCCollectCSE(DWORD elemSize, BOOL bShow, BOOL bThrow)
    : LCCollect(bShow, bThrow), m_dwElemSize(elemSize ? elemSize : 1)
{
    m_Mem.SetGranularity(m_dwElemSize);
}

LCCollectCSE::LCCollectCSE(const LCCollectCSE& src) : LCCollect(src), m_dwElemSize(src.m_dwElemSize) {}

LCCollectCSE::~LCCollectCSE()
{
    // Virtual calls made from a destructor stop at this class, so a derived class that overrides
    // the hooks must clean up in its own destructor.
    DeleteAllForDestruction();
}

DWORD LCCollectCSE::GetGroupSize(DWORD, DWORD count) const
{
    return count * m_dwElemSize;
}

DWORD LCCollectCSE::GetMaxCount() const
{
    // Up to this count the product in GetGroupSize cannot wrap: 12-byte elements give 357913941,
    // or 4294967292 bytes.
    return 0xFFFFFFFFu / m_dwElemSize;
}

DWORD LCCollectCSE::GetFixedElemSize() const
{
    return m_dwElemSize;
}

bool LCCollectCSE::CopyGroup(DWORD src, DWORD dst, DWORD srcCount, DWORD dstCount)
{
    const DWORD n = srcCount < dstCount ? srcCount : dstCount;
    if (!m_Mem.CopyFrag(src * m_dwElemSize, n * m_dwElemSize, dst * m_dwElemSize))
        return false;
    // With 2 source and 5 target elements, 2 are copied above and the remaining 3 are filled by
    // repeating those 2.
    if (dstCount > srcCount && srcCount > 0)
        return m_Mem.CloneFragRight(dst * m_dwElemSize, srcCount * m_dwElemSize, (dstCount - srcCount) * m_dwElemSize);
    return true;
}

void LCCollectCSE::PackLoad(LCPacker& packer)
{
    LCCollectBlock mem((GetErrMode() & LC_ERRMODE_SHOW) != 0, (GetErrMode() & LC_ERRMODE_THROW) != 0);
    mem.SetGranularity(m_dwElemSize);
    DWORD count = 0, ring = 0;
    LoadParts(packer, mem, count, ring);
    // The product is taken in 64 bits because 0x40000001 elements of 4 bytes would wrap to 4 and
    // match a 4-byte block.
    if (static_cast<uint64_t>(count) * m_dwElemSize != mem.GetSize())
        packer.RaiseError(StrFormat("Ошибка при загрузке коллекции: количество элементов не соответствует размеру "
                                    "данных.\n\tКоличество элементов:\t%u\n\tРазмер элемента:\t%u\n\tРазмер данных:\t\t%u",
                                    count, m_dwElemSize, mem.GetSize()),
                          0);
    if (ring != LCCOLL_NO_RING && ring >= count)
        packer.RaiseError(StrFormat("Ошибка при загрузке коллекции: недопустимое начало кольца.\n\t"
                                    "Начало кольца:\t\t%u\n\tКоличество элементов:\t%u",
                                    ring, count),
                          0);
    TakeLoaded(mem, count, ring);
}

void LCCollectCSE::ReportError(LCErrRecord& rec)
{
    rec.m_pszHandlerClass = "LCCollectCSE";
    rec.Show();
}

#define LC_TYPED_REPORT(cls)                     \
    void cls::ReportError(LCErrRecord& rec)      \
    {                                            \
        rec.m_pszHandlerClass = #cls;            \
        rec.Show();                              \
    }
LC_TYPED_REPORT(LCADWORD)
LC_TYPED_REPORT(LCAColor)
LC_TYPED_REPORT(LCAint)
LC_TYPED_REPORT(LCAU64)
LC_TYPED_REPORT(LCAbool)
LC_TYPED_REPORT(LCAPtr)
#undef LC_TYPED_REPORT

void LCAbool::PackLoad(LCPacker& packer)
{
    LCCollectCSE::PackLoad(packer);
    BYTE* b = m_Mem.GetBuffer();
    // A bool holding a byte other than 0 or 1 is undefined to read, so the bytes are normalised
    // before operator[] exposes them.
    for (DWORD i = 0; i < m_Mem.GetSize(); ++i)
        b[i] = b[i] ? 1 : 0;
}

DWORD LCAPtr::FindElem(const void* p) const
{
    for (DWORD i = 0; i < m_dwCount; ++i)
        if (*static_cast<void* const*>(GetElemAddress(i)) == p)
            return i;
    return LCCOLL_NOT_FOUND;
}
