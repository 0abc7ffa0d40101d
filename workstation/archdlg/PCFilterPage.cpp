/*
 * Embeds a template dialog in the filter window and turns Enter and Escape on it into button
 * clicks sent to that window, whose own command handling then decides what happens.
 */
#include "workstation/archdlg/PCFilterPage.h"

#include <QWidget>

#include "workstation/archdlg/PCArchTemplates.h"

IMPLEMENT_DYNAMIC(PCFilterPage, CDialogEx)

BOOL PCFilterPage::CreatePage(CDialogEx* filter)
{
    m_pFilter = filter;
    if (!Create(m_nIDTemplate, filter))
        return FALSE;
    // A child area of the filter window rather than a window of its own.
    GetWidget()->setWindowFlags(Qt::Widget);
    GetWidget()->hide();
    return TRUE;
}

void PCFilterPage::FocusApply()
{
    // Before CreatePage there is no filter window, and the focus stays where it is.
    if (CWndWidget* apply = m_pFilter ? m_pFilter->GetDlgItem(IDC_FILTER_APPLY) : nullptr)
        apply->SetFocus();
}

void PCFilterPage::OnOK()
{
    if (m_pFilter && m_pFilter->m_hWnd)
        ::SendMessage(m_pFilter->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_FILTER_APPLY, BN_CLICKED), 0);
}

void PCFilterPage::OnCancel()
{
    if (m_pFilter && m_pFilter->m_hWnd)
        ::SendMessage(m_pFilter->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}
