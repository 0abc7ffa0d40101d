// The drop-down list part of LCComboBox: it never opens taller than it was when attached, and in a
// combo box its height is a whole number of items.
#pragma once

#include "ui/LCListBox.h"

class LCComboLB : public LCListBox {
    DECLARE_DYNAMIC(LCComboLB)
public:
    explicit LCComboLB(bool fitToItems = false) : m_bFitToItems(fitToItems) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_nMaxHeight = 0;
    bool m_bFitToItems;
    bool m_bAdjusting = false;

protected:
    void OnBound() override;

private:
    void FitHeight(WINDOWPOS* wp);
};
