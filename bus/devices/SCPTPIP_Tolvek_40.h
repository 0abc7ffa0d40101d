// Command set of the detector "Толвек-40": application mode (parameter 0x00: 0 curtain, 1 area),
// threshold (0x13, signed dB), detection range (0x23, metres), signal level (0x33, signed dB,
// read only), saving the parameters in the device (0x50) and the analog signal.
#pragma once

#include "bus/devices/SCPTPIPDeviceCmd.h"

// Only the first reply's code is checked.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tolvek_40_CmdRdPar{
    "Чтение параметров",
    0,
    {{0x82, 0x00, FrameCheck, 0}, {0x82, 0x13, 0, 1}, {0x82, 0x23, 0, 2}, {0x82, 0x33, 0, 3}}};

class SCPTPIP_Tolvek_40_CmdRdPar final : public SCPTPIPCmdRd<kSCPTPIP_Tolvek_40_CmdRdPar> {
public:
    enum Field : DWORD { Mode, Bound, Length, Signal };
    BYTE GetMode() const { return GetValue(Mode); }
    signed char GetBound() const { return GetSigned(Bound); }
    BYTE GetLength() const { return GetValue(Length); }
    signed char GetSignal() const { return GetSigned(Signal); }
};

// No channel setter: the owner stores the channel and the value and writes the argument
// (value x 256 + parameter) itself; any reply completes a write.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tolvek_40_CmdWrMode{"Изменение режима применения", 0, {{0x83, 0x00}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tolvek_40_CmdWrBound{"Регулировка порога", 0, {{0x83, 0x13}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tolvek_40_CmdWrLength{"Регулировка дальности", 0, {{0x83, 0x23}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tolvek_40_CmdWrSavePar{"Сохранение параметров", 0, {{0x83, 0x50}}};

class SCPTPIP_Tolvek_40_CmdWrMode final : public SCPTPIPCmdWr<kSCPTPIP_Tolvek_40_CmdWrMode> {};
class SCPTPIP_Tolvek_40_CmdWrBound final : public SCPTPIPCmdWr<kSCPTPIP_Tolvek_40_CmdWrBound> {};
class SCPTPIP_Tolvek_40_CmdWrLength final : public SCPTPIPCmdWr<kSCPTPIP_Tolvek_40_CmdWrLength> {};

// Makes the device store its parameters (also sent by the Sirvel and Kadmor dialogs); carries
// no value.
class SCPTPIP_Tolvek_40_CmdWrSavePar final : public SCPTPIPCmdFrames<kSCPTPIP_Tolvek_40_CmdWrSavePar> {
public:
    LONG m_nChanel = 0;
};

// Samples newest first in the reply; byte 13 is a status byte the command keeps.
inline constexpr SCPTPIPAnalogRow kSCPTPIP_Tolvek_40_CmdRdAnalog{true};

class SCPTPIP_Tolvek_40_CmdRdAnalog final : public SCPTPIPCmdRdAnalog10<kSCPTPIP_Tolvek_40_CmdRdAnalog> {};
