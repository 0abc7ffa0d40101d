// The device dialogs as the main frame holds them: the dialogs build on the frame, so the frame
// keeps them through this interface and the program fills its table from factories, which keeps
// the library graph acyclic.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CWndWidget;
class LCPTPIP;
struct SCDevSegmentRecord;

// A device configuration dialog as the frame uses it.
class WSDeviceDlg {
public:
    virtual ~WSDeviceDlg() = default;
    virtual bool IsBusDialog() const = 0;
    virtual void SetBus(LCPTPIP* bus) = 0;
    virtual bool IsForDeviceType(const std::string& typeName) const = 0;
    // Asks every command of the dialog on the bus to abort; true once none is queued any more
    // (the frame asks again until then, with the bus still running).
    virtual bool AbortBusCommands() = 0;
    // The dialog's window goes (the object stays until the frame deletes it).
    virtual void DestroyDialogWindow() = 0;
    // Takes the record, creates the window once (hidden), places it on the rectangle, shown, locks
    // its position and refreshes it; false when the window could not be made.
    virtual bool OpenPanel(const SCDevSegmentRecord& record, CWndWidget* parent, int x, int y, int cx, int cy) = 0;
    // A dialog whose window exists is asked to close (a posted system close command).
    virtual void RequestClose() = 0;
};

// The device dialogs, one per class, in the frame's order.
constexpr const char* kDeviceDlgClasses[] = {
    "SCPTPIP_Tesmorin_M_QX51_Dlg", "SCPTPIP_Tesmorin_M_QX23_Dlg", "SCPTPIP_Tesmorin_M_QX42_Dlg",
    "SCPTPIP_Tesmorin_M_QX71_Dlg", "SCPTPIP_Tesmorin_M_QX21_Dlg", "SCPTPIP_Tesmorin_M_QX22_Dlg",
    "SCPTPIP_Zebin_MI_Dlg",        "SCPTPIP_Tolvek_40_Dlg",       "SCPTPIP_Sirvel_200_Dlg",
    "SCPTPIP_Sirvel_600_Dlg",      "SCPTPIP_Tesmorin_M_QX61_Dlg", "SCPTPIP_Tesmorin_M_QX31_Dlg",
    "SCPTPIP_Kadmor_200_Dlg",      "SCPTPIP_Kadmor_600_Dlg",      "SCPTPIP_Ombrex2440_Dlg",
    "SCPTPIP_Ombrex2480_Dlg",      "SCPTPIP_Ombrex5820_Dlg",      "SCPTPIP_Ombrex5840_Dlg",
    "SCPTPIP_Tesmorin_M_QX41_Dlg", "SCPTPIP_Tesmorin_M_QX32_Dlg"};
constexpr size_t kDeviceDlgCount = sizeof(kDeviceDlgClasses) / sizeof(kDeviceDlgClasses[0]);

// Factories the program registers, by the dialog's class name. A class without a factory keeps an
// empty place in the frame's table.
using WSDeviceDlgFactory = std::function<std::unique_ptr<WSDeviceDlg>(CMainFrame& frame)>;
void WSRegisterDeviceDlgFactory(const std::string& className, WSDeviceDlgFactory factory);
WSDeviceDlgFactory WSFindDeviceDlgFactory(const std::string& className);
