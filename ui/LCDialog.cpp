#include "ui/LCDialog.h"

#include <QWidget>

IMPLEMENT_DYNAMIC(LCDialog, CDialogEx)

LCDialog::LCDialog(UINT templateId, CWndWidget* parent) : CDialogEx(templateId, parent) {}

BOOL LCDialog::OnInitDialog()
{
    const BOOL result = CDialogEx::OnInitDialog();
    InitLayout();
    return result;
}

void LCDialog::InitLayout()
{
    CalcSizeLimits();
    // The window manager resizes on its own: give it the limits as well.
    if (QWidget* w = GetWidget()) {
        w->setMinimumSize(m_nMinCX > 0 ? m_nMinCX : 0, m_nMinCY > 0 ? m_nMinCY : 0);
        w->setMaximumSize(m_nMaxCX >= 0 ? m_nMaxCX : QWIDGETSIZE_MAX, m_nMaxCY >= 0 ? m_nMaxCY : QWIDGETSIZE_MAX);
    }
}

BOOL LCDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const WORD id = LOWORD(wParam);
    if (HIWORD(wParam) == 0 && (id == IDOK || id == IDCANCEL) && !CanClose(id == IDOK ? 1 : 0))
        return TRUE;  // swallowed
    return CDialogEx::OnCommand(wParam, lParam);
}

LRESULT LCDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        OnWndDestroy();
        return CDialogEx::WindowProc(message, wParam, lParam);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE && m_hWnd)
            ::SendMessage(m_hWnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
        return 0;
    case WM_TIMER:
        OnWndTimer(wParam);
        return CDialogEx::WindowProc(message, wParam, lParam);
    case WM_WINDOWPOSCHANGING:
        OnWndPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGED:
        OnWndPosChangedMsg(reinterpret_cast<const WINDOWPOS*>(lParam));
        return 0;
    case WM_SIZE:
        OnWndSize(static_cast<UINT>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),
                  HIWORD(static_cast<uintptr_t>(lParam)));
        return 0;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr && hdr->code == TTN_NEEDTEXTA) {
            LRESULT result = 0;
            OnWndNeedText(reinterpret_cast<NMTTDISPINFOA*>(hdr), &result);
            return result;
        }
        return CDialogEx::WindowProc(message, wParam, lParam);
    }
    default:
        return CDialogEx::WindowProc(message, wParam, lParam);
    }
}
