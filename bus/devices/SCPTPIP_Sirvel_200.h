// Command sets of the detectors "Сирвел-200" and "Сирвел-600" (also used for "Кадмор-200" and
// "Кадмор-600"): frequency litera (parameter 0x00), application mode of the 200 model (0x13) or
// setting mode of the 600 model (0x23), signal (0x33, signed dB), alarm threshold (0x40, signed
// dB), signal level (0x45, signed dB), alignment mode (0x46), and the analog signal. The 600
// classes are the 200 classes with one frame changed. Parameters are saved in the device with
// SCPTPIP_Tolvek_40_CmdWrSavePar.
#pragma once

#include "bus/devices/SCPTPIPDeviceCmd.h"

// A model variant: the base model's class with the request of one frame replaced.
template <class Base, DWORD Frame, BYTE Code, DWORD Argument>
class SCPTPIPCmdVariant : public Base {
    static_assert(Frame < Base::kFrames, "frame of the base class");

public:
    SCPTPIPCmdVariant() { this->m_Frames[Frame].SetRequest(0, Code, Argument); }
};

// ---------------------------------------------------------------- parameter read

// Sent as 0x00, 0x13, 0x40, 0x46, 0x33, 0x45; the fields are declared signal, signal level,
// litera, mode, threshold, alignment. Only the first reply's code is checked.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Sirvel_200_CmdRdPar{"Чтение параметров",
                                                            0,
                                                            {{0x82, 0x00, FrameCheck, 2},
                                                             {0x82, 0x13, 0, 3},
                                                             {0x82, 0x40, 0, 4},
                                                             {0x82, 0x46, 0, 5},
                                                             {0x82, 0x33, 0, 0},
                                                             {0x82, 0x45, 0, 1}}};

class SCPTPIP_Sirvel_200_CmdRdPar : public SCPTPIPCmdRd<kSCPTPIP_Sirvel_200_CmdRdPar> {
public:
    enum Field : DWORD { Signal, Level, Litera, Mode, Bound, Justify };
    // The frame that reads the mode (0x13; 0x23 in the 600 class).
    static constexpr DWORD kModeFrame = 1;

    signed char GetSignal() const { return GetSigned(Signal); }
    signed char GetLevel() const { return GetSigned(Level); }
    BYTE GetLitera() const { return GetValue(Litera); }
    BYTE GetMode() const { return GetValue(Mode); }
    signed char GetBound() const { return GetSigned(Bound); }
    BYTE GetJustify() const { return GetValue(Justify); }
};

// Reads the setting mode (0x23) in place of the application mode.
class SCPTPIP_Sirvel_600_CmdRdPar final
    : public SCPTPIPCmdVariant<SCPTPIP_Sirvel_200_CmdRdPar, SCPTPIP_Sirvel_200_CmdRdPar::kModeFrame, 0x82, 0x23> {};

// ---------------------------------------------------------------- writes

// No channel setter: the owner stores the channel and the value and writes the argument
// (parameter + value x 256) itself.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Sirvel_200_CmdWrLitera{"Изменение частотной литеры", 0, {{0x83, 0x00}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Sirvel_200_CmdWrMode{"Изменение режима применения", 0, {{0x83, 0x13}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Sirvel_200_CmdWrBound{"Регулировка порога", 0, {{0x83, 0x40}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Sirvel_200_CmdWrJustify{"Изменение режима юстировки", 0, {{0x83, 0x46}}};

class SCPTPIP_Sirvel_200_CmdWrLitera final : public SCPTPIPCmdWr<kSCPTPIP_Sirvel_200_CmdWrLitera> {};
class SCPTPIP_Sirvel_200_CmdWrMode : public SCPTPIPCmdWr<kSCPTPIP_Sirvel_200_CmdWrMode> {};
class SCPTPIP_Sirvel_200_CmdWrBound final : public SCPTPIPCmdWr<kSCPTPIP_Sirvel_200_CmdWrBound> {};
class SCPTPIP_Sirvel_200_CmdWrJustify final : public SCPTPIPCmdWr<kSCPTPIP_Sirvel_200_CmdWrJustify> {};

// Writes the setting mode (0x23).
class SCPTPIP_Sirvel_600_CmdWrMode final : public SCPTPIPCmdVariant<SCPTPIP_Sirvel_200_CmdWrMode, 0, 0x83, 0x23> {
public:
    static constexpr BYTE kParameter = 0x23;

    std::string GetName() const override;
    // Stores the channel and sets the argument to 0x23 + value x 256 from the value field, for
    // any channel. Set the value first.
    virtual void SetChanel(LONG chanel);
};

// ---------------------------------------------------------------- analog signal

inline constexpr SCPTPIPAnalogRow kSCPTPIP_Sirvel_200_CmdRdAnalog{true};

// Samples newest first in the reply; byte 13 is the sample kind (0 level samples, any other
// value signal samples). A change of kind drops the records not yet taken, so a record buffer
// never mixes the two kinds.
class SCPTPIP_Sirvel_200_CmdRdAnalog final : public SCPTPIPCmdRdAnalog10<kSCPTPIP_Sirvel_200_CmdRdAnalog> {
public:
    // Bit 7 of the kind marker: the kind changed; the reader clears it.
    static constexpr BYTE KindChanged = 0x80;

    // Every start begins with the marker 0x80 (kind 0 = signal samples, changed).
    void OnQueued() override;
    bool ParseAnalogReply() override;

    BYTE GetSampleKind() const { return m_btStatus; }
    // Bits 0..6 of the marker: 1 while level samples come, 0 for signal samples.
    bool IsLevelKind() const { return (m_btKindMarker & 0x7F) == 1; }

    BYTE m_btKindMarker = KindChanged;
};
