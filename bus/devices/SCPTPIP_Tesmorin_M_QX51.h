// Command set of the two-channel byte-sum module "Тесморин-М QX51" (also used for
// "Тесморин-М QX23"): sensitivity 0x18/0x19, lower bound of the serviceability corridor
// 0x1C/0x1D, upper bound 0x1E/0x1F (channel 0/1), the control signal (0x35, reply 0x30) and the
// analog signal (0x25 channel 0, 0x2D channel 1, 8-byte replies).
//
// A parameter read of this family is answered with the values of consecutive parameters from
// reply byte 3 on, so one reply carries both channels; the channel field picks the bytes.
#pragma once

#include <initializer_list>

#include "bus/devices/SCPTPIPDeviceCmd.h"

// A result field of a read that takes reply byte (byte + channel) of one frame.
struct SCPTPIPChanelByte {
    BYTE frame;
    BYTE byte;
};

// The reply checks and fields of such a read: the exact reply code of each frame, the channels
// served and where each field lies.
struct SCPTPIPChanelBytesRow {
    static constexpr DWORD kMaxFields = 4;

    constexpr SCPTPIPChanelBytesRow(LONG ch, std::initializer_list<BYTE> codes,
                                    std::initializer_list<SCPTPIPChanelByte> f)
        : chanels(ch)
    {
        for (BYTE c : codes) {
            if (codeCount < SCPTPIPCmdRow::kMaxFrames)
                replyCodes[codeCount] = c;
            ++codeCount;
        }
        for (const SCPTPIPChanelByte& b : f) {
            if (fieldCount < kMaxFields)
                fields[fieldCount] = b;
            ++fieldCount;
        }
    }

    LONG chanels;
    DWORD codeCount = 0;
    BYTE replyCodes[SCPTPIPCmdRow::kMaxFrames] = {};
    DWORD fieldCount = 0;
    SCPTPIPChanelByte fields[kMaxFields] = {};
};

// Every reply must carry its code; then each field takes its byte for the channel in the channel
// field. A channel the class does not serve leaves the fields (the command still completes).
template <const SCPTPIPCmdRow& S, const SCPTPIPChanelBytesRow& R>
class SCPTPIPCmdRdChanelBytes : public SCPTPIPCmdFrames<S> {
    static_assert(R.codeCount == S.frameCount, "one reply code per frame");
    static_assert(R.fieldCount <= SCPTPIPChanelBytesRow::kMaxFields, "fields of a read");

public:
    static constexpr DWORD kFields = R.fieldCount;

    bool OnReply() override
    {
        for (DWORD i = 0; i < this->kFrames; ++i)
            if (!this->ReplyCodeIs(i, R.replyCodes[i]))
                return this->RejectReply();
        if (m_nChanel >= 0 && m_nChanel < R.chanels)
            for (DWORD f = 0; f < kFields; ++f)
                m_abValue[f] = this->ReplyByte(R.fields[f].frame, R.fields[f].byte + static_cast<DWORD>(m_nChanel));
        return this->AcceptReply();
    }

    BYTE GetValue(DWORD field) const { return m_abValue.at(field); }

    LONG m_nChanel = 0;
    std::array<BYTE, kFields> m_abValue{};
};

// A write whose frames each carry a value of their own: argument = value of the frame x 256 +
// parameter + channel. Set the values first, then the channel.
template <const SCPTPIPCmdRow& S>
class SCPTPIPCmdWrEach : public SCPTPIPCmdFrames<S> {
public:
    SCPTPIPCmdWrEach() { Apply(0); }

    void SetChanel(LONG chanel)
    {
        m_nChanel = chanel;
        Apply(chanel);
    }

    LONG m_nChanel = 0;
    std::array<BYTE, S.frameCount> m_abValue{};

private:
    void Apply(LONG chanel)
    {
        if (chanel < 0 || chanel >= S.chanels)
            return;
        for (DWORD i = 0; i < this->kFrames; ++i)
            if (S.frames[i].flags & FramePerChanel)
                this->SetArgument(i, static_cast<DWORD>(m_abValue[i]) << 8 |
                                         ((S.frames[i].argument + static_cast<DWORD>(chanel)) & 0xFF));
    }
};

