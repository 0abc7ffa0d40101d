// Register model of the simulated Ombrex detectors: speed 0x00, range 0x23, signal level 0x33
// (read only), threshold 0x40, sabotage 0x46, anti-bird 0x47, microwave fault 0x48.
#pragma once

#include "tests/sim/SimParameterBank.h"

namespace sim {

const ParameterBank& OmbrexParameters();
// 0x82 and 0x83 on the bank above, and the values of a detector set up on a site: speed 8 m/s,
// range 30 m, signal 3 dB, threshold -6 dB, sabotage on, anti-bird 2, microwave fault off.
void InstallOmbrex(Device& d);
Handler OmbrexHandler(uint8_t code);

}  // namespace sim
