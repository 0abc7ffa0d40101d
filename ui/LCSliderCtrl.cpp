/*
 * Lets callers work in values while the base slider keeps positions, with the same sign change
 * applied on reading and writing. EnableValueTip redirects the tip's text requests to the slider,
 * where WindowProc answers them with the current value. DisableValueTip gives them back to the
 * window saved in m_hSavedNotify, which also marks that a takeover is in force.
 */
#include "ui/LCSliderCtrl.h"

#include <string>

#include "platform/Format.h"

IMPLEMENT_DYNAMIC(LCSliderCtrl, CSliderCtrl)

int LCSliderCtrl::GetValue() const
{
    const int pos = GetPos();
    return m_bInverted ? -pos : pos;
}

void LCSliderCtrl::SetValue(int value) { SetPos(m_bInverted ? -value : value); }

void LCSliderCtrl::EnableValueTip()
{
    CToolTipCtrl* tip = GetToolTips();
    if (!tip)
        return;
    TOOLINFOA ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = GetParentHwnd();
    ti.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    if (!tip->GetToolInfo(&ti))
        return;
    // A second call keeps the window saved by the first, not the slider itself.
    if (ti.hwnd != m_hWnd)
        m_hSavedNotify = ti.hwnd;
    ti.hwnd = m_hWnd;
    ti.lpszText = LPSTR_TEXTCALLBACKA;
    tip->SetToolInfo(&ti);
}

void LCSliderCtrl::DisableValueTip()
{
    CToolTipCtrl* tip = GetToolTips();
    if (!m_hSavedNotify)
        return;
    if (tip) {
        TOOLINFOA ti{};
        ti.cbSize = sizeof(ti);
        // The lookup uses the slider's own window, since EnableValueTip moved the tool there from
        // the parent.
        ti.hwnd = m_hWnd;
        ti.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
        if (tip->GetToolInfo(&ti)) {
            ti.hwnd = m_hSavedNotify;
            ti.lpszText = LPSTR_TEXTCALLBACKA;
            tip->SetToolInfo(&ti);
        }
    }
    m_hSavedNotify = nullptr;
}

LRESULT LCSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && lParam) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == TTN_NEEDTEXTA) {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            if (info->uFlags & TTF_IDISHWND) {
                const std::string text = StrFormat("%i", GetValue());
                // Text too long for the buffer is cut, leaving one byte for the terminator, which
                // std::string::copy does not write.
                const size_t n = text.size() < sizeof(info->szText) - 1 ? text.size() : sizeof(info->szText) - 1;
                text.copy(info->szText, n);
                info->szText[n] = '\0';
                info->lpszText = info->szText;
                return TRUE;
            }
        }
    }
    return CSliderCtrl::WindowProc(message, wParam, lParam);
}
