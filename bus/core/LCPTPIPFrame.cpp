/*
 * Builds request packets, checks replies and decides after each exchange whether to send again.
 * The base frame supplies the checksums and gives up on any error, the repeat frame counts
 * consecutive failures against limits, and the standard frame walks one device from identification
 * by serial to steady polling. The code here transfers nothing itself: PrepareRequest must run
 * before a send, and one of the On handlers must report the outcome. In the standard frame that
 * outcome is kept in m_nLastEvent, and the next PrepareRequest combines it with m_nState and the
 * bytes still in m_Reply to choose the next request.
 */
#include "bus/core/LCPTPIPFrame.h"

#include <algorithm>

#include "bus/core/LCPTPIPBaudCode.h"
#include "bus/core/LCPTPIPCheckSum.h"
#include "bus/core/LCPTPIPDevice.h"

// ---------------------------------------------------------------- LCPTPIPFrame

LCPTPIPFrame::LCPTPIPFrame(DWORD requestLength, DWORD replyLength)
    : m_Request(requestLength), m_Reply(replyLength)
{
}

LCPTPIPFrame::~LCPTPIPFrame() = default;

// Byte 1 is left alone, so callers set it themselves or keep the earlier one. The value goes low
// byte first: 0x12345678 fills bytes 3 to 6 with 78 56 34 12. The request must hold at least 7
// bytes.
void LCPTPIPFrame::SetRequest(BYTE address, BYTE code, DWORD value)
{
    m_Request[0] = address;
    m_Request[2] = code;
    for (DWORD i = 0; i < 4; ++i)
        m_Request[3 + i] = static_cast<BYTE>(value >> (8 * i));
}

// Sums one block from pos and leaves pos on that block's last byte, where the checksum belongs;
// the caller steps past it to reach the next block. With ProtocolCrc the whole packet is one
// block, so 8 bytes give a sum over 7 and pos 7, and the next call returns false.
bool LCPTPIPFrame::CalcCheckSum(const LCPTPIPPacket& buf, DWORD& pos, BYTE& sum)
{
    const DWORD length = buf.GetLength();
    if (m_nProtocol == ProtocolCrc)
        m_dwBlockLength = length;
    else if (m_nProtocol != ProtocolByteSum)
        return false;
    // Testing pos > length first keeps the unsigned length - pos from wrapping; a block that does
    // not fit whole is not summed.
    if (m_dwBlockLength == 0 || pos > length || m_dwBlockLength > length - pos)
        return false;
    const DWORD n = m_dwBlockLength - 1;
    const BYTE* p = buf.GetBytes() + pos;
    sum = m_nProtocol == ProtocolCrc ? LCPTPIPCrc8(p, n) : LCPTPIPByteSum(p, n);
    pos += n;
    return true;
}

void LCPTPIPFrame::SetCheckSum()
{
    DWORD pos = 0;
    BYTE sum = 0;
    while (CalcCheckSum(m_Request, pos, sum)) {
        m_Request[pos] = sum;
        ++pos;
    }
}

// True also when there is no block to check, as with an empty reply or a protocol without a
// checksum.
bool LCPTPIPFrame::IsReplyValid()
{
    DWORD pos = 0;
    BYTE sum = 0;
    while (CalcCheckSum(m_Reply, pos, sum)) {
        if (m_Reply[pos] != sum)
            return false;
        ++pos;
    }
    return true;
}

void LCPTPIPFrame::ResetReply()
{
    if (m_Reply.GetLength() == 0)
        return;
    std::fill_n(m_Reply.GetBytes(), m_Reply.GetLength(), BYTE{0});
    DWORD pos = 0;
    BYTE sum = 0;
    while (CalcCheckSum(m_Reply, pos, sum)) {
        // The complement never equals the sum, so a zeroed or stale buffer cannot pass
        // IsReplyValid as a received reply.
        m_Reply[pos] = static_cast<BYTE>(~sum);
        ++pos;
    }
}

bool LCPTPIPFrame::Reset(LONG*) { return true; }

