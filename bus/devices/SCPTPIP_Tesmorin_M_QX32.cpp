/*
 * Stores the replied channel mode before the reply is accepted.
 */
#include "bus/devices/SCPTPIP_Tesmorin_M_QX32.h"

bool SCPTPIP_Tesmorin_M_QX32_CmdWrState::OnReply()
{
    // The unsigned cast makes negative channels fail too.
    if (static_cast<DWORD>(m_nChanel) < 4)
        m_btValue = ReplyByte(0, 4);
    return AcceptReply();
}
