// The handover question: another station asks for control; the operator gives it or refuses within
// 30 seconds, after which control is given. Modeless, so that nothing waits on the operator.
#pragma once

#include "foundation/LCWndTimer.h"
#include "ui/CDialogEx.h"
#include "workstation/network/SCNetIdentity.h"

class SCHandover;

class PCTryMasterDlg : public CDialogEx {
public:
    static constexpr UINT_PTR kCountdownTimer = 1;
    static constexpr UINT kCountdownSeconds = 30;

    explicit PCTryMasterDlg(SCHandover& handover);
    ~PCTryMasterDlg() override;

    // Shows the question for the station over the parent window, the countdown started afresh (a
    // question already shown is replaced).
    BOOL Ask(const SCNetIdentity& station, CWndWidget* parent);
    BOOL DestroyWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Seconds left before control is given.
    UINT GetRemaining() const { return kCountdownSeconds - m_Timer.m_nCounter; }

    SCNetIdentity m_Station;
    LCWndTimer m_Timer;
    CWndWidget m_stText;

protected:
    BOOL OnInitDialog() override;
    // "Отдать управление".
    void OnOK() override;
    // "Отказать": remembered for the refusal hold time and announced.
    void OnCancel() override;

private:
    void ShowText();

    SCHandover& m_Handover;
};