bool LCPTPIPFrame::PrepareRequest()
{
    ResetReply();
    return true;
}

bool LCPTPIPFrame::OnReplyOk() { return true; }
bool LCPTPIPFrame::OnSendError(DWORD) { return false; }
bool LCPTPIPFrame::OnReceiveError(DWORD) { return false; }
bool LCPTPIPFrame::OnCheckSumError() { return false; }
bool LCPTPIPFrame::OnTimeout() { return false; }

// ---------------------------------------------------------------- LCPTPIPFrameRepeat

namespace {

// Adds one failure; true while the count stays below the limit (send the request again).
bool CountRepeat(DWORD& count, DWORD limit)
{
    // With a limit of 5 the first four failures return true; the fifth returns false and starts
    // the count afresh.
    ++count;
    if (count < limit)
        return true;
    count = 0;
    return false;
}

}  // namespace

LCPTPIPFrameRepeat::LCPTPIPFrameRepeat(DWORD replyLength) : LCPTPIPFrame(8, replyLength) {}

bool LCPTPIPFrameRepeat::Reset(LONG*)
{
    m_dwCheckSumCount = 0;
    m_dwTimeoutCount = 0;
    return true;
}

bool LCPTPIPFrameRepeat::OnReplyOk()
{
    m_dwCheckSumCount = 0;
    m_dwTimeoutCount = 0;
    return true;
}

bool LCPTPIPFrameRepeat::OnCheckSumError() { return CountRepeat(m_dwCheckSumCount, m_dwCheckSumLimit); }
bool LCPTPIPFrameRepeat::OnTimeout() { return CountRepeat(m_dwTimeoutCount, m_dwTimeoutLimit); }

// ---------------------------------------------------------------- LCPTPIPFrameStd

LCPTPIPFrameStd::LCPTPIPFrameStd(BYTE address, DWORD serial)
    : LCPTPIPFrame(8, 8), m_btAddress(address), m_dwSerial(serial)
{
    SetState(StateE1);
}

void LCPTPIPFrameStd::SetIdentity(BYTE address, DWORD serial)
{
    m_btAddress = address;
    m_dwSerial = serial;
}

// The limits change only in E1 and 8C, so the steps that PrepareRequest takes between them keep
// E1's limit of 1. ED and 8C keep the line byte that E2 or E4 put in byte 1. The checksum comes
// last because it covers all these bytes.
void LCPTPIPFrameStd::SetState(LONG state, DWORD pollValue)
{
    m_nState = state;
    m_Reply.SetCount(state == State8C && m_nProtocol == ProtocolCrc ? 16 : 8);
    const BYTE lineByte = m_pDevice ? m_pDevice->GetLineByte() : 0xFF;
    switch (state) {
    case StateE1:
        SetRequest(0, 0xE1, m_dwSerial);
        m_Request[1] = 0;
        m_dwCheckSumLimit = 1;
        m_dwTimeoutLimit = 1;
        break;
    case StateE5:
        SetRequest(0, 0xE5, m_dwSerial);
        m_Request[1] = 0x70;
        break;
    case StateE2:
    case StateE4:
        SetRequest(m_btAddress, state == StateE2 ? 0xE2 : 0xE4, m_dwSerial);
        m_Request[1] = lineByte;
        break;
    case StateED:
        // Without a device the code of 4800 baud; the poll command always has one.
        SetRequest(m_btAddress, 0xED, LCPTPIPBaudCode(m_pDevice ? m_pDevice->GetSpeed() : 4800));
        break;
    case State8C:
        SetRequest(m_btAddress, 0x8C, pollValue);
        m_dwCheckSumLimit = 5;
        m_dwTimeoutLimit = 5;
        break;
    default:
        break;
    }
    SetCheckSum();
}

void LCPTPIPFrameStd::Restart()
{
    SetState(StateE1);
}

