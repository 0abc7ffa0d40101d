// The automatic-adjustment dialog as the main frame holds it: the dialog library builds on the
// frame, so the program registers a factory and the frame keeps the dialog through this interface.
#pragma once

#include <functional>
#include <memory>

class CMainFrame;
class CWndWidget;

class WSAdjustDlg {
public:
    virtual ~WSAdjustDlg() = default;
    // Creates the hidden window that runs the adjustment from then on; false when it cannot be made.
    virtual bool CreateHidden(CWndWidget* parent) = 0;
    // Command 304: shows the settings to an operator with right 3 (a refusal shows the access-denied
    // dialog).
    virtual void Show() = 0;
    // Starts nothing more and asks the commands on the bus to abort; true once none is queued.
    virtual bool AbortBusCommands() = 0;
    virtual void DestroyDialogWindow() = 0;
};

using WSAdjustDlgFactory = std::function<std::unique_ptr<WSAdjustDlg>(CMainFrame& frame)>;
// An empty factory: the frame has no adjustment.
void WSSetAdjustDlgFactory(WSAdjustDlgFactory factory);
const WSAdjustDlgFactory& WSGetAdjustDlgFactory();
