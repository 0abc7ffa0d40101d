// An ordered list of pens that stand for the states of one kind of segment: a pen's position in its
// group is the state it shows. The group does not own its pens.
#pragma once

#include "foundation/LCCollectCSE.h"
#include "ui/LCGDIPen.h"

class LCPenGroup : public LCAPtr {
public:
    explicit LCPenGroup(const char* name) : m_pszName(name) {}

    // The pen at a position; a position beyond the pens throws LCBoundException.
    LCGDIPen* GetPen(DWORD position) const { return static_cast<LCGDIPen*>(GetAt(position)); }
    const char* GetName() const { return m_pszName; }

    const char* m_pszName;  // a constant text
};
