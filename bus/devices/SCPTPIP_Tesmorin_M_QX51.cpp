/*
 * Scales a control signal to a place in its corridor and decodes the 8-byte analog replies of two
 * channels. The constructor binds the frame and the sample array, SetChanel picks the request
 * code, and ParseAnalogReply checks the reply against that request before samples or a lost count
 * go to AppendRecords.
 */
#include "bus/devices/SCPTPIP_Tesmorin_M_QX51.h"

namespace {
// Request code and the upper five bits of the reply code, by channel.
struct AnalogChanel {
    BYTE request;
    BYTE reply;
};
constexpr AnalogChanel kAnalogChanels[] = {{0x25, 0x20}, {0x2D, 0x28}};
}  // namespace

BYTE SCPTPIP_Tesmorin_M_QX51_CmdRdBound::GetSignalPosition() const
{
    const BYTE lower = GetLower(), upper = GetUpper();
    if (lower == upper)
        return 3;
    // Byte arithmetic wraps modulo 256. Lower 10, upper 42 and signal 26 give 16 * 7 / 32 = 3; a
    // signal equal to upper gives 7, which is cut to 6.
    const DWORD span = static_cast<BYTE>(upper - lower);
    const DWORD q = static_cast<DWORD>(static_cast<BYTE>(GetSignal() - lower)) * 7 / span;
    return static_cast<BYTE>(q >= 7 ? 6 : q);
}

SCPTPIP_Tesmorin_M_QX51_CmdRdAnalog::SCPTPIP_Tesmorin_M_QX51_CmdRdAnalog() : m_Frame(8)
{
    AddFrame(&m_Frame);
    m_pSource = m_abSamples;
    m_dwSourceLength = kSamples;
    SetChanel(0);
}

void SCPTPIP_Tesmorin_M_QX51_CmdRdAnalog::SetChanel(LONG chanel)
{
    m_nChanel = chanel;
    if (chanel == 0 || chanel == 1)
        m_Frame.SetRequest(0, kAnalogChanels[chanel].request, 0);
}

bool SCPTPIP_Tesmorin_M_QX51_CmdRdAnalog::ParseAnalogReply()
{
    const LCPTPIPPacket& request = m_Frame.GetRequestPacket();
    const LCPTPIPPacket& reply = m_Frame.GetReplyPacket();
    if (request.GetLength() < 8 || reply.GetLength() < 8)
        return false;
    bool known = false;
    // Request and reply must match the same table row, so a reply for the other channel is
    // rejected: 0x25 answered by 0x2B fails.
    for (const AnalogChanel& c : kAnalogChanels)
        known = known || (request[2] == c.request && (reply[2] & 0xF8) == c.reply);
    if (!known)
        return false;
    const BYTE k = reply[2] & 7;
    m_dwLostCount = 0;
    m_btSampleCount = k;
    for (BYTE& b : m_abSamples)
        b = 0;
    m_pSource = m_abSamples;
    m_dwSourceLength = kSamples;
    if (k == 0)
        return false;
    if (k <= kSamples) {
        for (DWORD i = 0; i < k; ++i)
            m_abSamples[i] = reply[3 + i];
    } else if (k == 7) {
        m_dwLostCount = reply.GetValue();
        m_btSampleCount = 0;
    }
    // 5 or 6: the record holds k samples, four of them (zero) from the array, the rest missing.
    return AppendRecords();
}
