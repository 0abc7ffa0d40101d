// What the login, access-denied and change-password dialogs share: a modeless operator dialog that
// closes itself after a timeout setting of the rights database, counting the seconds down on its
// cancel button, centred on the screen each time it appears from hidden, and kept on top (not moved)
// when it is shown again while visible.
#pragma once

#include <string>

#include "foundation/LCWndTimer.h"
#include "rightsdlg/PCRightsDlgHost.h"
#include "rightsdlg/PCRightsSubscription.h"
#include "ui/PCCommonDlg.h"

class PCCountdownDlg : public PCCommonDlg {
public:
    // The timeout is the named setting of the rights database's properties, read now.
    PCCountdownDlg(UINT templateId, PCRightsDlgHost& host, const char* timeoutSetting);
    ~PCCountdownDlg() override;

    BOOL PositionWindow(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) override;
    void StartFadeIn() override;
    void StartFadeOut() override;
    BOOL DestroyWindow() override;

    UINT GetTimeout() const { return m_Timer.m_nPeriods; }
    // Seconds counted since the countdown last restarted.
    UINT GetElapsed() const { return m_Timer.m_nCounter; }
    bool IsCountdownRunning() const { return m_Timer.IsRunning(); }

    static constexpr UINT_PTR kCountdownTimer = 1;
    static constexpr UINT kSettingsChangedMsg = 0x406;

    CWndWidget m_btnCancel;

protected:
    // Binds the cancel button, then the base (which starts the first fade-in); derived dialogs bind
    // their own controls before calling it.
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The dialog is about to appear from hidden.
    virtual void OnShowing() {}
    // Subscribes rights list 5 with 0x406: its first call reads the timeout again.
    void SubscribeSettings();
    // Count 0, the timer running, the full timeout on the cancel button.
    void RestartCountdown();
    void ReadTimeout();

    PCRightsDlgHost& m_Host;
    LCWndTimer m_Timer;
    bool m_bFirstShow = false;

private:
    void ShowRemaining(UINT seconds);
    void OnCountdownTick();

    const char* m_pszTimeoutSetting;
    PCRightsSubscription m_SettingsSub;
};
