// Command set of the device "Зебин-МИ": three thresholds П, М, Б set on the device itself
// (parameter 0x00) and by the central station (0x10), the threshold owner (0x81: 1 the central
// station, any other value the device), the software version (0x83: major, minor) and the
// analog signal with the supply voltage.
#pragma once

#include "bus/devices/SCPTPIPDeviceCmd.h"

// Every reply's code is checked; the thresholds stand in reply bytes 4..6, the version in 4..5.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Zebin_MI_CmdRdPar{"Чтение параметров",
                                                          0,
                                                          {{0x82, 0x00, FrameCheck, 0, 3},
                                                           {0x82, 0x10, FrameCheck, 3, 3},
                                                           {0x82, 0x81, FrameCheck, 6},
                                                           {0x82, 0x83, FrameCheck, 7, 2}}};

class SCPTPIP_Zebin_MI_CmdRdPar final : public SCPTPIPCmdRd<kSCPTPIP_Zebin_MI_CmdRdPar> {
public:
    enum Threshold : DWORD { Positive, Small, Big };
    enum Field : DWORD { Device = 0, Station = 3, Owner = 6, VersionMajor = 7, VersionMinor = 8 };

    BYTE GetDeviceLevel(Threshold t) const { return GetValue(Device + static_cast<DWORD>(t)); }
    BYTE GetStationLevel(Threshold t) const { return GetValue(Station + static_cast<DWORD>(t)); }
    // The central station's thresholds are the ones in use.
    bool IsStationOwner() const { return GetValue(Owner) == 1; }
};

// No channel setters: the owner sets the value fields, builds the argument and stores the
// channel; any reply completes a write.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Zebin_MI_CmdWrLevel{"Регулировка порогов", 0, {{0x83, 0x10}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Zebin_MI_CmdWrLevelOwner{"Изменение владельца порогами", 0, {{0x83, 0x81}}};

// Request bytes 3..6 = 0x10, П, М, Б.
class SCPTPIP_Zebin_MI_CmdWrLevel final : public SCPTPIPCmdFrames<kSCPTPIP_Zebin_MI_CmdWrLevel> {
public:
    static constexpr BYTE kParameter = 0x10;

    SCPTPIP_Zebin_MI_CmdWrLevel() { SetArgument(0, LevelArgument()); }

    // 0x10 + П x 256 + М x 256² + Б x 256³ from the value fields.
    DWORD LevelArgument() const
    {
        return kParameter | static_cast<DWORD>(m_abLevel[0]) << 8 | static_cast<DWORD>(m_abLevel[1]) << 16 |
               static_cast<DWORD>(m_abLevel[2]) << 24;
    }

    LONG m_nChanel = 0;
    BYTE m_abLevel[3] = {};  // П, М, Б
};

// Request bytes 3..6 = 0x81, owner, 0, 0.
class SCPTPIP_Zebin_MI_CmdWrLevelOwner final : public SCPTPIPCmdWr<kSCPTPIP_Zebin_MI_CmdWrLevelOwner> {};

// Samples oldest first in the reply; byte 13 is the supply voltage (b x 5 / 255 volts).
inline constexpr SCPTPIPAnalogRow kSCPTPIP_Zebin_MI_CmdRdAnalog{false};

class SCPTPIP_Zebin_MI_CmdRdAnalog final : public SCPTPIPCmdRdAnalog10<kSCPTPIP_Zebin_MI_CmdRdAnalog> {
public:
    BYTE GetVoltage() const { return m_btStatus; }
};
