// What SCRAS::FillLoginCombo fills: the login combo box of the user interface stands behind it, so
// the rights model needs no widgets.
#pragma once

class SCRASLoginList {
public:
    virtual ~SCRASLoginList() = default;
    // Removes every item.
    virtual void ResetContent() = 0;
    // Adds one login (CP1251); the combo box sorts its items itself.
    virtual void AddString(const char* login) = 0;
};
