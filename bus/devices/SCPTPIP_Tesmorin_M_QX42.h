// Output control of the byte-sum output modules ("Тесморин-М QX42" with a serial not above
// 0xFFFF, and QX71, QX51, QX23 with outputs): frame 1 (0x8F) carries the output-control mask,
// frame 2 (0x8E) the relay mask, two bits per output 0..3 in each.
#pragma once

#include "bus/devices/SCPTPIPDeviceCmd.h"

inline constexpr SCPTPIPCmdRow kSCPTPIP_Tesmorin_M_QX42_CmdControl{
    "Управление выходным каналом", 0, {{0x8F, 0xAA, FrameCheck}, {0x8E, 0x00, FrameCheck}}};

class SCPTPIP_Tesmorin_M_QX42_CmdControl final : public SCPTPIPCmdFrames<kSCPTPIP_Tesmorin_M_QX42_CmdControl> {
public:
    static constexpr DWORD kOutputs = 4;

    // Relay mask: code 0 on (1,1), 1 off (1,0), 2 (0,1), any other code not controlled (0,0);
    // an output above 3 changes no bit. The mask then goes into frame 2; the port computes the
    // checksum when the command starts.
    void SetOutput(DWORD output, LONG code);
    // An output bound to a scheme segment: 1,1 into its bits of the output-control mask, which
    // then goes into frame 1. Outputs above 3 are never put into the masks.
    void SetControlled(DWORD output);
    // Output-control mask := reply 1 byte 3 once reply 1 carries 0x9F; done when reply 2
    // carries 0x9E. The relay mask is kept.
    bool OnReply() override;

    BYTE m_btControlMask = 0xAA;
    BYTE m_btRelayMask = 0;
};
