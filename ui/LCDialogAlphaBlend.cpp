/*
 * Fades a layered dialog by stepping its alpha on a window timer. OnInitDialog starts at the
 * minimum alpha and begins the fade-in; OK and Cancel start a fade-out instead of closing, and
 * OnFadeOutDone then hides, destroys or ends the dialog. m_dwState tells which fade runs, m_nTimer
 * holds the running timer and m_nAlpha the level reached, so a reversed fade carries on from
 * there. If layering fails, the dialog stays opaque and the fades finish at once.
 */
#include "ui/LCDialogAlphaBlend.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

IMPLEMENT_DYNAMIC(LCDialogAlphaBlend, LCDialog)

void LCDialogAlphaBlendData::CopyBlend(const LCDialogAlphaBlendData& src)
{
    m_nMinAlpha = src.m_nMinAlpha;
    m_nMaxAlpha = src.m_nMaxAlpha;
    m_nStep = src.m_nStep;
    m_nPeriod = src.m_nPeriod;
    m_nFadeInTimer = src.m_nFadeInTimer;
    m_nFadeOutTimer = src.m_nFadeOutTimer;
    m_crKey = src.m_crKey;
    m_crBack = src.m_crBack;
    m_dwLayeredFlags = src.m_dwLayeredFlags;
    m_dwOptions = src.m_dwOptions;
}

LCDialogAlphaBlend::LCDialogAlphaBlend(UINT templateId) : LCDialog(templateId, nullptr) {}

BOOL LCDialogAlphaBlend::Create(UINT templateId, CWndWidget* parent)
{
    m_dwState |= LCDAB_MODELESS;
    return LCDialog::Create(templateId, parent);
}

BOOL LCDialogAlphaBlend::OnInitDialog()
{
    LCDialog::OnInitDialog();
    m_nAlpha = m_nMinAlpha;
    // The style goes on first, because SetLayeredWindowAttributes fails on a window that is not
    // layered.
    ModifyStyleEx(0, WS_EX_LAYERED);
    if (SetLayeredWindowAttributes(m_crKey, static_cast<BYTE>(m_nAlpha), m_dwLayeredFlags))
        StartFadeIn();
    else
        ModifyStyleEx(WS_EX_LAYERED, 0);  // shown opaque, without fading
    ApplyBackground();
    return TRUE;
}

void LCDialogAlphaBlend::ApplyBackground()
{
    if (!(m_dwOptions & LCDAB_OPT_BACKBRUSH) || !GetWidget())
        return;
    const QColor back(GetRValue(m_crBack), GetGValue(m_crBack), GetBValue(m_crBack));
    // The search includes nested children but runs once, at initialisation, so controls added
    // later keep their colours. Classes derived from the two edit types are skipped as well.
    for (QWidget* child : GetWidget()->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(child) || qobject_cast<QPlainTextEdit*>(child))
            continue;
        QPalette pal = child->palette();
        pal.setColor(QPalette::Window, back);
        pal.setColor(QPalette::Button, back);
        child->setPalette(pal);
        child->setAutoFillBackground(true);
    }
}

bool LCDialogAlphaBlend::OnCtlColor(int ctlType, COLORREF* back) const
{
    if (ctlType == CTLCOLOR_EDIT || !(m_dwOptions & LCDAB_OPT_BACKBRUSH))
        return false;
    if (back)
        *back = m_crBack;
    return true;
}

BOOL LCDialogAlphaBlend::PositionWindow(HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return SetWindowPos(insertAfter, x, y, cx, cy, flags);
}

void LCDialogAlphaBlend::StopTimer()
{
    if (m_nTimer && m_hWnd)
        KillTimer(m_hWnd, m_nTimer);
    m_nTimer = 0;
}

