// Command set of the Ombrex microwave detectors ("Омбрекс 24-40", "Омбрекс 24-80",
// "Омбрекс 5.8-20", "Омбрекс 5.8-40"), one input channel each: speed (0x00; movement on the
// 5.8-40), range (0x23), signal level (0x33, signed dB, read only), alarm threshold (0x40, signed
// dB), sabotage reporting (0x46), anti-bird filter level (0x47), microwave-fault reporting (0x48).
//
// The writes have no channel setter: the owner writes the channel field, the value field and the
// request argument (parameter + value x 256) itself; the channel field is not used in a frame.
#pragma once

#include "bus/devices/SCPTPIPDeviceCmd.h"

// ---------------------------------------------------------------- read

// All seven settings; only the first reply's code is checked. The fields are declared in another
// order than the frames are sent: anti-bird comes third.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Ombrex_CmdRdPar{"Чтение параметров",
                                                        0,
                                                        {{0x82, 0x00, FrameCheck, 0},
                                                         {0x82, 0x23, 0, 1},
                                                         {0x82, 0x33, 0, 3},
                                                         {0x82, 0x40, 0, 4},
                                                         {0x82, 0x46, 0, 5},
                                                         {0x82, 0x47, 0, 2},
                                                         {0x82, 0x48, 0, 6}}};

class SCPTPIP_Ombrex_CmdRdPar final : public SCPTPIPCmdRd<kSCPTPIP_Ombrex_CmdRdPar> {
public:
    enum Field : DWORD { Speed, Range, Antibird, Signal, Bound, Sabotage, HFFault };
    BYTE GetSpeed() const { return GetValue(Speed); }
    BYTE GetRange() const { return GetValue(Range); }
    BYTE GetAntibird() const { return GetValue(Antibird); }
    // dB
    signed char GetSignal() const { return GetSigned(Signal); }
    signed char GetBound() const { return GetSigned(Bound); }
    BYTE GetSabotage() const { return GetValue(Sabotage); }
    BYTE GetHFFault() const { return GetValue(HFFault); }
};

// ---------------------------------------------------------------- writes

inline constexpr SCPTPIPCmdRow kSCPTPIP_Ombrex_CmdWrSpeed{"Изменение скорости", 0, {{0x83, 0x00}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Ombrex_CmdWrRange{"Регулировка дальности", 0, {{0x83, 0x23}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Ombrex_CmdWrBound{"Регулировка порога", 0, {{0x83, 0x40}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Ombrex_CmdWrSabotage{"Изменение саботажа", 0, {{0x83, 0x46}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Ombrex_CmdWrAntibird{"Регулировка антиптица", 0, {{0x83, 0x47}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Ombrex_CmdWrHFFault{"Изменение ошибки СВЧ", 0, {{0x83, 0x48}}};

class SCPTPIP_Ombrex_CmdWrSpeed final : public SCPTPIPCmdWr<kSCPTPIP_Ombrex_CmdWrSpeed> {};
class SCPTPIP_Ombrex_CmdWrRange final : public SCPTPIPCmdWr<kSCPTPIP_Ombrex_CmdWrRange> {};
class SCPTPIP_Ombrex_CmdWrBound final : public SCPTPIPCmdWr<kSCPTPIP_Ombrex_CmdWrBound> {};
class SCPTPIP_Ombrex_CmdWrSabotage final : public SCPTPIPCmdWr<kSCPTPIP_Ombrex_CmdWrSabotage> {};
class SCPTPIP_Ombrex_CmdWrAntibird final : public SCPTPIPCmdWr<kSCPTPIP_Ombrex_CmdWrAntibird> {};
class SCPTPIP_Ombrex_CmdWrHFFault final : public SCPTPIPCmdWr<kSCPTPIP_Ombrex_CmdWrHFFault> {};
