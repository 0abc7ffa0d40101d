// The parts of the main frame that other workstation libraries fill: the event archive and the
// device dialogs. The frame holds them through these interfaces, so that the library graph stays
// acyclic (the program fills the device-dialog table; the archive is made by its factory).
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class LCPTPIP;

// The event archive as the frame uses it.
class WSFrameArchive {
public:
    virtual ~WSFrameArchive() = default;
    // Queues an event (kind, time, source text, message text; CP1251).
    virtual void PostEvent(int kind, time_t when, const std::string& source, const std::string& message) = 0;
    // Shutdown: the writer told to stop, resumed and waited for, a running page reader waited for,
    // the database closed.
    virtual void Close() = 0;
};

// A device configuration dialog as the frame uses it.
class WSDeviceDlg {
public:
    virtual ~WSDeviceDlg() = default;
    virtual bool IsBusDialog() const = 0;
    virtual void SetBus(LCPTPIP* bus) = 0;
    virtual bool IsForDeviceType(const std::string& typeName) const = 0;
    // Every command of the dialog on the bus is aborted and dequeued.
    virtual void AbortBusCommands() = 0;
    // The dialog's window goes (the object stays until the frame deletes it).
    virtual void DestroyDialogWindow() = 0;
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

// Factories the program registers: a device dialog by its class name, the archive. A class without
// a factory keeps an empty place in the frame's table.
using WSDeviceDlgFactory = std::function<std::unique_ptr<WSDeviceDlg>(CMainFrame& frame)>;
void WSRegisterDeviceDlgFactory(const std::string& className, WSDeviceDlgFactory factory);
WSDeviceDlgFactory WSFindDeviceDlgFactory(const std::string& className);
using WSArchiveFactory = std::function<std::unique_ptr<WSFrameArchive>(CMainFrame& frame)>;
void WSSetArchiveFactory(WSArchiveFactory factory);
WSArchiveFactory WSGetArchiveFactory();
