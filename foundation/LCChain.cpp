/*
 * Links units into a ring where the last unit's next is the first and the first's previous is the
 * last. Lookups by index leave a cursor behind, so stepping to a neighbouring index costs one
 * link. Inserting and deleting must keep the count, the end pointers and the cursor with its index
 * in agreement.
 */
#include "foundation/LCChain.h"

#include "foundation/LCExceptions.h"

LCChainUnit* LCChain::GetUnit(DWORD index)
{
    if (index >= m_dwCount)
        LCThrowBoundException();
    const DWORD toCursor = index > m_dwCursor ? index - m_dwCursor : m_dwCursor - index;
    const DWORD toLast = m_dwCount - 1 - index;
    LCChainUnit* u;
    // Takes the shortest walk. With 10 units, the cursor at 6 and index 4, the distances are 4, 2
    // and 5, so it goes two back from the cursor.
    if (index <= toCursor && index <= toLast) {
        u = m_pFirst;
        for (DWORD i = 0; i < index; ++i)
            u = u->m_pNext;
    } else if (toCursor < toLast) {
        u = m_pCursor;
        if (index > m_dwCursor)
            for (DWORD i = 0; i < toCursor; ++i)
                u = u->m_pNext;
        else
            for (DWORD i = 0; i < toCursor; ++i)
                u = u->m_pPrev;
    } else {
        u = m_pLast;
        for (DWORD i = 0; i < toLast; ++i)
            u = u->m_pPrev;
    }
    m_pCursor = u;
    m_dwCursor = index;
    return u;
}

bool LCChain::InsUnit(DWORD index, LCChainUnit* unit)
{
    if (!unit || unit->m_pPrev || unit->m_pNext || m_dwCount == 0xFFFFFFFFu)
        return false;
    if (index >= m_dwCount) {
        if (m_dwCount == 0) {
            // A lone unit points at itself, so both links are non-null and it counts as linked.
            unit->m_pPrev = unit->m_pNext = unit;
            m_pFirst = m_pLast = m_pCursor = unit;
            m_dwCursor = 0;
        } else {
            unit->m_pPrev = m_pLast;
            unit->m_pNext = m_pFirst;
            m_pLast->m_pNext = unit;
            m_pFirst->m_pPrev = unit;
            m_pLast = unit;
        }
    } else {
        LCChainUnit* at = GetUnit(index);
        unit->m_pPrev = at->m_pPrev;
        unit->m_pNext = at;
        at->m_pPrev->m_pNext = unit;
        at->m_pPrev = unit;
        // GetUnit left the cursor on the unit at this index, which the new unit pushes one place
        // up.
        ++m_dwCursor;
        if (index == 0)
            m_pFirst = unit;
    }
    unit->m_pChain = this;
    ++m_dwCount;
    return true;
}

bool LCChain::DelUnit(LCChainUnit* unit)
{
    if (!unit || !unit->m_pPrev || !unit->m_pNext || unit->m_pChain != this)
        return false;
    if (m_dwCount == 1) {
        m_dwCount = 0;
        m_dwCursor = 0;
        m_pFirst = m_pCursor = m_pLast = nullptr;
    } else {
        if (unit == m_pLast)
            m_pLast = unit->m_pPrev;
        if (unit == m_pFirst)
            m_pFirst = unit->m_pNext;
        unit->m_pPrev->m_pNext = unit->m_pNext;
        unit->m_pNext->m_pPrev = unit->m_pPrev;
        // The cursor may sit on the removed unit or behind it, so it restarts at the first.
        m_pCursor = m_pFirst;
        m_dwCursor = 0;
        --m_dwCount;
    }
    unit->m_pPrev = unit->m_pNext = nullptr;
    unit->m_pChain = nullptr;
    return true;
}

DWORD LCChain::FindUnit(LCChainUnit* unit)
{
    for (DWORD i = 0; i < m_dwCount; ++i)
        if (GetUnit(i) == unit)
            return i;
    return 0xFFFFFFFFu;
}
