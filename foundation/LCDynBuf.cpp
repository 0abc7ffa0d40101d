/*
 * Stores fixed-size elements in one malloc-style block and tells derived classes of insertions and
 * deletions through two hooks. Growth goes through SetCapacity, which rounds up to the step and
 * calls Realloc; removal ends in Shrink or in freeing the block. Slot does no checking, so the
 * callers compare the index with the count first. The count stays at or below the capacity, and
 * pointers into the array may go stale whenever the block is resized.
 */
#include "foundation/LCDynBuf.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/LCExceptions.h"
#include "foundation/LCPPtr.h"
#include "platform/Object.h"

namespace {
// Works in 64 bits so that the sum cannot wrap: 5 with step 4 gives 8. Near the top it rounds down
// instead: 0xFFFFFFFF with step 10 gives 4294967290, below n, which SetCapacity takes as out of
// memory.
DWORD RoundUp(DWORD n, DWORD step)
{
    const uint64_t r = (static_cast<uint64_t>(n) + step - 1) / step * step;
    return r > 0xFFFFFFFFu ? 0xFFFFFFFFu / step * step : static_cast<DWORD>(r);
}
}  // namespace

LCDynBuf::LCDynBuf(DWORD elemSize, DWORD step) : m_dwElemSize(elemSize ? elemSize : 1), m_dwStep(step ? step : 1)
{
}

LCDynBuf::~LCDynBuf()
{
    // Virtual calls from a base destructor reach this class's own empty hook, so a derived class
    // that needs its override run must call DelAll in its own destructor.
    DelAll();
}

void LCDynBuf::OnInsElem(const void*, DWORD) {}
void LCDynBuf::OnDelElem(void*, DWORD) {}

void LCDynBuf::Realloc(DWORD elems)
{
    const uint64_t bytes = static_cast<uint64_t>(elems) * m_dwElemSize;
    if (bytes > SIZE_MAX)
        AfxThrowMemoryException();
    void* p = LCPPtrRealloc(m_pData, static_cast<size_t>(bytes));
    if (!p)
        AfxThrowMemoryException();
    m_pData = static_cast<BYTE*>(p);
    m_dwCapacity = elems;
}

void LCDynBuf::Shrink(DWORD elems)
{
    // A null result is tolerated: the larger block and its capacity stay in use.
    if (void* p = LCPPtrRealloc(m_pData, static_cast<size_t>(elems) * m_dwElemSize)) {
        m_pData = static_cast<BYTE*>(p);
        m_dwCapacity = elems;
    }
}

void LCDynBuf::SetCapacity(DWORD n)
{
    if (n == 0) {
        DelAll();
        return;
    }
    if (n == m_dwCapacity)
        return;
    const DWORD r = RoundUp(n, m_dwStep);
    if (r < n)
        AfxThrowMemoryException();
    // Already the right size: with step 10 and capacity 20, a request for 15 rounds to 20 and
    // changes nothing.
    if (r >= m_dwCapacity && n <= m_dwCapacity)
        return;
    if (r > m_dwCapacity) {
        Realloc(r);
        return;
    }
    // The surplus goes from the last element down, while its bytes are still in the block.
    while (m_dwCount > r) {
        --m_dwCount;
        OnDelElem(Slot(m_dwCount), m_dwCount);
    }
    Shrink(r);
}

void LCDynBuf::DelAll()
{
    if (m_pData) {
        for (DWORD i = 0; i < m_dwCount; ++i)
            OnDelElem(Slot(i), i);
        std::free(m_pData);
        m_pData = nullptr;
    }
    m_dwCapacity = 0;
    m_dwCount = 0;
}

void LCDynBuf::DelElem(DWORD index, DWORD count)
{
    if (count == 0) {
        SetCapacity(m_dwCount);
        return;
    }
    if (index >= m_dwCount)
        LCThrowBoundException();
    // Comparing with the remainder avoids overflow in index + count: of 5 elements, index 3 and
    // count 10 remove 2.
    if (count > m_dwCount - index)
        count = m_dwCount - index;
    for (DWORD i = 0; i < count; ++i)
        OnDelElem(Slot(index + i), index + i);
    std::memmove(Slot(index), Slot(index + count), static_cast<size_t>(m_dwCount - index - count) * m_dwElemSize);
    m_dwCount -= count;
    if (m_dwCount == 0) {
        std::free(m_pData);
        m_pData = nullptr;
        m_dwCapacity = 0;
        return;
    }
    const DWORD r = RoundUp(m_dwCount, m_dwStep);
    if (r < m_dwCapacity)
        Shrink(r);
}

void LCDynBuf::InsElem(const void* value, DWORD index)
{
    if (m_dwCount == 0xFFFFFFFFu)
        AfxThrowMemoryException();
    // A value inside this array would move with the growth or the shift: work from a copy.
    std::vector<BYTE> copy;
    const BYTE* v = static_cast<const BYTE*>(value);
    // Partial overlap with the block counts as inside too.
    const bool inside = v && m_pData && v + m_dwElemSize > m_pData &&
                        v < m_pData + static_cast<size_t>(m_dwCapacity) * m_dwElemSize;
    if (inside) {
        copy.assign(v, v + m_dwElemSize);
        v = copy.data();
    }
    // Grow first, so that a failed growth leaves the count true.
    if (m_dwCount + 1 > m_dwCapacity)
        SetCapacity(m_dwCount + 1);
    const DWORD last = m_dwCount++;
    // Growth may have freed the block that an inside value pointed to, so the hook then gets the
    // new element.
    const void* reported = (v && !inside) ? value : nullptr;
    if (index >= last) {
        if (v)
            std::memcpy(Slot(last), v, m_dwElemSize);
        else
            std::memset(Slot(last), 0, m_dwElemSize);
        OnInsElem(reported ? reported : Slot(last), last);
        return;
    }
    std::memmove(Slot(index + 1), Slot(index), static_cast<size_t>(last - index) * m_dwElemSize);
    if (v)
        std::memcpy(Slot(index), v, m_dwElemSize);
    else
        std::memset(Slot(index), 0, m_dwElemSize);
    OnInsElem(reported ? reported : Slot(index), index);
}

void LCDynBuf::SetCount(DWORD n)
{
    if (n > m_dwCount) {
        while (m_dwCount < n)
            InsElem(nullptr, m_dwCount);
    } else if (n < m_dwCount) {
        DelElem(n, m_dwCount - n);
    }
}

void* LCDynBuf::GetElem(DWORD index) const
{
    if (index >= m_dwCount)
        LCThrowBoundException();
    return Slot(index);
}
