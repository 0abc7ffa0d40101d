/*
 * Collects relay bits over successive output updates until a matching reply clears them.
 */
#include "bus/devices/SCPTPIP_Tesmorin_M_QX21.h"

namespace {
constexpr BYTE kExtPairs[] = {3, 2};  // code 0 on (1,1), code 1 off (1,0)
}

void SCPTPIP_Tesmorin_M_QX21_CmdExtControl::SetOutput(DWORD output, LONG code)
{
    m_dwMask = SCPTPIPSetOutputBits(m_dwMask, output, kOutputs, code, kExtPairs, 2);
    SetArgument(0, m_dwMask);
    m_Frames[0].SetCheckSum();
}

bool SCPTPIP_Tesmorin_M_QX21_CmdExtControl::OnReply()
{
    if (!RepliesMatch())
        return RejectReply();
    // A rejected reply returns earlier, so its bits stay for the next update.
    m_dwMask = 0;
    return AcceptReply();
}
