/*
 * Gives device commands their request encoding, bounds-checked reply access and retry decision. A
 * derived OnReply tests replies with ReplyCodeIs, then ends in AcceptReply or RejectReply, which
 * share a mismatch counter that OnQueued clears.
 */
#include "bus/devices/SCPTPIPDeviceCmd.h"

void SCPTPIPSetArgument(LCPTPIPFrame& frame, DWORD argument)
{
    LCPTPIPPacket& request = frame.GetRequestPacket();
    for (DWORD i = 0; i < 4; ++i)
        request[3 + i] = static_cast<BYTE>(argument >> (8 * i));
}

DWORD SCPTPIPSetOutputBits(DWORD mask, DWORD output, DWORD outputs, LONG code, const BYTE* pairs, DWORD pairCount)
{
    if (output >= outputs || output >= 16)
        return mask;
    // The sign is tested before the cast, since a negative code would turn into a huge index.
    const DWORD pair = (code >= 0 && static_cast<DWORD>(code) < pairCount) ? (pairs[code] & 3u) : 0u;
    const DWORD shift = 2 * output;
    // Mask 0xFF, output 1 and pair 2 give shift 2: clearing leaves 0xF3, and adding 0x8 gives
    // 0xFB.
    return (mask & ~(3u << shift)) | (pair << shift);
}

void SCPTPIPDeviceCmd::OnQueued()
{
    m_dwMismatches = 0;
    LCPTPIPCommand::OnQueued();
}

void SCPTPIPDeviceCmd::SetArgument(DWORD frame, DWORD argument)
{
    if (frame < GetFrameCount())
        if (LCPTPIPFrame* f = GetFrame(frame))
            SCPTPIPSetArgument(*f, argument);
}

DWORD SCPTPIPDeviceCmd::GetArgument(DWORD frame) const
{
    const LCPTPIPFrame* f = frame < GetFrameCount() ? GetFrame(frame) : nullptr;
    return f ? f->GetRequestPacket().GetValue() : 0;
}

bool SCPTPIPDeviceCmd::ReplyCodeIs(DWORD frame, BYTE code) const
{
    const LCPTPIPFrame* f = frame < GetFrameCount() ? GetFrame(frame) : nullptr;
    return f && f->GetReplyPacket().GetLength() > 2 && f->GetReplyPacket()[2] == code;
}

BYTE SCPTPIPDeviceCmd::ReplyByte(DWORD frame, DWORD index) const
{
    const LCPTPIPFrame* f = frame < GetFrameCount() ? GetFrame(frame) : nullptr;
    // A missing byte reads as 0, the same as a real zero.
    return (f && index < f->GetReplyPacket().GetLength()) ? f->GetReplyPacket()[index] : 0;
}

bool SCPTPIPDeviceCmd::RejectReply()
{
    // The first two mismatches return true, the third falls through.
    if (++m_dwMismatches < kMismatchLimit)
        return true;
    m_dwMismatches = 0;
    // The result is set before the notice so that handlers can read it.
    SetResult(ResultBadReply);
    Notify(CodeReceiveError);
    return false;
}

bool SCPTPIPDeviceCmd::AcceptReply()
{
    m_dwMismatches = 0;
    Notify(CodeDone);
    return false;
}
