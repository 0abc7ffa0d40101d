/*
 * Builds the command handlers of two simulated modules and sets them on a device. A request code
 * picks a handler, taken from a parameter bank that is built once and shared by every device. The
 * four-channel module passes its writes through QX32Take, which also mirrors them into the poll
 * payload, so later state answers show them.
 */
#include "tests/sim/SimQX31.h"

#include "tests/sim/SimCommandSets.h"

namespace sim {

namespace {

// The status byte of channel c in the state answer (reply byte 3 + 2c): bits 4..6 the mode,
// bit 7 the type.
uint8_t& QX32Status(DeviceState& s, uint8_t chanel) { return s.pollPayload[2u * chanel]; }

uint8_t QX32Take(DeviceState& s, uint8_t parameter, uint8_t value)
{
    if (parameter >= 0x08 && parameter < 0x0C) {
        uint8_t& status = QX32Status(s, static_cast<uint8_t>(parameter - 0x08));
        // Any nonzero type sets bit 7; the mode in bits 4..6 is kept.
        status = static_cast<uint8_t>((status & 0x7F) | (value ? 0x80 : 0));
        return value;
    }
    if (parameter > 3)
        return value;
    switch (value) {
    case 0:
    case 1:
    case 3:
    case 5:
    case 7: {
        uint8_t& status = QX32Status(s, parameter);
        // Mask 0x8F clears bits 4..6 alone: status 0x85 with mode 3 becomes 0xB5. No accepted mode
        // exceeds 7, so the shift cannot reach the type bit.
        status = static_cast<uint8_t>((status & 0x8F) | value << 4);
        return value;
    }
    default:
        // A refused mode answers the stored one and leaves the status byte as it was; with nothing
        // stored, that is 0.
        return static_cast<uint8_t>(s.regs[parameter]);
    }
}

}  // namespace

const ParameterBank& QX31Parameters()
{
    static const ParameterBank bank{{0, 2, true},  {4, 2, true},  {24, 2, false}, {40, 10, true},  {52, 2, true},
                                    {56, 2, true}, {60, 2, true}, {96, 2, true},  {0x80, 2, false}};
    return bank;
}

const ParameterBank& QX32Parameters()
{
    static const ParameterBank bank{{0x00, 4, true},  {0x04, 4, true}, {0x08, 4, true}, {0x18, 4, false},
                                    {0x28, 16, true}, {0x3C, 8, true}, {0x60, 4, true}, {0x80, 2, false}};
    return bank;
}

Handler QX31Handler(uint8_t code)
{
    switch (code) {
    case 0x82:
        return QX31Parameters().Read();
    case 0x83:
        return QX31Parameters().Write();
    default:
        return {};
    }
}

Handler QX32Handler(uint8_t code)
{
    switch (code) {
    case 0x82:
        return QX32Parameters().Read();
    case 0x83:
        return QX32Parameters().Write(QX32Take);
    case 0x01:
        return QX21Handler(0x01);  // the shared channel test, counted in kRegTests
    default:
        return {};
    }
}

void InstallQX31(Device& d)
{
    for (uint8_t code : {0x82, 0x83})
        d.SetHandler(code, QX31Handler(code));
}

void InstallQX32(Device& d)
{
    for (uint8_t code : {0x82, 0x83, 0x01})
        d.SetHandler(code, QX32Handler(code));
}

}  // namespace sim
