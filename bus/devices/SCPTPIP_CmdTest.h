// Channel test of a module (QX21/QX22 and QX32 dialogs): one frame 0x01 with argument 0x7F; any
// reply with a valid checksum completes it.
#pragma once

#include "bus/devices/SCPTPIPDeviceCmd.h"

inline constexpr SCPTPIPCmdRow kSCPTPIP_CmdTest{"Тест канала", 0, {{0x01, 0x7F}}};

class SCPTPIP_CmdTest final : public SCPTPIPCmdRd<kSCPTPIP_CmdTest> {};
