#include "tests/sim/SimOmbrex.h"

namespace sim {

const ParameterBank& OmbrexParameters()
{
    static const ParameterBank bank{
        {0x00, 1, true}, {0x23, 1, true}, {0x33, 1, false}, {0x40, 1, true}, {0x46, 3, true}};
    return bank;
}

Handler OmbrexHandler(uint8_t code)
{
    switch (code) {
    case 0x82:
        return OmbrexParameters().Read();
    case 0x83:
        return OmbrexParameters().Write();
    default:
        return {};
    }
}

void InstallOmbrex(Device& d)
{
    for (uint8_t code : {0x82, 0x83})
        d.SetHandler(code, OmbrexHandler(code));
    // A detector as set up on a site: every value within the 24-40's limits.
    d.Edit([](DeviceState& s) {
        s.regs[0x00] = 8;
        s.regs[0x23] = 30;
        s.regs[0x33] = 3;
        s.regs[0x40] = 0xFA;  // -6 dB
        s.regs[0x46] = 1;
        s.regs[0x47] = 2;
        s.regs[0x48] = 0;
    });
}

}  // namespace sim