void LCDialogAlphaBlend::StartFadeIn()
{
    if ((m_dwState & (LCDAB_FADINGIN | LCDAB_SHOWN)) || (m_nTimer && m_nTimer == m_nFadeInTimer))
        return;
    if (!m_hWnd)
        return;
    if (!IsLayered()) {
        // Without layering the dialog shows at once.
        m_dwState = (m_dwState & ~(LCDAB_FADINGIN | LCDAB_FADINGOUT)) | LCDAB_SHOWN;
        if (m_dwState & LCDAB_HIDEONFADEOUT)
            PositionWindow(nullptr, 0, 0, 0, 0,
                           SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        return;
    }
    // Both fades share m_nTimer, so a running fade-out timer has to be killed before its id is
    // overwritten.
    StopTimer();
    m_nTimer = SetTimer(m_hWnd, m_nFadeInTimer, m_nPeriod, nullptr);
    m_dwState = (m_dwState & ~LCDAB_FADINGOUT) | LCDAB_FADINGIN;
    if (m_dwState & LCDAB_HIDEONFADEOUT)
        PositionWindow(nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void LCDialogAlphaBlend::StartFadeOut()
{
    // A layered dialog already at minimum alpha has nothing to fade. An unlayered one keeps
    // m_nAlpha at the minimum, so without the IsLayered test OK and Cancel would not close it.
    if (!(m_dwState & (LCDAB_FADINGIN | LCDAB_SHOWN)) && m_nAlpha <= m_nMinAlpha && IsLayered())
        return;
    if (m_nTimer && m_nTimer == m_nFadeOutTimer)
        return;
    if (!m_hWnd)
        return;
    if (!IsLayered()) {
        // Nothing to fade: the fade-out ends at once, so OK and Cancel still close.
        StopTimer();
        m_dwState &= ~(LCDAB_FADINGIN | LCDAB_SHOWN | LCDAB_FADINGOUT);
        OnFadeOutDone();
        return;
    }
    StopTimer();
    m_nTimer = SetTimer(m_hWnd, m_nFadeOutTimer, m_nPeriod, nullptr);
    m_dwState = (m_dwState & ~(LCDAB_FADINGIN | LCDAB_SHOWN)) | LCDAB_FADINGOUT;
}

void LCDialogAlphaBlend::OnFadeOutDone()
{
    // Hiding takes precedence over destroying, so a modeless dialog with both flags survives and
    // can fade in again.
    if (m_dwState & LCDAB_HIDEONFADEOUT)
        ShowWindow(SW_HIDE);
    else if (m_dwState & LCDAB_MODELESS)
        DestroyWindow();
    else
        EndDialog(0);
}

void LCDialogAlphaBlend::OnTimer(UINT_PTR id)
{
    // A WM_TIMER can still be queued after its timer is killed; the state flag makes such a late
    // tick of a reversed fade do nothing.
    if (m_nTimer && id == m_nFadeInTimer && (m_dwState & LCDAB_FADINGIN)) {
        m_nAlpha += m_nStep;
        // Clamped before the BYTE cast, which would wrap: from 1 in steps of 10 the 26th tick
        // gives 261, which would become 5 instead of stopping at 255.
        if (m_nAlpha > m_nMaxAlpha)
            m_nAlpha = m_nMaxAlpha;
        const BOOL ok = SetLayeredWindowAttributes(m_crKey, static_cast<BYTE>(m_nAlpha), m_dwLayeredFlags);
        if (!ok || m_nAlpha >= m_nMaxAlpha) {
            m_dwState = (m_dwState & ~LCDAB_FADINGIN) | LCDAB_SHOWN;
            StopTimer();
        }
    } else if (m_nTimer && id == m_nFadeOutTimer && (m_dwState & LCDAB_FADINGOUT)) {
        m_nAlpha -= m_nStep;
        if (m_nAlpha < m_nMinAlpha)
            m_nAlpha = m_nMinAlpha;
        const BOOL ok = SetLayeredWindowAttributes(m_crKey, static_cast<BYTE>(m_nAlpha), m_dwLayeredFlags);
        if (!ok || m_nAlpha <= m_nMinAlpha) {
            // State and timer are cleared before OnFadeOutDone, since that call may destroy the
            // window.
            m_dwState &= ~LCDAB_FADINGOUT;
            StopTimer();
            OnFadeOutDone();
        }
    }
}

void LCDialogAlphaBlend::OnOK() { StartFadeOut(); }
void LCDialogAlphaBlend::OnCancel() { StartFadeOut(); }

LRESULT LCDialogAlphaBlend::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        // Kept locally because the tick may end in OnFadeOutDone; the base must not get a message
        // for a window that is gone.
        const HWND h = m_hWnd;
        OnTimer(wParam);
        if (!IsWindow(h))
            return 0;  // the fade-out destroyed the window
    }
    return LCDialog::WindowProc(message, wParam, lParam);
}
