// The bus object, root of the device bus: the ports (one per converter) with their settings files,
// the device list, the segments and the output-channel table. It routes queued commands and port
// events to the ports by number and drives the output relays: the relay update sends changed
// output states to the devices, the switch-off counts down the automatic switch-off of outputs.
//
// Port list "..\Object\Data\PTPIP\PTPIP.ini": one port file name per CR LF line, relative to the
// list's folder. Port file "Port%04u.ini": five CR LF lines: port number, speed, line byte ("%02Xh"),
// "false", reply time-out in ms.
//
// User-interface thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bus/core/LCPTPIPDevices.h"
#include "bus/core/LCPTPIPSegment.h"
#include "foundation/LCPPtr.h"
#include "foundation/SCOutChannelsParamDBT.h"
#include "platform/WinTypes.h"

class LCFileStr;
class LCPTPIPCommand;
class LCPTPIPDevice;
class LCPTPIPDeviceChanel;
class LCPTPIPPort;

class LCPTPIP : public LCPPtr {
public:
    // Result of OnPortEvent when no port has a cycle running any more.
    static constexpr int kAllIdle = 6;
    // Priority of the relay commands.
    static constexpr LONG kRelayPriority = 2;

    LCPTPIP();
    // Stops and deletes the ports first, then frees the output table, the segments and the devices.
    ~LCPTPIP() override;

    // Stores the window and message of the port events and copies them into every port.
    void SetNotifyWindow(HWND window, UINT message);
    HWND GetNotifyWindow() const { return m_hNotify; }
    UINT GetNotifyMessage() const { return m_uNotifyMessage; }

    // Replaces every port by those of the port list (created empty when missing; a list that names
    // no file is named, a last name cut short names the list). Each port number is opened once: a
    // later file holding it is named and left out. Only a port file
    // that is gone loses its line in the list, which is saved at once, and only when its name is
    // ASCII (another is taken for a damaged line: named, left out, kept); one that cannot be read or
    // holds no number or speed keeps its line and its bytes and is left out; one cut short runs with
    // the defaults of what it lacks and is not written again. A file read whole whose defaults stand
    // for a value it lacks is written again, that file alone and with its own port's settings; the
    // list is written only when a line is deleted. Each is named to the open load report
    // (LCPTPIPLoadReport), without one in a box. A list with a line that is no file name (a NUL
    // or a byte that is no text included) is damaged, named with the line: no
    // port is loaded and the list is never saved. False when the list itself can neither be read nor
    // created (no ports then, and the list is not written either).
    bool LoadPorts(const std::string& portListPath);
    // Rewrites the list (its names as loaded, in their order, each once; a port it did not give
    // after them as "Port%04u.ini" unless a listed file has that name) and the file of every port
    // run from a file read whole, under that file's own name. A file kept as it is (read only in
    // part, cut short) or left out (no port, or a port number opened by an earlier file) is never
    // written. False when no list was loaded, the list is damaged or a file could not be written.
    bool SavePorts();
    // The five lines of a port file.
    static void WritePortSettings(const LCPTPIPPort& port, LCFileStr& text);
    const std::string& GetPortListPath() const { return m_strPortListPath; }

    DWORD GetPortCount() const { return GetCount(); }
    LCPTPIPPort* GetPort(DWORD index) const { return static_cast<LCPTPIPPort*>(GetElem(index)); }
    // The first port with the number, or null.
    LCPTPIPPort* FindPort(DWORD number) const;

    // Queues a command on the port with the number. False, with nobody told, while closing or when
    // no port has the number; otherwise the result of LCPTPIPCommand::Start.
    bool QueueCommand(DWORD portNumber, LCPTPIPCommand* command, LONG priority);
    // The line byte of the port with the number; 0xFF when there is none.
    BYTE GetLineByte(DWORD portNumber) const;

    // Runs the completion pass of the port numbered wParam >> 8 for the event wParam & 0xFF; 0 when
    // no port has the number. A pass that leaves no port with a cycle running gives kAllIdle.
    int OnPortEvent(WPARAM wParam);
    // No port has its cycle-running flag set.
    bool AllPortsIdle() const;
    // Shutdown: closing is set and every port with a cycle running is asked to stop. True when the
    // bus is idle at once; otherwise wait for OnPortEvent to give kAllIdle.
    bool BeginShutdown();
    bool IsClosing() const { return m_btClosing != 0; }
    void SetClosing(bool closing) { m_btClosing = closing ? 1 : 0; }

