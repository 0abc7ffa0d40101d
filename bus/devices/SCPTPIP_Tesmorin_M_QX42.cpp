/*
 * Builds the two output masks and refreshes the frame arguments that carry them; a reply replaces
 * the control mask.
 */
#include "bus/devices/SCPTPIP_Tesmorin_M_QX42.h"

namespace {
constexpr BYTE kRelayPairs[] = {3, 2, 1};
}

void SCPTPIP_Tesmorin_M_QX42_CmdControl::SetOutput(DWORD output, LONG code)
{
    m_btRelayMask = static_cast<BYTE>(SCPTPIPSetOutputBits(m_btRelayMask, output, kOutputs, code, kRelayPairs, 3));
    SetArgument(1, m_btRelayMask);
}

void SCPTPIP_Tesmorin_M_QX42_CmdControl::SetControlled(DWORD output)
{
    // Bits are added, never cleared here: output 1 gives 0xAA | 0x0C = 0xAE, and output 4 leaves
    // the mask alone.
    if (output < kOutputs)
        m_btControlMask = static_cast<BYTE>(m_btControlMask | (3u << (2 * output)));
    SetArgument(0, m_btControlMask);
}

bool SCPTPIP_Tesmorin_M_QX42_CmdControl::OnReply()
{
    if (!ReplyCodeIs(0, 0x9F))
        return RejectReply();
    m_btControlMask = ReplyByte(0, 3);
    if (!ReplyCodeIs(1, 0x9E))
        return RejectReply();
    return AcceptReply();
}
