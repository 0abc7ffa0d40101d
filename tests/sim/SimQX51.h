// Register model of the simulated byte-sum module "Тесморин-М QX51": sensitivity 0x18/0x19 and
// the corridor bounds 0x1C..0x1F (a read of 0x18 or 0x1C answers the values of four consecutive
// parameters in bytes 3..6), the control signals (0x35, reply 0x30) and the analog signal of
// either channel (0x25 / 0x2D, 8-byte replies 0x20 + k / 0x28 + k).
#pragma once

#include "tests/sim/SimParameterBank.h"

namespace sim {

// State keys in DeviceState::regs beside the parameters.
constexpr uint32_t kRegQX51Signal = 0x1100;       // + channel: control signal
constexpr uint32_t kRegQX51AnalogBatch = 0x1102;  // samples taken between two requests (default 3)
constexpr uint32_t kRegQX51AnalogNext = 0x1103;   // + channel: value of the next sample (mod 256)
constexpr uint32_t kRegQX51LostSent = 0x1105;     // + channel: 1 when the lost count of a batch went out
constexpr uint32_t kRegQX51AnalogCode = 0x1107;   // code of the last analog request

// Analog: a batch of up to four samples goes out in one reply (k = batch); a larger batch is
// first reported as lost (k = 7, the oldest batch - 4 samples) and its newest four follow in the
// next reply.
void InstallQX51(Device& d);
Handler QX51Handler(uint8_t code);

}  // namespace sim
