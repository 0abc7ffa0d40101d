// Register model of the simulated "Сирвел-200" and "Сирвел-600" detectors: parameter reads and
// writes, the save command of the Tolvek-40 set, and the analog signal with the newest sample in
// reply byte 3 and the sample kind (kRegAnalogStatus: 0 level, other values signal) in byte 13.
// Header only.
#pragma once

#include "tests/sim/SimTolvek40.h"

namespace sim {

inline Handler SirvelHandler(uint8_t code) { return Tolvek40Handler(code); }

inline void InstallSirvel(Device& d)
{
    for (uint8_t code : {0x82, 0x83, 0x25})
        d.SetHandler(code, SirvelHandler(code));
}

}  // namespace sim
