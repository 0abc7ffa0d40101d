// Command set of the four-channel module "Тесморин-М QX32", the sister of the QX31 set.
// Registers of channel c (0..3): channel mode 0x00 + c (bit 0 on, bit 1 gain, bit 2 the 50 Hz
// filter: 0, 1, 3, 5, 7), processing threshold 0x04 + c, channel type 0x08 + c (0 or 1),
// resistance 0x18 + c (units of 10 kOhm, read only), modes L 0x28 + c, L. 0x2C + c, H 0x30 + c,
// H. 0x34 + c, attention threshold 0x3C + c, attention time 0x40 + c, automatic tuning 0x60 + c
// (read 0 idle, 1 or 17 noise, 2 cuts, 3 impacts; write 17 start, 0 cancel); module: operating
// hours 0x80 (24 bits), temperature 0x81 (signed °C).
//
// The channel setters do not store the channel: the owner writes the channel field (and a
// write's value field) first. A channel outside 0..3 changes no frame, since parameter + channel
// would address the next register block (a threshold written as a channel type).
#pragma once

#include "bus/devices/SCPTPIP_Tesmorin_M_QX31.h"

template <const SCPTPIPCmdRow& S>
class SCPTPIPCmdRdQX32 : public SCPTPIPCmdRd<S> {
public:
    void SetChanel(LONG chanel) { this->ApplyChanel(chanel, 0); }
};

template <const SCPTPIPCmdRow& S>
class SCPTPIPCmdWrQX32 : public SCPTPIPCmdWr<S> {
public:
    void SetChanel(LONG chanel) { this->ApplyChanel(chanel, this->m_btValue); }
};

// ---------------------------------------------------------------- reads

inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdRdPar{"Чтение параметров",
                                                                 4,
                                                                 {{0x82, 0x04, FrameCheck | FramePerChanel, 0},
                                                                  {0x82, 0x18, FramePerChanel, 1},
                                                                  {0x82, 0x3C, FramePerChanel, 2},
                                                                  {0x82, 0x40, FramePerChanel, 3},
                                                                  {0x82, 0x81, FrameCheck, 4},
                                                                  {0x82, 0x80}}};

class SCPTPIP_Tesmorin_M_QX32_CmdRdPar final
    : public SCPTPIP_Tesmorin_M_QX3x_ParFields<SCPTPIPCmdRdQX32<kSCPTPIP_Tesmorin_M_QX32_CmdRdPar>> {};

inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdRdMod{"Чтение значений режимов L и H",
                                                                 4,
                                                                 {{0x82, 0x28, FrameCheck | FramePerChanel, 0},
                                                                  {0x82, 0x2C, FrameCheck | FramePerChanel, 1},
                                                                  {0x82, 0x30, FrameCheck | FramePerChanel, 2},
                                                                  {0x82, 0x34, FrameCheck | FramePerChanel, 3}}};

class SCPTPIP_Tesmorin_M_QX32_CmdRdMod final : public SCPTPIPCmdRdQX32<kSCPTPIP_Tesmorin_M_QX32_CmdRdMod> {
public:
    enum Field : DWORD { ModeL, ModeLP, ModeH, ModeHP };
};

inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdRdAuto{
    "Чтение состояния автонастройки", 4, {{0x82, 0x60, FrameCheck | FramePerChanel, 0}}};

class SCPTPIP_Tesmorin_M_QX32_CmdRdAuto final : public SCPTPIPCmdRdQX32<kSCPTPIP_Tesmorin_M_QX32_CmdRdAuto> {
public:
    BYTE GetState() const { return GetValue(0); }
};

// ---------------------------------------------------------------- writes

inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdWrState{
    "Изменение режима канала", 4, {{0x83, 0x00, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdWrPorog{
    "Регулировка порога обработки", 4, {{0x83, 0x04, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdWrType{
    "Изменение типа канала", 4, {{0x83, 0x08, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdWrModeL{
    "Регулировка режима L", 4, {{0x83, 0x28, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdWrModeLP{
    "Регулировка режима L.", 4, {{0x83, 0x2C, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdWrModeH{
    "Регулировка режима H", 4, {{0x83, 0x30, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdWrModeHP{
    "Регулировка режима H.", 4, {{0x83, 0x34, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdWrPorogCut{
    "Регулировка порога <Внимание>", 4, {{0x83, 0x3C, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdWrResetTime{
    "Регулировка времени сброса", 4, {{0x83, 0x40, FramePerChanel}}};
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX32_CmdWrAuto{"Автонастройка", 4, {{0x83, 0x60, FramePerChanel}}};

// The reply carries the mode the module now has (byte 4, code unchecked); it becomes the value
// field when the channel field is 0..3.
class SCPTPIP_Tesmorin_M_QX32_CmdWrState final : public SCPTPIPCmdWrQX32<kSCPTPIP_Tesmorin_M_QX32_CmdWrState> {
public:
    bool OnReply() override;
};
class SCPTPIP_Tesmorin_M_QX32_CmdWrPorog final : public SCPTPIPCmdWrQX32<kSCPTPIP_Tesmorin_M_QX32_CmdWrPorog> {};
class SCPTPIP_Tesmorin_M_QX32_CmdWrType final : public SCPTPIPCmdWrQX32<kSCPTPIP_Tesmorin_M_QX32_CmdWrType> {};
class SCPTPIP_Tesmorin_M_QX32_CmdWrModeL final : public SCPTPIPCmdWrQX32<kSCPTPIP_Tesmorin_M_QX32_CmdWrModeL> {};
class SCPTPIP_Tesmorin_M_QX32_CmdWrModeLP final : public SCPTPIPCmdWrQX32<kSCPTPIP_Tesmorin_M_QX32_CmdWrModeLP> {};
class SCPTPIP_Tesmorin_M_QX32_CmdWrModeH final : public SCPTPIPCmdWrQX32<kSCPTPIP_Tesmorin_M_QX32_CmdWrModeH> {};
class SCPTPIP_Tesmorin_M_QX32_CmdWrModeHP final : public SCPTPIPCmdWrQX32<kSCPTPIP_Tesmorin_M_QX32_CmdWrModeHP> {};
class SCPTPIP_Tesmorin_M_QX32_CmdWrPorogCut final : public SCPTPIPCmdWrQX32<kSCPTPIP_Tesmorin_M_QX32_CmdWrPorogCut> {};
class SCPTPIP_Tesmorin_M_QX32_CmdWrResetTime final : public SCPTPIPCmdWrQX32<kSCPTPIP_Tesmorin_M_QX32_CmdWrResetTime> {
};
class SCPTPIP_Tesmorin_M_QX32_CmdWrAuto final : public SCPTPIPCmdWrQX32<kSCPTPIP_Tesmorin_M_QX32_CmdWrAuto> {
public:
    static constexpr BYTE kStart = 17;
    static constexpr BYTE kCancel = 0;
};
