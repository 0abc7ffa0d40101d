// The library's edit: files dropped on it are passed on to its parent.
#pragma once

#include "ui/CEdit.h"

class LCEdit : public CEdit {
    DECLARE_DYNAMIC(LCEdit)
public:
    LCEdit() = default;

    // WM_DROPFILES: the parent gets it with the drop handle and this control, then the default.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
