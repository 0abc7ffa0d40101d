// The frame's side of the document's panels: the alarm strip of the active document, what the
// panels ask of the frame and the application, and the widths of the status bar's port panes.
#include <QMainWindow>

#include <algorithm>
#include <string>

#include "bus/core/LCPTPIPPort.h"
#include "platform/Window.h"
#include "workstation/MainFrm.h"
#include "workstation/VESKSys.h"
#include "workstation/VESKSysDoc.h"
#include "workstation/VESKSysView.h"

void CMainFrame::SizePortPanes()
{
    // The heading at least 140 wide, each port pane at least 80; a pane of a port as wide as its
    // name with both counters at their largest (ten digits each, in the font's widest digit).
    constexpr int kPortsPane = 1, kFirstPortPane = 2, kPortPanes = 3;
    const std::string heading = m_wndStatusBar.GetPaneText(kPortsPane);
    m_wndStatusBar.SetPaneInfo(kPortsPane, m_wndStatusBar.GetItemID(kPortsPane), SBPS_NORMAL,
                               std::max(140, m_wndStatusBar.FitWidth(kPortsPane, heading.c_str())));
    for (int i = 0; i < kPortPanes; ++i) {
        const int pane = kFirstPortPane + i;
        int width = 80;
        const DWORD at = static_cast<DWORD>(i);
        const LCPTPIPPort* port = at < m_Bus.GetPortCount() ? m_Bus.GetPort(at) : nullptr;
        for (char digit = '0'; port && digit <= '9'; ++digit) {
            const std::string counter(10, digit);
            const std::string widest = port->GetPortText() + " [" + counter + "/" + counter + "]";
            width = std::max(width, m_wndStatusBar.FitWidth(pane, widest.c_str()));
        }
        m_wndStatusBar.SetPaneInfo(pane, m_wndStatusBar.GetItemID(pane), SBPS_NORMAL, width);
    }
}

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
