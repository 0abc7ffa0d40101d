// Tooltip window of a host window: it asks its parent for texts (TTN_NEEDTEXTA) and guards against
// asking again from inside that request.
#pragma once

#include "ui/CToolTipCtrl.h"

class LCToolTipCtrl : public CToolTipCtrl {
public:
    LCToolTipCtrl() = default;

    // The reflected text request: asks the parent with the same header; true when it answered.
    bool OnNeedText(NMTTDISPINFOA* info, LRESULT* result);

    bool m_bInside = false;
};
