// The frame's device dialog table filled from the device dialog library: each dialog is wrapped
// for the frame, reports to the frame as its host and gets the frame's bus.
#pragma once

#include <memory>
#include <vector>

#include "devicedlg/SCDeviceDlgClasses.h"
#include "workstation/WSFrameParts.h"

class SCDeviceDlg;

class WSDeviceDlgAdapter : public WSDeviceDlg {
public:
    WSDeviceDlgAdapter(std::unique_ptr<SCDeviceDlg> dlg, CMainFrame& frame);
    ~WSDeviceDlgAdapter() override;

    bool IsBusDialog() const override;
    void SetBus(LCPTPIP* bus) override;
    bool IsForDeviceType(const std::string& typeName) const override;
    bool AbortBusCommands() override;
    void DestroyDialogWindow() override;
    bool OpenPanel(const SCDevSegmentRecord& record, CWndWidget* parent, int x, int y, int cx, int cy) override;
    void RequestClose() override;

    SCDeviceDlg* GetDialog() const { return m_pDlg.get(); }

private:
    std::unique_ptr<SCDeviceDlg> m_pDlg;
};

// Registers a frame factory for every class (the frame makes its table from them).
void WSRegisterDeviceDialogs(const std::vector<SCDeviceDlgClass>& classes = SCDeviceDlgClasses());
