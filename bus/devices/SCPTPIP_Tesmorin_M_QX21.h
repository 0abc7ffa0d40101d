// Command set of the two-channel detector modules "Тесморин-М QX21" and "Тесморин-М QX22":
// sensitivity level L (parameters 0x00/0x01), modes A (0x30/0x31), H (0x40/0x41) and F
// (0x50/0x51), temperature (0x90, signed °C), heater fitted (0xE0, 1 = fitted), the analog
// signal of a channel and the extended output control of up to 16 relays.
#pragma once

#include "bus/devices/SCPTPIPDeviceCmd.h"

// ---------------------------------------------------------------- reads

// Level of the channel in frame 1 (the owner writes argument 0 or 1 itself), temperature.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX21_CmdRdPar{
    "Чтение параметров", 0, {{0x82, 0x00, FrameCheck, 0}, {0x82, 0x90, FrameCheck, 1}}};

class SCPTPIP_Tesmorin_M_QX21_CmdRdPar final : public SCPTPIPCmdRd<kSCPTPIP_Tesmorin_M_QX21_CmdRdPar> {
public:
    enum Field : DWORD { Level, Temperature };
    BYTE GetLevel() const { return GetValue(Level); }
    signed char GetTemperature() const { return GetSigned(Temperature); }
};

inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX21_CmdRdMod{
    "Чтение значений режимов F, A и H",
    2,
    {{0x82, 0x50, FrameCheck | FramePerChanel, 0},
     {0x82, 0x30, FrameCheck | FramePerChanel, 1},
     {0x82, 0x40, FrameCheck | FramePerChanel, 2}}};

class SCPTPIP_Tesmorin_M_QX21_CmdRdMod final : public SCPTPIPCmdRd<kSCPTPIP_Tesmorin_M_QX21_CmdRdMod> {
public:
    enum Field : DWORD { ModeF, ModeA, ModeH };
};

inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX21_CmdRdHeat{
    "Чтение параметров", 0, {{0x82, 0xE0, FrameCheck, 0}}};

class SCPTPIP_Tesmorin_M_QX21_CmdRdHeat final : public SCPTPIPCmdRd<kSCPTPIP_Tesmorin_M_QX21_CmdRdHeat> {
public:
    bool HasHeater() const { return GetValue(0) == 1; }
};

// ---------------------------------------------------------------- writes

inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX21_CmdWrLevel{
    "Регулировка чувствительности", 2, {{0x83, 0x00, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX21_CmdWrModeA{
    "Регулировка режима A", 2, {{0x83, 0x30, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX21_CmdWrModeF{
    "Регулировка центра коридора исправности", 2, {{0x83, 0x50, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX21_CmdWrModeH{
    "Регулировка режима H", 2, {{0x83, 0x40, FramePerChanel}}};

class SCPTPIP_Tesmorin_M_QX21_CmdWrLevel final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX21_CmdWrLevel> {};
class SCPTPIP_Tesmorin_M_QX21_CmdWrModeA final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX21_CmdWrModeA> {};
class SCPTPIP_Tesmorin_M_QX21_CmdWrModeF final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX21_CmdWrModeF> {};
class SCPTPIP_Tesmorin_M_QX21_CmdWrModeH final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX21_CmdWrModeH> {};

// ---------------------------------------------------------------- analog signal

// Samples newest first in the reply: the last sample of a record is reply byte 3. Byte 13 is a
// status byte the command keeps.
inline constexpr SCPTPIPAnalogRow kSCPTPIP_Tesmorin_M_QX21_CmdRdAnalog{true};

class SCPTPIP_Tesmorin_M_QX21_CmdRdAnalog final : public SCPTPIPCmdRdAnalog10<kSCPTPIP_Tesmorin_M_QX21_CmdRdAnalog> {};

// ---------------------------------------------------------------- extended output control

// The relays of a CRC device: two bits per output 0..15 (1,1 on; 1,0 off; 0,0 not controlled).
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX21_CmdExtControl{
    "Управление выходным каналом", 0, {{0x8F, 0x00, FrameCheck}}};

class SCPTPIP_Tesmorin_M_QX21_CmdExtControl final : public SCPTPIPCmdFrames<kSCPTPIP_Tesmorin_M_QX21_CmdExtControl> {
public:
    static constexpr DWORD kOutputs = 16;

    // Code 0 relay on, 1 relay off, any other code not controlled; an output of 16 or more
    // changes no bit. The mask then goes into the request with a fresh checksum.
    void SetOutput(DWORD output, LONG code);
    // A 0x9F reply empties the mask (the request keeps the mask sent), so that the next
    // output-relay update builds it from zero.
    bool OnReply() override;

    DWORD m_dwMask = 0;
};
