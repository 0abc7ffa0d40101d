/*
 * Packs level and channel into one argument: level 5, channel 1 gives 0x0501.
 */
#include "bus/devices/SCPTPIP_Adjust.h"

void SCPTPIP_Adjust_CmdWrLevel::SetLevel(BYTE level, LONG chanel)
{
    if (chanel == 0 || chanel == 1)
        SetArgument(0, static_cast<DWORD>(level) << 8 | static_cast<DWORD>(chanel));
}
