/*
 * Shows a refusal text in a window that stretches to fit it, and can lead the operator back to the
 * login dialog. The text may be set before or after the window exists: it is kept as a string and
 * applied during initialisation or at once. The countdown and the fading come from the base class.
 */
#include "rightsdlg/PCAccessDeniedDlg.h"

#include <QLabel>
#include <algorithm>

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
    // The template's heights are taken before any text is set, because FitMessage measures growth
    // from them.
    if (QWidget* message = m_stMessage.GetWidget()) {
        m_nMessageHeight = message->height();
        m_nDialogHeight = GetWidget()->height();
    }
    m_stMessage.SetWindowText(m_strMessage.c_str());
    FitMessage();
    // The base starts the first fade-in, so the message is bound and fitted before this call.
    PCCountdownDlg::OnInitDialog();
    SubscribeSettings();
    return TRUE;
}

void PCAccessDeniedDlg::SetMessage(const char* text)
{
    m_strMessage = text ? text : "";
    if (m_stMessage.GetSafeHwnd()) {
        m_stMessage.SetWindowText(m_strMessage.c_str());
        FitMessage();
    }
}

void PCAccessDeniedDlg::FitMessage()
{
    auto* message = qobject_cast<QLabel*>(m_stMessage.GetWidget());
    QWidget* dlg = GetWidget();
    if (!message || !dlg || m_nMessageHeight < 0)
        return;
    // With a template height of 40 and text needing 65, grow is 25 and the buttons move down 25. A
    // later text needing 50 gives grow 10 and dy 50 - 65 = -15, so they move back up. Text that
    // needs less than 40 gives grow 0.
    const int grow = std::max(0, message->heightForWidth(message->width()) - m_nMessageHeight);
    const int dy = m_nMessageHeight + grow - message->height();
    if (dy == 0)
        return;
    message->resize(message->width(), m_nMessageHeight + grow);
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)})
        if (CWndWidget* button = GetDlgItem(id); button && button->GetWidget())
            button->GetWidget()->move(button->GetWidget()->x(), button->GetWidget()->y() + dy);
    dlg->resize(dlg->width(), m_nDialogHeight + grow);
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
    // SetLogin comes after the show, since a login dialog appearing from hidden first fills in the
    // current user's login.
    if (PCLoginDlg* dlg = m_Host.ShowLoginDlg())
        dlg->SetLogin(login.c_str());
    StartFadeOut();
}
