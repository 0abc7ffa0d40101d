#include "rightsdlg/PCAccessDeniedDlg.h"

#include "rightsdlg/PCLoginDlg.h"
#include "rightsdlg/PCRightsDlgTemplates.h"

PCAccessDeniedDlg::PCAccessDeniedDlg(PCRightsDlgHost& host)
    : PCCountdownDlg(IDD_ACCESS_DENIED, host, "AccessDeniedDlgTimeout")
{
}

BOOL PCAccessDeniedDlg::DestroyWindow()
{
    m_stMessage.DestroyWindow();
    return PCCountdownDlg::DestroyWindow();
}

BOOL PCAccessDeniedDlg::OnInitDialog()
{
    PCApplyTemplateStyles(*this);
    SubclassDlgItem(IDC_RAS_PROMPT, &m_stMessage);
    m_stMessage.SetWindowText(m_strMessage.c_str());
    PCCountdownDlg::OnInitDialog();
    SubscribeSettings();
    return TRUE;
}

void PCAccessDeniedDlg::SetMessage(const char* text)
{
    m_strMessage = text ? text : "";
    if (m_stMessage.GetSafeHwnd())
        m_stMessage.SetWindowText(m_strMessage.c_str());
}

void PCAccessDeniedDlg::OnShowing()
{
    // The login dialog and this one never show together.
    if (PCLoginDlg* login = m_Host.GetLoginDlg(); login && login->GetSafeHwnd())
        login->StartFadeOut();
}

void PCAccessDeniedDlg::OnOK()
{
    const std::string login = m_strLogin;
    if (PCLoginDlg* dlg = m_Host.ShowLoginDlg())
        dlg->SetLogin(login.c_str());
    StartFadeOut();
}
