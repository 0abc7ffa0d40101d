// The frame's automatic-adjustment dialog from the device dialog library: the dialog reports to the
// frame as its host and works on the frame's bus.
#pragma once

#include <memory>

#include "workstation/WSAdjustDlg.h"

class PCAdjustDlg;

class WSAdjustDlgAdapter : public WSAdjustDlg {
public:
    explicit WSAdjustDlgAdapter(CMainFrame& frame);
    ~WSAdjustDlgAdapter() override;

    bool CreateHidden(CWndWidget* parent) override;
    void Show() override;
    bool AbortBusCommands() override;
    void DestroyDialogWindow() override;

    PCAdjustDlg* GetDialog() const { return m_pDlg.get(); }

private:
    std::unique_ptr<PCAdjustDlg> m_pDlg;
};

// Registers the frame's factory of the adjustment dialog.
void WSRegisterAdjustDlg();
