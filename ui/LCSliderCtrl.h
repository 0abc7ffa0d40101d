// The library's slider: an inverted slider shows and returns its negated position, and its value tip
// can be taken over from the parent so that the tip shows that value.
#pragma once

#include "ui/CSliderCtrl.h"

class LCSliderCtrl : public CSliderCtrl {
    DECLARE_DYNAMIC(LCSliderCtrl)
public:
    LCSliderCtrl() = default;

    // The position, negated when inverted.
    int GetValue() const;
    // Sets the position of a value (negated when inverted).
    void SetValue(int value);
    // The tip's texts come from the slider (its value) rather than from the parent.
    void EnableValueTip();
    // The tip's text requests go back to the window that had them.
    void DisableValueTip();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool m_bInverted = false;
    HWND m_hSavedNotify = nullptr;
};
