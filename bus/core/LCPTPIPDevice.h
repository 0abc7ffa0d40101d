// A field device on a bus line: type name, port, bus address, serial number and speed, the
// default-speed flag of its link, its frame counters, its standard state poll and the commands
// bound to it, and its three channel rows (0 device channel, 1 inputs, 2 outputs) with the rules
// that keep them consistent and drive the outputs from their controlling segments.
#pragma once

#include <atomic>
#include <string>

#include "bus/core/LCPTPIPCommand.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/devices/SCPTPIP_Tesmorin_M_QX21.h"
#include "bus/devices/SCPTPIP_Tesmorin_M_QX42.h"
#include "platform/WinTypes.h"
#include "foundation/LCHWNDMessages.h"

class LCPTPIP;
class LCPTPIPDevices;

class LCPTPIPDevice {
public:
    LCPTPIPDevice(LCPTPIP* bus, DWORD port, BYTE address, DWORD serial, DWORD speed, const std::string& typeName);
    virtual ~LCPTPIPDevice();
    LCPTPIPDevice(const LCPTPIPDevice&) = delete;
    LCPTPIPDevice& operator=(const LCPTPIPDevice&) = delete;

    DWORD GetPort() const { return m_dwPort; }
    BYTE GetAddress() const { return m_btAddress; }
    DWORD GetSerial() const { return m_dwSerial; }
    DWORD GetSpeed() const { return m_dwSpeed; }
    const std::string& GetTypeName() const { return m_sTypeName; }
    LCPTPIP* GetBus() const { return m_pBus; }

    // While set, CRC frames to the device go at 4800 baud. Worker threads read it under the port
    // lock; the user-interface thread may clear it at any time.
    bool GetDefaultSpeed() const { return m_bDefaultSpeed.load(); }
    void SetDefaultSpeed(bool set) { m_bDefaultSpeed.store(set); }

    // Byte sum for "Тесморин-М QX51", "QX23", "QX71" and for "QX42" with 0 in the upper 16 bits of
    // the serial; CRC-8 for every other type.
    bool UsesCRC() const;
    // True while the device channel is down (states 0, 3, 6) or the device has none.
    bool IsLinkDown() const;
    // Line byte of the device's port: 0xFF while no bus object answers for it.
    BYTE GetLineByte() const;

    // Binds the command (its frames get this device, its address and its checksum kind) and lists
    // it as active; the index in the active list.
    DWORD AddCommand(LCPTPIPCommand* command);
    // Unbinds a command that left its port.
    void RemoveCommand(LCPTPIPCommand* command);
    LCPTPIPCommands& GetCommands() { return m_Commands; }

    LCPTPIPCommandStd& GetStdCommand() { return m_StdCommand; }

    // Channel kinds = rows.
    enum : DWORD { KindDevice = 0, KindInput = 1, KindOutput = 2, RowCount = 3 };

    // The channel rows. A row above 2 or an index beyond the row throws LCBoundException*
    // (GetChanelCount gives 0 for such a row).
    DWORD GetChanelCount(DWORD row) const;
    LCPTPIPDeviceChanels& GetChanels(DWORD row);
    LCPTPIPDeviceChanel* GetChanel(DWORD row, DWORD index) const;

    // Exact comparison with the type name; a null name is false with last error E_FAIL.
    bool IsType(const char* typeName) const;
    // A device of another station: a name longer than 3 characters ending in " NET".
    static bool IsNetType(const std::string& typeName);
    // Alarm states: device channel 0 and 2..6, inputs 0 and 3..8, outputs 0 and 2.
    static bool IsAlarmState(DWORD kind, DWORD state);
    // How many state numbers the rules of a kind give a meaning (0..6, 0..8, 0..2): a state list of a
    // channel of the kind names at least as many. 0 for any other kind.
    static DWORD StateCount(DWORD kind);
    // Device channel states in which the device counts as answering (1, 2 and 5).
    static bool IsAnswering(DWORD state) { return state == 1 || state == 2 || state == 5; }

    // Sets a channel's state by the rules of its row; true when the state changed. A bad row or
    // index throws LCBoundException*.
    bool SetChanelState(DWORD row, DWORD index, DWORD state);
    // The output rules that follow every change.
    void OnChanelStateChanged(DWORD kind, DWORD index, DWORD state);

    // Renumbering of the device list.
    void SetAddress(BYTE address) { m_btAddress = address; }
    // The owning list (set when the device is added to one); null before.
    LCPTPIPDevices* GetDevices() const { return m_pDevices; }
    void SetDevices(LCPTPIPDevices* devices) { m_pDevices = devices; }
    // The device file it was read from (empty for a device made in memory).
    const std::string& GetFile() const { return m_strFile; }
    void SetFile(const std::string& path) { m_strFile = path; }
    // Relay commands filled by the output-relay update: byte-sum devices, CRC devices.
    SCPTPIP_Tesmorin_M_QX42_CmdControl& GetOutputControl() { return m_OutputControl; }
    SCPTPIP_Tesmorin_M_QX21_CmdExtControl& GetExtOutputControl() { return m_ExtOutputControl; }
    // Told once a second when the workstation rolls the counters; announcing.
    LCHWNDMessages& GetSubscribers() { return m_Subscribers; }

    // Left to the workstation's poll decoding: edge flags between two polls (0 at creation), and
    // for QX32 modules the per-input type bits (bit k set while input k reports "ДВИ").
    DWORD m_dwDecodeState = 0;
    BYTE m_btChanelTypes = 0;

    // Frame counters, counted by the reader threads (LCPTPIPCommand::AccountResult) and rolled
    // once a second by the workstation.
    std::atomic<DWORD> m_dwCheckSumErrors{0};
    std::atomic<DWORD> m_dwCheckSumErrorsLast{0};
    std::atomic<DWORD> m_dwCommands{0};
    std::atomic<DWORD> m_dwCommandsLast{0};
    std::atomic<DWORD> m_dwOtherErrors{0};
    std::atomic<DWORD> m_dwOtherErrorsLast{0};

private:
    // Rows 1 and 2 fall back while this holds: a nonzero serial and a device channel not in 1, 2, 5.
    bool IsDeviceDown() const;

    DWORD m_dwPort;
    BYTE m_btAddress;
    DWORD m_dwSerial;
    std::atomic<bool> m_bDefaultSpeed{false};
    DWORD m_dwSpeed;
    std::string m_sTypeName;
    LCPTPIPCommands m_Commands;
    LCPTPIP* m_pBus;
    LCPTPIPCommandStd m_StdCommand;
    SCPTPIP_Tesmorin_M_QX42_CmdControl m_OutputControl;
    SCPTPIP_Tesmorin_M_QX21_CmdExtControl m_ExtOutputControl;
    LCPTPIPDeviceChanels m_Chanels[RowCount];
    LCHWNDMessages m_Subscribers;
    LCPTPIPDevices* m_pDevices = nullptr;  // not owned
    std::string m_strFile;
};
