#include "foundation/LCPPtr.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "foundation/LCExceptions.h"
#include "platform/Object.h"

namespace {
std::atomic<LCPPtrReallocFn> g_realloc{nullptr};

// n rounded up to a multiple of step, saturated at the largest multiple that fits.
DWORD RoundUp(DWORD n, DWORD step)
{
    const uint64_t r = (static_cast<uint64_t>(n) + step - 1) / step * step;
    return r > 0xFFFFFFFFu ? 0xFFFFFFFFu / step * step : static_cast<DWORD>(r);
}
}  // namespace

LCPPtrReallocFn LCPPtrSetReallocHook(LCPPtrReallocFn fn)
{
    return g_realloc.exchange(fn);
}

void* LCPPtrRealloc(void* p, size_t n)
{
    const LCPPtrReallocFn fn = g_realloc.load(std::memory_order_relaxed);
    return fn ? fn(p, n) : std::realloc(p, n);
}

LCPPtr::LCPPtr(DWORD step) : m_dwStep(step ? step : 1) {}

LCPPtr::~LCPPtr()
{
    // Only this class's (empty) hooks run here; owning lists release their pointees themselves.
    DelAll();
}

void LCPPtr::OnAddElem(void*, DWORD) {}
void LCPPtr::OnDelElem(void*, DWORD) {}

void LCPPtr::Realloc(DWORD slots)
{
    void* p = LCPPtrRealloc(m_ppItems, static_cast<size_t>(slots) * sizeof(void*));
    if (!p)
        AfxThrowMemoryException();
    m_ppItems = static_cast<void**>(p);
    m_dwCapacity = slots;
}

void LCPPtr::Shrink(DWORD slots)
{
    // Shrinking need not succeed: on failure the larger array stays.
    if (void* p = LCPPtrRealloc(m_ppItems, static_cast<size_t>(slots) * sizeof(void*))) {
        m_ppItems = static_cast<void**>(p);
        m_dwCapacity = slots;
    }
}

void LCPPtr::SetCapacity(DWORD n)
{
    if (n == 0) {
        DelAll();
        return;
    }
    if (n == m_dwCapacity)
        return;
    const DWORD r = RoundUp(n, m_dwStep);
    if (r < n)
        AfxThrowMemoryException();  // no multiple of the step holds n slots
    if (r >= m_dwCapacity && n <= m_dwCapacity)
        return;
    // Pointers that no longer fit leave through the delete hook before the array shrinks.
    if (r > m_dwCapacity) {
        Realloc(r);
        return;
    }
    while (m_dwCount > r) {
        --m_dwCount;
        OnDelElem(m_ppItems[m_dwCount], m_dwCount);
    }
    Shrink(r);
}

void LCPPtr::DelAll()
{
    if (m_ppItems) {
        while (m_dwCount > 0) {
            --m_dwCount;
            OnDelElem(m_ppItems[m_dwCount], m_dwCount);
        }
        std::free(m_ppItems);
        m_ppItems = nullptr;
    }
    m_dwCapacity = 0;
    m_dwCount = 0;
}

void LCPPtr::DelElem(DWORD index, DWORD count)
{
    if (count == 0) {
        SetCapacity(m_dwCount);
        return;
    }
    if (index >= m_dwCount)
        LCThrowBoundException();
    if (count > m_dwCount - index)
        count = m_dwCount - index;
    for (DWORD i = 0; i < count; ++i)
        OnDelElem(m_ppItems[index + i], index + i);
    std::memmove(m_ppItems + index, m_ppItems + index + count,
                 static_cast<size_t>(m_dwCount - index - count) * sizeof(void*));
    m_dwCount -= count;
    if (m_dwCount == 0) {
        std::free(m_ppItems);
        m_ppItems = nullptr;
        m_dwCapacity = 0;
        return;
    }
    const DWORD r = RoundUp(m_dwCount, m_dwStep);
    if (r < m_dwCapacity)
        Shrink(r);
}

LCPPtr& LCPPtr::AddElem(void* p)
{
    if (m_dwCount == 0xFFFFFFFFu)
        AfxThrowMemoryException();
    // Grow first, so that a failed growth leaves the count true.
    if (m_dwCount + 1 > m_dwCapacity)
        SetCapacity(m_dwCount + 1);
    m_ppItems[m_dwCount] = p;
    ++m_dwCount;
    OnAddElem(p, m_dwCount - 1);
    return *this;
}

DWORD LCPPtr::FindPtr(const void* p) const
{
    for (DWORD i = 0; i < m_dwCount; ++i)
        if (m_ppItems[i] == p)
            return i;
    return 0xFFFFFFFFu;
}

LCPPtr& LCPPtr::DelPtr(void* p)
{
    const DWORD i = FindPtr(p);
    if (i != 0xFFFFFFFFu)
        DelElem(i, 1);
    return *this;
}

void* LCPPtr::GetElem(DWORD index) const
{
    if (index >= m_dwCount)
        LCThrowBoundException();
    return m_ppItems[index];
}
