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
}

}  // namespace sim
