/*
 * Asks the operator whether another station may take control, and passes the answer to the
 * handover object. Ask stores the station and creates the window, OnInitDialog starts the
 * countdown, and WindowProc redraws the text on each tick. A button or the end of the countdown
 * leads to OnOK or OnCancel, which close the window before they call the handover.
 */
#include "workstation/PCTryMasterDlg.h"

#include "platform/Format.h"
#include "workstation/PCHandoverDlgTemplates.h"
#include "workstation/network/SCHandover.h"

PCTryMasterDlg::PCTryMasterDlg(SCHandover& handover) : CDialogEx(IDD_TRY_MASTER), m_Handover(handover) {}

PCTryMasterDlg::~PCTryMasterDlg()
{
    // Closed here, while the timer and the text control that DestroyWindow uses still exist.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL PCTryMasterDlg::Ask(const SCNetIdentity& station, CWndWidget* parent)
{
    if (GetSafeHwnd())
        DestroyWindow();
    // Set before Create, because OnInitDialog runs inside it and already shows the station's name.
    m_Station = station;
    PCRegisterHandoverDlgTemplates();
    if (!Create(IDD_TRY_MASTER, parent))
        return FALSE;
    // Appears without taking the activation from the window the operator is working in.
    ShowWindow(SW_SHOWNOACTIVATE);
    return TRUE;
}

BOOL PCTryMasterDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SubclassDlgItem(IDC_TRY_MASTER_TEXT, &m_stText);
    PCPlaceOverParent(*this);
    m_Timer.Stop();
    m_Timer.Configure(this, kCountdownTimer, 1000, kCountdownSeconds);
    m_Timer.Start();
    ShowText();
    return TRUE;
}

void PCTryMasterDlg::ShowText()
{
    m_stText.SetWindowText(StrFormat("Поступил запрос от станции %s\nна получение прав управления.\n"
                                     "До принятия решения осталось %u сек.",
                                     m_Station.m_strName.c_str(), GetRemaining())
                               .c_str());
}

LRESULT PCTryMasterDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kCountdownTimer) {
        // Tick returns false while time remains; true ends the countdown.
        if (!m_Timer.Tick(kCountdownTimer)) {
            ShowText();
            return 0;
        }
        // Nobody answered in time: control is given.
        m_Timer.Stop();
        OnOK();
        return 0;
    }
    return CDialogEx::WindowProc(message, wParam, lParam);
}

void PCTryMasterDlg::OnOK()
{
    // A copy, so the argument stays intact even if m_Station is assigned again during the call.
    const SCNetIdentity station = m_Station;
    DestroyWindow();
    m_Handover.SendSetMaster(station);
}

void PCTryMasterDlg::OnCancel()
{
    const std::string station = m_Station.m_strName;
    DestroyWindow();
    m_Handover.Refuse(station);
    m_Handover.SendDenyMaster(station);
}

BOOL PCTryMasterDlg::DestroyWindow()
{
    // Stopped while the window it was configured with still exists.
    m_Timer.Stop();
    m_stText.DestroyWindow();
    return CDialogEx::DestroyWindow();
}
