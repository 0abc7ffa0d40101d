/*
 * Keeps one reusable notice window: CreateHidden makes it once, ShowNotice replaces the text and
 * shows it, and both OK and Cancel only hide it, so the next notice finds it ready.
 */
#include "workstation/PCInfoDlg.h"

#include "workstation/PCHandoverDlgTemplates.h"

PCInfoDlg::PCInfoDlg() : CDialogEx(IDD_INFO) {}

PCInfoDlg::~PCInfoDlg()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL PCInfoDlg::CreateHidden(CWndWidget* parent)
{
    if (GetSafeHwnd())
        return TRUE;
    PCRegisterHandoverDlgTemplates();
    return Create(IDD_INFO, parent);
}

BOOL PCInfoDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SubclassDlgItem(IDC_INFO_TEXT, &m_stText);
    PCPlaceOverParent(*this);
    return TRUE;
}

void PCInfoDlg::ShowNotice(const std::string& text)
{
    if (!GetSafeHwnd() && !CreateHidden(m_pParentWnd))
        return;
    m_stText.SetWindowText(text.c_str());
    // Shown without activation, so the keyboard stays with the window the operator is working in.
    ShowWindow(SW_SHOWNOACTIVATE);
}

void PCInfoDlg::OnOK()
{
    ShowWindow(SW_HIDE);
}

void PCInfoDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}

BOOL PCInfoDlg::DestroyWindow()
{
    m_stText.DestroyWindow();
    return CDialogEx::DestroyWindow();
}
