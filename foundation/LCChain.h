// Circular doubly linked list of units with a cached cursor; the chain does not own its units.
#pragma once

#include "platform/WinTypes.h"

class LCChain;

// Base of an object that can sit in one chain at a time.
class LCChainUnit {
public:
    LCChainUnit() = default;
    virtual ~LCChainUnit() = default;
    LCChainUnit(const LCChainUnit&) = delete;
    LCChainUnit& operator=(const LCChainUnit&) = delete;

    LCChainUnit* GetPrev() const { return m_pPrev; }
    LCChainUnit* GetNext() const { return m_pNext; }
    // Both links are set while the unit is in a chain.
    bool IsLinked() const { return m_pPrev != nullptr && m_pNext != nullptr; }
    LCChain* GetChain() const { return m_pChain; }

private:
    friend class LCChain;
    LCChainUnit* m_pPrev = nullptr;
    LCChainUnit* m_pNext = nullptr;
    LCChain* m_pChain = nullptr;  // the chain the unit is linked into
};

class LCChain {
public:
    LCChain() = default;
    virtual ~LCChain() = default;
    LCChain(const LCChain&) = delete;
    LCChain& operator=(const LCChain&) = delete;

    // The unit at the index, walked to from the nearest of first, cursor and last; it becomes the
    // cursor. An index not below the count throws LCBoundException.
    LCChainUnit* GetUnit(DWORD index);
    // Links the unit in before the unit at the index; an index not below the count appends. A unit
    // that is already in a chain is refused (false).
    bool InsUnit(DWORD index, LCChainUnit* unit);
    // Unlinks the unit; a unit that is not in this chain is left alone (false).
    bool DelUnit(LCChainUnit* unit);
    // Index of the unit, or 0xFFFFFFFF.
    DWORD FindUnit(LCChainUnit* unit);

    DWORD GetCount() const { return m_dwCount; }
    LCChainUnit* GetFirst() const { return m_pFirst; }
    LCChainUnit* GetLast() const { return m_pLast; }
    LCChainUnit* GetCursor() const { return m_pCursor; }
    DWORD GetCursorIndex() const { return m_dwCursor; }

private:
    DWORD m_dwCount = 0;
    DWORD m_dwCursor = 0;
    LCChainUnit* m_pFirst = nullptr;
    LCChainUnit* m_pCursor = nullptr;
    LCChainUnit* m_pLast = nullptr;
};
