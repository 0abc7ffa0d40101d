// The device command pattern: a command class is one SCPTPIPCmdRow row and one of the templates
// below. Frames are members of the command (its frame list points at them, so commands are not
// copyable), built in the constructor in sending order; result fields are plain members that
// the owner reads after code 0.
//
// A reading class checks the reply codes its row marks. A reply it does not recognise runs the
// command again from its first frame; the third such reply in a row fails the command with
// code 3 and result ResultBadReply, so a misbehaving device cannot hold a command for ever.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "bus/core/LCPTPIPCommand.h"
#include "bus/core/SCPTPIP_CmdRdAnalog.h"
#include "bus/devices/SCPTPIPCmdRow.h"

// Writes request bytes 3..6 of a frame (little-endian), keeping bytes 0..2 and the checksum.
void SCPTPIPSetArgument(LCPTPIPFrame& frame, DWORD argument);

// Sets the two bits of one output in a mask of two bits per output (output k in bits 2k, 2k+1):
// pairs[code] is the (high, low) pair for a code below pairCount; any other code clears both.
// An output at or beyond outputs changes nothing.
DWORD SCPTPIPSetOutputBits(DWORD mask, DWORD output, DWORD outputs, LONG code, const BYTE* pairs, DWORD pairCount);

class SCPTPIPDeviceCmd : public LCPTPIPCommand {
public:
    static constexpr DWORD kMismatchLimit = 3;
    // Result of a command failed by replies it did not recognise.
    static constexpr DWORD ResultBadReply = ERROR_INVALID_DATA;

    explicit SCPTPIPDeviceCmd(DWORD frames) : LCPTPIPCommand(frames) {}

    // A new start begins a new count of unrecognised replies.
    void OnQueued() override;

    void SetArgument(DWORD frame, DWORD argument);
    DWORD GetArgument(DWORD frame) const;
    DWORD GetMismatches() const { return m_dwMismatches; }

protected:
    bool ReplyCodeIs(DWORD frame, BYTE code) const;
    BYTE ReplyByte(DWORD frame, DWORD index) const;
    // What OnReply returns for a reply it does not recognise: true (run again), or after the
    // third in a row code 3 with ResultBadReply and false.
    bool RejectReply();
    // ... for a recognised one: code 0 and false.
    bool AcceptReply();

private:
    DWORD m_dwMismatches = 0;
};

namespace scptpip_detail {
template <std::size_t>
LCPTPIPFrameRepeat MakeFrame(DWORD replyLength)
{
    return LCPTPIPFrameRepeat(replyLength);
}
template <std::size_t... I>
std::array<LCPTPIPFrameRepeat, sizeof...(I)> MakeFrames(DWORD replyLength, std::index_sequence<I...>)
{
    return {{MakeFrame<I>(replyLength)...}};
}
}  // namespace scptpip_detail

// The frames of a row, its display name and its reply check.
template <const SCPTPIPCmdRow& S>
class SCPTPIPCmdFrames : public SCPTPIPDeviceCmd {
    static_assert(S.frameCount > 0 && S.frameCount <= SCPTPIPCmdRow::kMaxFrames, "frames of a command row");

public:
    static constexpr DWORD kFrames = S.frameCount;

    SCPTPIPCmdFrames()
        : SCPTPIPDeviceCmd(kFrames),
          m_Frames(scptpip_detail::MakeFrames(S.replyLength, std::make_index_sequence<kFrames>()))
    {
        for (DWORD i = 0; i < kFrames; ++i) {
            m_Frames[i].SetRequest(0, S.frames[i].code, S.frames[i].argument);
            AddFrame(&m_Frames[i]);
        }
    }

    std::string GetName() const override { return S.name; }

protected:
    bool RepliesMatch() const
    {
        for (DWORD i = 0; i < kFrames; ++i)
            if ((S.frames[i].flags & FrameCheck) && !ReplyCodeIs(i, static_cast<BYTE>(S.frames[i].code + 0x10)))
                return false;
        return true;
    }
    // The channel setter's rule: a channel the class serves rewrites every channel-dependent
    // frame as parameter + channel with the value byte; any other channel leaves the frames.
    void ApplyChanel(LONG chanel, BYTE value)
    {
        if (chanel < 0 || chanel >= S.chanels)
            return;
        for (DWORD i = 0; i < kFrames; ++i)
            if (S.frames[i].flags & FramePerChanel)
                SetArgument(i, static_cast<DWORD>(value) << 8 |
                                   ((S.frames[i].argument + static_cast<DWORD>(chanel)) & 0xFF));
    }