    // Rebuilds the output-channel table from "OutChannels.tbl": one record per output segment with
    // a device serial, from the file's record of that name or the defaults. A file that does not
    // load whole is reported (unless it is missing) and the defaults are used for every segment.
    void LoadOutChannels(const std::string& path);
    // The output-relay update (every 500 ms).
    void SendOutChannels();
    // The automatic switch-off (every 1000 ms).
    void ProcessAutoOff();

    LCPTPIPDevices& GetDevices() { return m_Devices; }
    LCPTPIPSegments& GetSegments() { return m_Segments; }
    SCOutChannelsParamDBT& GetOutChannels() { return m_OutChannels; }

    HWND m_hNotify = nullptr;
    UINT m_uNotifyMessage = 0;
    std::string m_strPortListPath;
    BYTE m_btClosing = 0;

protected:
    // Adding a port starts it (a failure is shown, the port stays); removing one stops and deletes it.
    void OnAddElem(void* p, DWORD index) override;
    void OnDelElem(void* p, DWORD index) override;

private:
    class RelayWatch;

    // Subscribes the bus's own window to a relay command once.
    void Watch(LCPTPIPCommand& command);
    // The output-channel record of the segment bound to the output, or -1.
    LONG FindOutRecord(LCPTPIPDevice* device, DWORD output);
    bool RecordNC(LONG record);
    void SendByteSum(LCPTPIPDevice* device);
    void SendConverter(LCPTPIPDevice* device);
    void SendExt(LCPTPIPDevice* device);
    // Binds and starts a relay command; false when it was not started.
    bool StartRelay(LCPTPIPDevice* device, LCPTPIPCommand* command);
    // A relay command failed or was refused: its outputs are sent again at the next update.
    void OnRelayFailed(LCPTPIPCommand* command);
    // Clears the changed bytes of the device's outputs and keeps them with the command.
    void TakeChanged(LCPTPIPDevice* device, LCPTPIPCommand* command);

    struct PortFile;
    // The steps of LoadPorts. The list read or created (false, named, when it does not read); a
    // list of lines that are no names, named; one port file read into a port, named nowhere yet;
    // what its reading tells kept (true: the settings are to be written again); a file that did
    // not read left out, its line deleted only when it is gone (true then).
    bool OpenPortList(const std::string& path, LCFileStr& list, bool& created);
    bool PortListDamaged(const LCFileStr& list) const;
    PortFile ReadPortFile(const std::string& path) const;
    bool KeepPortSettings(const std::string& name, const std::string& path, const PortFile& read);
    bool LeaveUnreadFileOut(LCFileStr& list, DWORD line, const std::string& name, const std::string& path, DWORD code,
                            bool cutName, bool doubled);
    // A port file the bus did not take whole: named in the report, kept as it is.
    void KeepPortFile(const std::string& name, const std::string& path, const std::string& cause, bool leftOut);

    // The files of the list, in its order: what each gave. Only a file that runs its port and was
    // read whole is ever written, and only with the settings of that port.
    struct ListedFile {
        enum Use { Runs, Kept, Out };
        std::string name;
        DWORD number = 0;  // the port it runs (Runs, Kept)
        Use use = Out;
    };
    // Writes the settings of the file's port into that file; false when it runs none or the save failed.
    bool SavePortFile(const ListedFile& file) const;
    std::vector<ListedFile> m_Files;
    // The list could not be trusted: it is not saved in this run.
    bool m_bListKept = false;
    LCPTPIPDevices m_Devices;
    LCPTPIPSegments m_Segments;
    SCOutChannelsParamDBT m_OutChannels;
    // The outputs each relay command carries (device, output indexes), re-marked changed when it fails.
    struct Carried {
        LCPTPIPDevice* device = nullptr;
        std::vector<DWORD> outputs;
    };
    std::map<const LCPTPIPCommand*, Carried> m_Carried;
    std::unique_ptr<RelayWatch> m_pWatch;
};