// ---------------------------------------------------------------- reads

inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX51_CmdRdPar{"Чтение параметров", 0, {{0x82, 0x18}}};
inline constexpr SCPTPIPChanelBytesRow kSCPTPIP_Tesmorin_M_QX51_CmdRdParBytes{2, {0x92}, {{0, 3}}};

class SCPTPIP_Tesmorin_M_QX51_CmdRdPar final
    : public SCPTPIPCmdRdChanelBytes<kSCPTPIP_Tesmorin_M_QX51_CmdRdPar, kSCPTPIP_Tesmorin_M_QX51_CmdRdParBytes> {
public:
    BYTE GetLevel() const { return GetValue(0); }
};

// The corridor (reply 1: lower 0, lower 1, upper 0, upper 1 in bytes 3..6) and the control
// signal (reply 2, code 0x30: channel 0, channel 1 in bytes 3, 4).
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX51_CmdRdBound{
    "Чтение порогов контроля", 0, {{0x82, 0x1C}, {0x35, 0}}};
inline constexpr SCPTPIPChanelBytesRow kSCPTPIP_Tesmorin_M_QX51_CmdRdBoundBytes{
    2, {0x92, 0x30}, {{0, 3}, {0, 5}, {1, 3}}};

class SCPTPIP_Tesmorin_M_QX51_CmdRdBound final
    : public SCPTPIPCmdRdChanelBytes<kSCPTPIP_Tesmorin_M_QX51_CmdRdBound, kSCPTPIP_Tesmorin_M_QX51_CmdRdBoundBytes> {
public:
    enum Field : DWORD { Lower, Upper, Signal };
    BYTE GetLower() const { return GetValue(Lower); }
    BYTE GetUpper() const { return GetValue(Upper); }
    BYTE GetSignal() const { return GetValue(Signal); }
    // Where the signal stands in the corridor, 0..6 (3 when the bounds are equal); meant for a
    // signal inside the corridor.
    BYTE GetSignalPosition() const;
};

// ---------------------------------------------------------------- writes

inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX51_CmdWrLevel{
    "Регулировка чувствительности", 2, {{0x83, 0x18, FramePerChanel}}};

class SCPTPIP_Tesmorin_M_QX51_CmdWrLevel final : public SCPTPIPCmdWr<kSCPTPIP_Tesmorin_M_QX51_CmdWrLevel> {};

// Frame 1 the lower bound, frame 2 the upper bound; the device dialog writes a corridor F as
// lower F and upper F + 32.
inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX51_CmdWrBound{
    "Регулировка центра коридора исправности", 2, {{0x83, 0x1C, FramePerChanel}, {0x83, 0x1E, FramePerChanel}}};

class SCPTPIP_Tesmorin_M_QX51_CmdWrBound final : public SCPTPIPCmdWrEach<kSCPTPIP_Tesmorin_M_QX51_CmdWrBound> {
public:
    enum Field : DWORD { Lower, Upper };
};

// ---------------------------------------------------------------- analog signal

// One 8-byte frame: 0x25 for channel 0, 0x2D for channel 1, answered by 0x20 + k or 0x28 + k:
// k 1..4 samples in bytes 3.., 5 or 6 samples of which only four fit (0, then missing), 7 a
// lost count in bytes 3..6.
class SCPTPIP_Tesmorin_M_QX51_CmdRdAnalog final : public SCPTPIP_CmdRdAnalog {
public:
    static constexpr DWORD kSamples = 4;

    SCPTPIP_Tesmorin_M_QX51_CmdRdAnalog();

    // Channel 0 or 1 rewrites the request (byte 0, code, argument 0); any other is only stored.
    void SetChanel(LONG chanel);
    bool ParseAnalogReply() override;

    LCPTPIPFrameRepeat m_Frame;
    LONG m_nChanel = 0;
    BYTE m_abSamples[kSamples] = {};
};
