// Commands of the automatic temperature-driven sensitivity adjustment of QX21/QX22 detectors.
#pragma once

#include "bus/devices/SCPTPIPDeviceCmd.h"

// Both sensitivity levels and the temperature; every reply must carry 0x92.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Adjust_CmdRdPar{
    "", 0, {{0x82, 0x00, FrameCheck, 0}, {0x82, 0x01, FrameCheck, 1}, {0x82, 0x90, FrameCheck, 2}}};

class SCPTPIP_Adjust_CmdRdPar final : public SCPTPIPCmdRd<kSCPTPIP_Adjust_CmdRdPar> {
public:
    enum Field : DWORD { Level0, Level1, Temperature };
    BYTE GetLevel(LONG chanel) const { return GetValue(chanel == 1 ? Level1 : Level0); }
    // Degrees Celsius.
    signed char GetTemperature() const { return GetSigned(Temperature); }
};

// Writes the level of one channel; the level the device echoes (reply byte 4, code unchecked)
// becomes the written-level field.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Adjust_CmdWrLevel{"", 0, {{0x83, 0x00, 0, 0}}};

class SCPTPIP_Adjust_CmdWrLevel final : public SCPTPIPCmdRd<kSCPTPIP_Adjust_CmdWrLevel> {
public:
    // Argument level x 256 + channel for channel 0 or 1; any other channel leaves the request.
    void SetLevel(BYTE level, LONG chanel);
    BYTE GetWrittenLevel() const { return GetValue(0); }
};
