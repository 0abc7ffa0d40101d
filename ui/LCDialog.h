// The dialog base of the operator dialogs: a dialog with the proportional layout of LCWndEx. Derived
// dialogs register their anchored controls in InitLayout before calling the base.
#pragma once

#include "ui/CDialogEx.h"
#include "ui/LCWndEx.h"

class LCDialog : public CDialogEx, public LCWndEx {
    DECLARE_DYNAMIC(LCDialog)
public:
    explicit LCDialog(UINT templateId = 0, CWndWidget* parent = nullptr);

    CWndWidget* GetWnd() const override { return const_cast<LCDialog*>(this); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Relays the message to the layout's tooltip when it exists.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Computes the size limits from the registered controls.
    virtual void InitLayout();
};