    std::array<LCPTPIPFrameRepeat, kFrames> m_Frames;
};

// A parameter read: the value bytes (reply bytes 4..) of each frame with a field go into its
// fields once every checked reply carries its code.
template <const SCPTPIPCmdRow& S>
class SCPTPIPCmdRd : public SCPTPIPCmdFrames<S> {
    static_assert(S.WidthsValid(), "one to three value bytes per frame");

public:
    static constexpr DWORD kFields = S.FieldCount();

    SCPTPIPCmdRd()
    {
        if constexpr (S.chanels > 0)
            this->ApplyChanel(0, 0);
    }

    void SetChanel(LONG chanel)
        requires(S.chanels > 0)
    {
        m_nChanel = chanel;
        this->ApplyChanel(chanel, 0);
    }

    bool OnReply() override
    {
        if (!this->RepliesMatch())
            return this->RejectReply();
        for (DWORD i = 0; i < this->kFrames; ++i)
            if (S.frames[i].field >= 0)
                for (DWORD k = 0; k < S.frames[i].width; ++k)
                    m_abValue[static_cast<DWORD>(S.frames[i].field) + k] = this->ReplyByte(i, 4 + k);
        return this->AcceptReply();
    }

    BYTE GetValue(DWORD field) const { return m_abValue.at(field); }
    signed char GetSigned(DWORD field) const { return static_cast<signed char>(m_abValue.at(field)); }

    LONG m_nChanel = 0;
    std::array<BYTE, kFields> m_abValue{};
};

// A parameter write: argument = value x 256 + parameter; any reply completes it.
template <const SCPTPIPCmdRow& S>
class SCPTPIPCmdWr : public SCPTPIPCmdFrames<S> {
public:
    SCPTPIPCmdWr()
    {
        if constexpr (S.chanels > 0)
            this->ApplyChanel(0, 0);
    }

    // Set the value first, then the channel.
    void SetChanel(LONG chanel)
        requires(S.chanels > 0)
    {
        m_nChanel = chanel;
        this->ApplyChanel(chanel, m_btValue);
    }

    LONG m_nChanel = 0;
    BYTE m_btValue = 0;
};

// How a two-channel analog read takes its samples from the 16-byte reply (code 0x35, up to ten
// samples in bytes 3..12, byte 13 a status or mode byte, byte 14 the number of samples).
struct SCPTPIPAnalogRow {
    bool reversed;  // the last sample of a record is reply byte 3
};

template <const SCPTPIPAnalogRow& S>
class SCPTPIPCmdRdAnalog10 : public SCPTPIP_CmdRdAnalog {
public:
    static constexpr DWORD kSamples = 10;

    SCPTPIPCmdRdAnalog10() : m_Frame(16)
    {
        m_Frame.SetRequest(0, 0x25, 0);
        AddFrame(&m_Frame);
        m_pSource = m_abSamples;
        m_dwSourceLength = kSamples;
    }

    void SetChanel(LONG chanel)
    {
        m_nChanel = chanel;
        if (chanel == 0 || chanel == 1)
            SCPTPIPSetArgument(m_Frame, static_cast<DWORD>(chanel));
    }

    bool ParseAnalogReply() override
    {
        const LCPTPIPPacket& reply = m_Frame.GetReplyPacket();
        if (reply.GetLength() < 16 || reply[2] != 0x35)
            return false;
        m_dwLostCount = 0;
        DWORD n = reply[14];
        for (BYTE& b : m_abSamples)
            b = 0;
        m_btStatus = reply[13];
        m_btSampleCount = 0;
        if (n == 0)
            return false;
        if (n > kSamples) {
            m_dwLostCount = n - kSamples;
            n = kSamples;
        }
        for (DWORD i = 0; i < n; ++i)
            m_abSamples[i] = reply[3 + (S.reversed ? n - 1 - i : i)];
        m_btSampleCount = static_cast<BYTE>(n);
        m_pSource = m_abSamples;
        m_dwSourceLength = kSamples;
        return AppendRecords();
    }

    LCPTPIPFrameRepeat m_Frame;
    LONG m_nChanel = 0;
    BYTE m_abSamples[kSamples] = {};
    BYTE m_btStatus = 0;
};
