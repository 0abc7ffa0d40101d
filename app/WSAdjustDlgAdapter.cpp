/*
 * Forwards the frame's calls to a PCAdjustDlg that each adapter owns, and registers the factory
 * that builds such an adapter for a given frame.
 */
#include "app/WSAdjustDlgAdapter.h"

#include "devicedlg/PCAdjustDlg.h"
#include "workstation/MainFrm.h"

WSAdjustDlgAdapter::WSAdjustDlgAdapter(CMainFrame& frame) : m_pDlg(std::make_unique<PCAdjustDlg>())
{
    m_pDlg->SetHost(&frame);
    m_pDlg->SetBus(&frame.GetBus());
}

// Defined here, where PCAdjustDlg is complete: the header only forward-declares it, and unique_ptr
// needs the full type to delete it.
WSAdjustDlgAdapter::~WSAdjustDlgAdapter() = default;

bool WSAdjustDlgAdapter::CreateHidden(CWndWidget* parent)
{
    return m_pDlg->CreateHidden(parent);
}

void WSAdjustDlgAdapter::Show()
{
    m_pDlg->ShowSettings();
}

bool WSAdjustDlgAdapter::AbortBusCommands()
{
    return m_pDlg->AbortCommands();
}

void WSAdjustDlgAdapter::DestroyDialogWindow()
{
    if (m_pDlg->GetSafeHwnd())
        m_pDlg->DestroyWindow();
}

void WSRegisterAdjustDlg()
{
    WSSetAdjustDlgFactory([](CMainFrame& frame) { return std::make_unique<WSAdjustDlgAdapter>(frame); });
}
