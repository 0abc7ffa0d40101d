/*
 * Adds proportional layout, size limits and a close check to CDialogEx. WindowProc offers messages
 * to the layout first, and what it does not take goes to the dialog base.
 */
#include "ui/LCDialog.h"

#include <QWidget>

IMPLEMENT_DYNAMIC(LCDialog, CDialogEx)

LCDialog::LCDialog(UINT templateId, CWndWidget* parent) : CDialogEx(templateId, parent) {}

BOOL LCDialog::OnInitDialog()
{
    const BOOL result = CDialogEx::OnInitDialog();
    // The layout is set up after the base call, when the dialog's controls exist.
    InitLayout();
    return result;
}

void LCDialog::InitLayout()
{
    CalcSizeLimits();
    // The window manager resizes on its own: give it the limits as well.
    if (QWidget* w = GetWidget()) {
        w->setMinimumSize(m_nMinCX > 0 ? m_nMinCX : 0, m_nMinCY > 0 ? m_nMinCY : 0);
        // A negative maximum means no limit in that direction.
        w->setMaximumSize(m_nMaxCX >= 0 ? m_nMaxCX : QWIDGETSIZE_MAX, m_nMaxCY >= 0 ? m_nMaxCY : QWIDGETSIZE_MAX);
    }
}

BOOL LCDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD id = LOWORD(wParam);
    // CanClose gets 1 for OK and 0 for Cancel; a refusal keeps the dialog open.
    if (HIWORD(wParam) == 0 && (id == IDOK || id == IDCANCEL) && !CanClose(id == IDOK ? 1 : 0))
        return TRUE;  // swallowed
    return CDialogEx::OnCommand(wParam, lParam);
}

BOOL LCDialog::PreTranslateMessage(MSG* msg)
{
    if (m_ToolTip.GetSafeHwnd())
        m_ToolTip.RelayEvent(msg);
    return CDialogEx::PreTranslateMessage(msg);
}

LRESULT LCDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        // The layout is told before the base class handles the destruction.
        OnWndDestroy();
        return CDialogEx::WindowProc(message, wParam, lParam);
    }
    if (message == WM_ACTIVATE) {
        // Focus marks are hidden on deactivation.
        if (LOWORD(wParam) == WA_INACTIVE && m_hWnd)
            ::SendMessage(m_hWnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
        return 0;
    }
    LRESULT result = 0;
    if (OnLayoutMessage(message, wParam, lParam, result))
        return result;
    return CDialogEx::WindowProc(message, wParam, lParam);
}
