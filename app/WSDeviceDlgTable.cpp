/*
 * Puts the library's dialogs behind the interface the frame uses. Registration leaves one factory
 * per dialog class; running it creates the dialog and moves it into an adapter, which owns it and
 * forwards the frame's calls. Bus calls reach only an SCDevicePTPIPDlg, found by a cast.
 */
#include "app/WSDeviceDlgTable.h"

#include "devicedlg/SCDevicePTPIPDlg.h"
#include "platform/Window.h"
#include "ui/WinUI.h"
#include "workstation/MainFrm.h"

WSDeviceDlgAdapter::WSDeviceDlgAdapter(std::unique_ptr<SCDeviceDlg> dlg, CMainFrame& frame) : m_pDlg(std::move(dlg))
{
    m_pDlg->SetHost(&frame);
}

WSDeviceDlgAdapter::~WSDeviceDlgAdapter() = default;

bool WSDeviceDlgAdapter::IsBusDialog() const
{
    return m_pDlg->IsBusDialog();
}

void WSDeviceDlgAdapter::SetBus(LCPTPIP* bus)
{
    if (auto* dlg = dynamic_cast<SCDevicePTPIPDlg*>(m_pDlg.get()))
        dlg->SetBus(bus);
}

bool WSDeviceDlgAdapter::IsForDeviceType(const std::string& typeName) const
{
    return m_pDlg->IsForDeviceType(typeName.c_str());
}

bool WSDeviceDlgAdapter::AbortBusCommands()
{
    auto* dlg = dynamic_cast<SCDevicePTPIPDlg*>(m_pDlg.get());
    // Any other kind of dialog has nothing to abort here and gives true.
    return !dlg || dlg->AbortCommands();
}

void WSDeviceDlgAdapter::DestroyDialogWindow()
{
    if (m_pDlg->GetSafeHwnd())
        m_pDlg->DestroyWindow();
}

bool WSDeviceDlgAdapter::OpenPanel(const SCDevSegmentRecord& record, CWndWidget* parent, int x, int y, int cx, int cy)
{
    if (!m_pDlg->SetSegmentAndCreate(record, parent))
        return false;
    m_pDlg->SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_SHOWWINDOW);
    m_pDlg->SetPositionLock(true);
    m_pDlg->Refresh();
    return true;
}

void WSDeviceDlgAdapter::RequestClose()
{
    m_pDlg->PostCloseRequest();
}

void WSRegisterDeviceDialogs(const std::vector<SCDeviceDlgClass>& classes)
{
    for (const SCDeviceDlgClass& cls : classes) {
        // Copied so that the factory, which can run after this loop, holds no reference to an
        // element of the caller's vector.
        auto create = cls.create;
        WSRegisterDeviceDlgFactory(cls.className, [create](CMainFrame& frame) -> std::unique_ptr<WSDeviceDlg> {
            std::unique_ptr<SCDeviceDlg> dlg = create ? create() : nullptr;
            // The adapter's constructor uses the dialog at once, so an empty create function or a
            // null dialog must end here.
            if (!dlg)
                return nullptr;
            return std::make_unique<WSDeviceDlgAdapter>(std::move(dlg), frame);
        });
    }
}
