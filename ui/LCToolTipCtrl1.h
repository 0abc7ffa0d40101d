// The library's plain tooltip control: tools by rectangle with a text; width, display times and
// activation set by its messages.
#pragma once

#include "ui/CToolTipCtrl.h"

class LCToolTipCtrl1 : public CToolTipCtrl {
    DECLARE_DYNAMIC(LCToolTipCtrl1)
public:
    LCToolTipCtrl1() = default;
};
