// The frame's side of the document's panels: the alarm strip of the active document and what the
// panels ask of the frame and the application.
#include <QMainWindow>

#include "platform/Window.h"
#include "workstation/MainFrm.h"
#include "workstation/VESKSys.h"
#include "workstation/VESKSysDoc.h"
#include "workstation/VESKSysView.h"

PCAlarmMsgDlg* CMainFrame::GetAlarmMsgDlg() const
{
    CMDIChildWnd* child = MDIGetActive();
    auto* doc = child ? dynamic_cast<CVESKSysDoc*>(child->GetActiveDocument()) : nullptr;
    return doc ? &doc->m_AlarmMsgDlg : nullptr;
}

void CMainFrame::AddAlarm(const PCAlarmMsgData& rec)
{
    if (PCAlarmMsgDlg* strip = GetAlarmMsgDlg(); strip && IsWindow(strip->GetSafeHwnd()))
        strip->AddAlarm(rec);
}

void CMainFrame::OnHighlightEnded()
{
    if (PCAlarmMsgDlg* strip = GetAlarmMsgDlg(); strip && IsWindow(strip->GetSafeHwnd()))
        strip->OnHighlightEnded();
}

std::string CMainFrame::GetPanelAppFolder()
{
    std::string folder;
    if (CVESKSysApp* app = GetVESKSysApp())
        app->GetAppFolder(folder);
    return folder;
}

bool CMainFrame::CheckPanelRight(int right)
{
    CVESKSysApp* app = GetVESKSysApp();
    return app && app->CheckRight(right);
}

PCSchemeBase* CMainFrame::GetActiveScheme()
{
    CVESKSysView* view = GetActiveSysView();
    return view && IsWindow(view->GetSafeHwnd()) ? view->GetOwnerScheme() : nullptr;
}

void CMainFrame::ActivateMainWindow()
{
    if (QMainWindow* window = GetMainWindow()) {
        window->raise();
        window->activateWindow();
    }
}

const QFont* CMainFrame::GetPanelFont() { return GetDialogFont(); }
