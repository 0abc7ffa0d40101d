/*
 * Builds the 600 model's mode write and keeps the two analog sample kinds apart.
 */
#include "bus/devices/SCPTPIP_Sirvel_200.h"

std::string SCPTPIP_Sirvel_600_CmdWrMode::GetName() const { return "Изменение режима настройки"; }

void SCPTPIP_Sirvel_600_CmdWrMode::SetChanel(LONG chanel)
{
    m_nChanel = chanel;
    SetArgument(0, static_cast<DWORD>(m_btValue) << 8 | kParameter);
}

void SCPTPIP_Sirvel_200_CmdRdAnalog::OnQueued()
{
    m_btKindMarker = KindChanged;
    SCPTPIPCmdRdAnalog10::OnQueued();
}

bool SCPTPIP_Sirvel_200_CmdRdAnalog::ParseAnalogReply()
{
    const LCPTPIPPacket& reply = m_Frame.GetReplyPacket();
    if (reply.GetLength() < 16 || reply[2] != 0x35)
        return false;
    const BYTE kind = reply[13] == 0 ? 1 : 0;
    // Bit 7 is masked out, so a change the reader has not yet cleared does not count as another.
    if (kind != (m_btKindMarker & 0x7F)) {
        m_btKindMarker = static_cast<BYTE>(kind | KindChanged);
        // Emptied before the base parse, so only old records are dropped.
        SetFill(0);
    }
    return SCPTPIPCmdRdAnalog10::ParseAnalogReply();
}
