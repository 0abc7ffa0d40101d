/*
 * Turns a tuning state byte into a phase and its step.
 */
#include "bus/devices/SCPTPIP_Tesmorin_M_QX31.h"

SCPTPIP_Tesmorin_M_QX31_CmdRdAuto::Phase SCPTPIP_Tesmorin_M_QX31_CmdRdAuto::DecodeState(BYTE state, BYTE& step)
{
    step = 0;
    if (state == 0)
        return Idle;
    struct Band {
        BYTE first;
        Phase phase;
    };
    static constexpr Band kBands[] = {{16, Noise}, {32, Cut}, {48, Impact}};
    // State 37 gives Cut with step 5; 27 falls between bands and ends as Unknown.
    for (const Band& b : kBands)
        if (state >= b.first && state <= b.first + 10) {
            step = static_cast<BYTE>(state - b.first);
            return b.phase;
        }
    return Unknown;
}
