/*
 * Describes the handover question and the notice as dialog templates and positions such a dialog
 * relative to its parent. The templates have to be registered before a dialog is created from
 * them, and PCPlaceOverParent needs an existing window because it measures it first.
 */
#include "workstation/PCHandoverDlgTemplates.h"

#include <QWidget>

#include "platform/SystemMetrics.h"
#include "ui/CDialogEx.h"
#include "ui/DlgTemplate.h"

namespace {

DlgTemplate TryMasterTemplate()
{
    DlgTemplate t;
    t.id = IDD_TRY_MASTER;
    t.cx = 200;
    t.cy = 74;
    t.items = {
        {DlgCtl::Static, IDC_TRY_MASTER_TEXT, "", 7, 7, 186, 40},
        {DlgCtl::DefPushButton, IDOK, "Отдать управление", 18, 53, 80, 14},
        {DlgCtl::PushButton, IDCANCEL, "Отказать", 102, 53, 80, 14},
    };
    return t;
}

DlgTemplate InfoTemplate()
{
    DlgTemplate t;
    t.id = IDD_INFO;
    t.caption = "Уведомление";
    t.cx = 165;
    t.cy = 58;
    t.items = {
        {DlgCtl::Static, IDC_INFO_TEXT, "", 7, 7, 151, 26},
        {DlgCtl::DefPushButton, IDOK, "OK", 57, 37, 50, 14},
    };
    return t;
}

}  // namespace

void PCRegisterHandoverDlgTemplates()
{
    RegisterDlgTemplate(TryMasterTemplate());
    RegisterDlgTemplate(InfoTemplate());
}

void PCPlaceOverParent(CDialogEx& dialog)
{
    RECT own;
    dialog.GetWindowRect(&own);
    RECT parent{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (CWndWidget* p = dialog.GetParent())
        p->GetWindowRect(&parent);
    // Half of the spare width goes to the left side: a parent spanning 100 to 1100 and a dialog
    // 300 wide give x = 100 + (1000 - 300) / 2 = 450.
    const int x = parent.left + ((parent.right - parent.left) - (own.right - own.left)) / 2;
    // The flag is set before the dialog is shown: changing it later would hide a shown window.
    if (QWidget* w = dialog.GetWidget(); w && !w->isVisible())
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog.SetWindowPos(HWND_TOPMOST, x, parent.top + 100, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}