// Handles 16 two-bit fields: a field sent as 1 and answered with 3 becomes 0, any other becomes 1.
// Sent 0x55555555 and received 0x00000003 give 0x55555554; the poll after that sends 1 in field 0
// again.
DWORD LCPTPIPFrameStd::NextPollValue(DWORD sent, DWORD received)
{
    DWORD next = 0;
    for (int k = 0; k < 16; ++k) {
        const DWORD s = (sent >> (2 * k)) & 3u;
        const DWORD r = (received >> (2 * k)) & 3u;
        if (!(s == 1 && r == 3))
            next |= 1u << (2 * k);
    }
    return next;
}

bool LCPTPIPFrameStd::Reset(LONG*)
{
    Restart();
    m_nLastEvent = EventNone;
    m_dwCheckSumCount = 0;
    m_dwTimeoutCount = 0;
    return true;
}

// After good replies ProtocolByteSum goes E1, E2 or E4, 8C; otherwise the path is E1, E5, E2 or
// E4, ED, 8C. The old reply steers the choice, so ResetReply has to come last.
bool LCPTPIPFrameStd::PrepareRequest()
{
    const bool byteSum = m_nProtocol == ProtocolByteSum;
    switch (m_nLastEvent) {
    case EventReplyOk:
        switch (m_nState) {
        case StateE1: {
            const LONG bound = m_Reply[1] == m_btAddress ? StateE2 : StateE4;
            if (byteSum) {
                SetState(bound);
            } else {
                m_nStateAfterE5 = bound;
                SetState(StateE5);
            }
            break;
        }
        case StateE5:
            // E5 is repeated for as long as byte 1 of the reply is 0.
            SetState(m_Reply[1] == 0 ? StateE5 : m_nStateAfterE5);
            break;
        case StateE2:
        case StateE4:
            if (byteSum)
                SetState(State8C, 0x55555555u);
            else
                SetState(StateED);
            break;
        case StateED:
            SetState(State8C, byteSum ? 0x55555555u : 0u);
            break;
        case State8C:
            SetState(State8C, byteSum ? NextPollValue(m_Request.GetValue(), m_Reply.GetValue()) : 0u);
            break;
        default:
            Restart();
            break;
        }
        break;
    case EventCheckSumError:
    case EventTimeout:
        break;  // the same request again
    default:
        Restart();
        break;
    }
    ResetReply();
    return true;
}

bool LCPTPIPFrameStd::OnReplyOk()
{
    m_nLastEvent = EventReplyOk;
    if (m_nProtocol == ProtocolCrc && m_pDevice && m_Request[2] == 0xED && m_Reply[2] == 0xFD)
        m_pDevice->SetDefaultSpeed(false);
    m_dwCheckSumCount = 0;
    m_dwTimeoutCount = 0;
    return true;
}

bool LCPTPIPFrameStd::OnSendError(DWORD)
{
    m_nLastEvent = EventSendError;
    return false;
}

bool LCPTPIPFrameStd::OnReceiveError(DWORD)
{
    m_nLastEvent = EventReceiveError;
    return false;
}

// Returns true to send again. Reaching the limit in a later state falls back to E1; only a failure
// in E1 itself can end the attempts.
bool LCPTPIPFrameStd::OnFailure(DWORD& count, DWORD limit)
{
    ++count;
    if (count < limit)
        return true;
    count = 0;
    if (m_nState != StateE1) {
        Restart();
        return true;
    }
    if (m_nProtocol == ProtocolCrc && m_pDevice) {
        if (!m_pDevice->GetDefaultSpeed()) {
            m_pDevice->SetDefaultSpeed(true);  // E1 once more at 4800 baud
            return true;
        }
        // Failed at 4800 too: the next poll tries the device's own speed first again.
        m_pDevice->SetDefaultSpeed(false);
    }
    return false;
}

bool LCPTPIPFrameStd::OnCheckSumError()
{
    m_nLastEvent = EventCheckSumError;
    return OnFailure(m_dwCheckSumCount, m_dwCheckSumLimit);
}

bool LCPTPIPFrameStd::OnTimeout()
{
    m_nLastEvent = EventTimeout;
    return OnFailure(m_dwTimeoutCount, m_dwTimeoutLimit);
}
