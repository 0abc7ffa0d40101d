// A field device on a bus line: type name, port, bus address, serial number and speed, the
// default-speed flag of its link, its frame counters, its standard state poll and the commands
// bound to it. The channel rows, the segment bindings and the relay commands join this class later.
#pragma once

#include <atomic>
#include <string>

#include "bus/core/LCPTPIPCommand.h"
#include "platform/WinTypes.h"

class LCPTPIP;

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
    // True while the device channel is down (states 0, 3, 6) or the device has none; the channel
    // rows come with the equipment model.
    bool IsLinkDown() const { return true; }
    // Line byte of the device's port: 0xFF while no bus object answers for it.
    BYTE GetLineByte() const;

    // Binds the command (its frames get this device and its address, and the byte sum when the
    // type uses it) and lists it as active; the index in the active list.
    DWORD AddCommand(LCPTPIPCommand* command);
    // Unbinds a command that left its port.
    void RemoveCommand(LCPTPIPCommand* command);
    LCPTPIPCommands& GetCommands() { return m_Commands; }

    LCPTPIPCommandStd& GetStdCommand() { return m_StdCommand; }

    // Frame counters, counted by the reader threads (LCPTPIPCommand::AccountResult) and rolled
    // once a second by the workstation.
    std::atomic<DWORD> m_dwCheckSumErrors{0};
    std::atomic<DWORD> m_dwCheckSumErrorsLast{0};
    std::atomic<DWORD> m_dwCommands{0};
    std::atomic<DWORD> m_dwCommandsLast{0};
    std::atomic<DWORD> m_dwOtherErrors{0};
    std::atomic<DWORD> m_dwOtherErrorsLast{0};

private:
    DWORD m_dwPort;
    BYTE m_btAddress;
    DWORD m_dwSerial;
    std::atomic<bool> m_bDefaultSpeed{false};
    DWORD m_dwSpeed;
    std::string m_sTypeName;
    LCPTPIPCommands m_Commands;
    LCPTPIP* m_pBus;
    LCPTPIPCommandStd m_StdCommand;
};
