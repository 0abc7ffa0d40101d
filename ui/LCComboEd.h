// The edit part of LCComboBox.
#pragma once

#include "ui/LCEdit.h"

class LCComboEd : public LCEdit {
    DECLARE_DYNAMIC(LCComboEd)
public:
    LCComboEd() = default;
};
