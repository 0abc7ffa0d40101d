// Register models of the simulated modules "Тесморин-М QX31" (two channels) and
// "Тесморин-М QX32" (four channels, channel test, and a mode write that answers with the mode the
// module takes: 0, 1, 3, 5 or 7; any other value leaves the mode as it was). A QX32 reports a mode
// or type it has taken in its state answers from then on: bits 4..6 and 7 of channel c's status
// byte (reply byte 3 + 2c).
#pragma once

#include "tests/sim/SimParameterBank.h"

namespace sim {

const ParameterBank& QX31Parameters();
const ParameterBank& QX32Parameters();
void InstallQX31(Device& d);
void InstallQX32(Device& d);
Handler QX31Handler(uint8_t code);
Handler QX32Handler(uint8_t code);

}  // namespace sim
