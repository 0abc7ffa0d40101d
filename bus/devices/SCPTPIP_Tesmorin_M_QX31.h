// Command set of the two-channel module "Тесморин-М QX31". Registers of channel c (0 or 1):
// channel mode c, processing threshold 4 + c, resistance 24 + c (units of 10 kOhm, read only),
// modes L 40 + c, L. 42 + c, H 44 + c, H. 46 + c, U 48 + c, attention counter reset 52 + c
// (write 1), attention threshold 56 + c, attention reset time 60 + c (tenths of a minute, 100 no
// reset), automatic tuning 96 + c (write 16 start, 0 cancel); module: operating hours 0x80
// (24 bits, reply bytes 4..6), temperature 0x81 (signed °C).
#pragma once

#include "bus/devices/SCPTPIPDeviceCmd.h"

// A parameter read whose frame W reads a 24-bit value (reply bytes 4..6, little-endian) into
// the wide field besides the value bytes of the other frames; the same reply checks decide.
template <class Base, DWORD W>
class SCPTPIPCmdRdWide : public Base {
    static_assert(W < Base::kFrames, "the wide frame is one of the command's frames");

public:
    bool OnReply() override
    {
        // The base checks the codes again and notifies; the wide field is set first, so that
        // the subscribers see it, and only for replies the base will take.
        if (this->RepliesMatch())
            m_dwWide = static_cast<DWORD>(this->ReplyByte(W, 4)) | static_cast<DWORD>(this->ReplyByte(W, 5)) << 8 |
                       static_cast<DWORD>(this->ReplyByte(W, 6)) << 16;
        return Base::OnReply();
    }

    DWORD m_dwWide = 0;
};

// ---------------------------------------------------------------- reads

// Threshold, resistance, attention threshold and reset time of the channel, then temperature and
// operating hours; the threshold and temperature replies are checked.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdRdPar{"Чтение параметров",
                                                                 2,
                                                                 {{0x82, 4, FrameCheck | FramePerChanel, 0},
                                                                  {0x82, 24, FramePerChanel, 1},
                                                                  {0x82, 56, FramePerChanel, 2},
                                                                  {0x82, 60, FramePerChanel, 3},
                                                                  {0x82, 0x81, FrameCheck, 4},
                                                                  {0x82, 0x80}}};

// The fields of the QX31 and QX32 parameter reads, over the read of each.
template <class Read>
class SCPTPIP_Tesmorin_M_QX3x_ParFields : public SCPTPIPCmdRdWide<Read, 5> {
public:
    enum Field : DWORD { Porog, Resistance, PorogCut, ResetTime, Temperature };
    BYTE GetPorog() const { return this->GetValue(Porog); }
    BYTE GetResistance() const { return this->GetValue(Resistance); }
    BYTE GetPorogCut() const { return this->GetValue(PorogCut); }
    BYTE GetResetTime() const { return this->GetValue(ResetTime); }
    signed char GetTemperature() const { return this->GetSigned(Temperature); }
    DWORD GetHours() const { return this->m_dwWide; }
};

class SCPTPIP_Tesmorin_M_QX31_CmdRdPar final
    : public SCPTPIP_Tesmorin_M_QX3x_ParFields<SCPTPIPCmdRd<kSCPTPIP_Tesmorin_M_QX31_CmdRdPar>> {};

inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdRdMod{"Чтение значений режимов L, H и U",
                                                                 2,
                                                                 {{0x82, 40, FrameCheck | FramePerChanel, 0},
                                                                  {0x82, 42, FrameCheck | FramePerChanel, 1},
                                                                  {0x82, 44, FrameCheck | FramePerChanel, 2},
                                                                  {0x82, 46, FrameCheck | FramePerChanel, 3},
                                                                  {0x82, 48, FrameCheck | FramePerChanel, 4}}};

class SCPTPIP_Tesmorin_M_QX31_CmdRdMod final : public SCPTPIPCmdRd<kSCPTPIP_Tesmorin_M_QX31_CmdRdMod> {
public:
    enum Field : DWORD { ModeL, ModeLP, ModeH, ModeHP, ModeU };
};

// Tuning state of a channel; no setter: the owner writes the channel field and the argument
// 96 + channel itself.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdRdAuto{
    "Чтение состояния автонастройки", 0, {{0x82, 96, FrameCheck, 0}}};

class SCPTPIP_Tesmorin_M_QX31_CmdRdAuto final : public SCPTPIPCmdRd<kSCPTPIP_Tesmorin_M_QX31_CmdRdAuto> {
public:
    enum Phase { Idle, Noise, Cut, Impact, Unknown };
    BYTE GetState() const { return GetValue(0); }
    // 0 idle; 16..26 noise, 32..42 cuts, 48..58 impacts, step = state - 16, - 32, - 48; any
    // other state is Unknown (nothing to show). The step is 0 unless measuring.
    static Phase DecodeState(BYTE state, BYTE& step);
};

// ---------------------------------------------------------------- writes

inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdWrAuto{"Автонастройка", 2, {{0x83, 96, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdWrModeL{
    "Регулировка режима L", 2, {{0x83, 40, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdWrModeLP{
    "Регулировка режима L.", 2, {{0x83, 42, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdWrModeH{
    "Регулировка режима H", 2, {{0x83, 44, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdWrModeHP{
    "Регулировка режима H.", 2, {{0x83, 46, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdWrModeU{
    "Регулировка режима U", 2, {{0x83, 48, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdWrPorog{
    "Регулировка порога обработки", 2, {{0x83, 4, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdWrPorogCut{
    "Регулировка порога <Внимание>", 2, {{0x83, 56, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdWrResetTime{
    "Регулировка времени сброса", 2, {{0x83, 60, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdWrState{
    "Изменение режима канала", 2, {{0x83, 0, FramePerChanel}}};

class SCPTPIP_Tesmorin_M_QX31_CmdWrAuto final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX31_CmdWrAuto> {
public:
    static constexpr BYTE kStart = 16;
    static constexpr BYTE kCancel = 0;
};
class SCPTPIP_Tesmorin_M_QX31_CmdWrModeL final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX31_CmdWrModeL> {};
class SCPTPIP_Tesmorin_M_QX31_CmdWrModeLP final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX31_CmdWrModeLP> {};
class SCPTPIP_Tesmorin_M_QX31_CmdWrModeH final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX31_CmdWrModeH> {};
class SCPTPIP_Tesmorin_M_QX31_CmdWrModeHP final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX31_CmdWrModeHP> {};
class SCPTPIP_Tesmorin_M_QX31_CmdWrModeU final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX31_CmdWrModeU> {};
class SCPTPIP_Tesmorin_M_QX31_CmdWrPorog final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX31_CmdWrPorog> {};
class SCPTPIP_Tesmorin_M_QX31_CmdWrPorogCut final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX31_CmdWrPorogCut> {};
class SCPTPIP_Tesmorin_M_QX31_CmdWrResetTime final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX31_CmdWrResetTime> {};
class SCPTPIP_Tesmorin_M_QX31_CmdWrState final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX31_CmdWrState> {};

// Resets the attention counter of a channel (register 52 + channel, value 1). No setter: the owner
// writes the channel field and the argument (0x134 channel 0, 0x135 channel 1) itself.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX31_CmdWrResetCut{"Сброс <Внимание>", 0, {{0x83, 52 + 1 * 256}}};

class SCPTPIP_Tesmorin_M_QX31_CmdWrResetCut final : public SCPTPIPCmdFrames<kSCPTPIP_Tesmorin_M_QX31_CmdWrResetCut> {
public:
    LONG m_nChanel = 0;
};
