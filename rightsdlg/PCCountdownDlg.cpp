/*
 * Runs a one-second countdown that fades the dialog out when it expires, and restarts it whenever
 * the window is positioned or shown again. The number of seconds comes from a named setting and is
 * read again when the settings change. A show from hidden goes through OnShowing and centring; a
 * show while visible or fading only renews the display and the count.
 */
#include "rightsdlg/PCCountdownDlg.h"

#include <cstdio>

#include "platform/MessageBox.h"
#include "platform/SystemMetrics.h"
#include "rights/SCRAS.h"

PCCountdownDlg::PCCountdownDlg(UINT templateId, PCRightsDlgHost& host, const char* timeoutSetting)
    : PCCommonDlg(templateId, 3), m_Host(host), m_pszTimeoutSetting(timeoutSetting)
{
    // One period is 1000 ms, so periods are seconds; ReadTimeout then replaces the 0 with the
    // setting.
    m_Timer.Configure(this, kCountdownTimer, 1000, 0);
    ReadTimeout();
}

PCCountdownDlg::~PCCountdownDlg()
{
    m_Timer.Stop();
    m_SettingsSub.Unsubscribe();
}

void PCCountdownDlg::ReadTimeout()
{
    m_Timer.m_nPeriods = m_Host.GetRAS().m_PropertiesRec.m_Settings.GetValueAsU32(m_pszTimeoutSetting);
}

BOOL PCCountdownDlg::OnInitDialog()
{
    SubclassDlgItem(IDCANCEL, &m_btnCancel);
    return PCCommonDlg::OnInitDialog();
}

void PCCountdownDlg::SubscribeSettings()
{
    m_SettingsSub.Subscribe(m_Host.GetRAS().m_Observers[SCRAS_LIST_SETTINGS_CHANGED], GetSafeHwnd(),
                            kSettingsChangedMsg);
}

BOOL PCCountdownDlg::DestroyWindow()
{
    m_Timer.Stop();
    m_SettingsSub.Unsubscribe();
    m_btnCancel.DestroyWindow();
    return PCCommonDlg::DestroyWindow();
}

void PCCountdownDlg::ShowRemaining(UINT seconds)
{
    char text[32];
    std::snprintf(text, sizeof(text), "Отмена (%u)", seconds);
    if (m_btnCancel.GetSafeHwnd())
        m_btnCancel.SetWindowText(text);
}

void PCCountdownDlg::RestartCountdown()
{
    m_Timer.Start();
    ShowRemaining(GetTimeout());
}

BOOL PCCountdownDlg::PositionWindow(HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // A 400-pixel-wide window on a 1920-pixel screen gets x = (1920 - 400) / 2 = 760. SWP_NOMOVE
    // is cleared, or the computed position would be ignored.
    if (m_bFirstShow) {
        RECT r;
        GetWindowRect(&r);
        x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
        flags &= ~SWP_NOMOVE;
    }
    const BOOL ok = SetWindowPos(insertAfter, x, y, cx, cy, flags);
    RestartCountdown();
    return ok;
}

void PCCountdownDlg::StartFadeIn()
{
    ModifyStyleEx(WS_EX_TRANSPARENT, 0);
    if (IsWindowVisible() || (m_dwState & (LCDAB_FADINGIN | LCDAB_FADINGOUT))) {
        PositionWindow(nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else {
        OnShowing();
        // Set only around the base call, so that positioning done during it centres the window.
        m_bFirstShow = true;
    }
    PCCommonDlg::StartFadeIn();
    if (m_bFirstShow) {
        Invalidate(TRUE);
        m_bFirstShow = false;
    }
    FadeOutChildDialogs();
}

void PCCountdownDlg::StartFadeOut()
{
    m_Timer.Stop();
    PCCommonDlg::StartFadeOut();
}

void PCCountdownDlg::OnCountdownTick()
{
    // The count ends when it reaches the timeout, so a timeout of 0 ends on the first tick.
    if (m_Timer.Tick(kCountdownTimer)) {
        m_Timer.Stop();
        ShowRemaining(0);
        StartFadeOut();
        return;
    }
    // With a timeout of 10 and 3 seconds counted, the button shows 7.
    ShowRemaining(GetTimeout() - GetElapsed());
}

LRESULT PCCountdownDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kCountdownTimer && m_Timer.IsRunning()) {
        // The handle is copied because the tick may start a fade-out that ends in the window's
        // destruction; the message then goes no further.
        const HWND h = m_hWnd;
        OnCountdownTick();
        if (!IsWindow(h))
            return 0;
    } else if (message == kSettingsChangedMsg) {
        if (!(wParam & 0x2))
            ReadTimeout();
        return 0;
    }
    return PCCommonDlg::WindowProc(message, wParam, lParam);
}
