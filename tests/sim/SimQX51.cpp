/*
 * Answers the requests of a simulated module out of DeviceState::regs, where the signals, the
 * batch size and the next samples are kept. QX51Handler picks the handler by request code, and an
 * unknown code gets an empty one. Analog also writes state back, so successive requests on a
 * channel continue its sample sequence.
 */
#include "tests/sim/SimQX51.h"

namespace sim {

namespace {

const ParameterBank& Parameters()
{
    static const ParameterBank bank{{0x18, 2, true}, {0x1C, 4, true}};
    return bank;
}

// Looks the key up without inserting it, so a read leaves no new entry in the state.
uint32_t Reg(DeviceState& s, uint32_t key, uint32_t fallback = 0)
{
    auto it = s.regs.find(key);
    return it == s.regs.end() ? fallback : it->second;
}

std::optional<Bytes> Read(DeviceState& s, const Bytes& rq, size_t n)
{
    if (rq[3] != 0x18 && rq[3] != 0x1C)
        return std::nullopt;
    // Parameter rq[3] + i lands in byte i, lowest first; one that was never set reads as 0.
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i)
        v |= (Reg(s, rq[3] + i) & 0xFF) << (8 * i);
    return MakeReply(n, s.address, rq[1], 0x92, v);
}

std::optional<Bytes> Signals(DeviceState& s, const Bytes& rq, size_t n)
{
    return MakeReply(n, s.address, rq[1], 0x30,
                     (Reg(s, kRegQX51Signal) & 0xFF) | (Reg(s, kRegQX51Signal + 1) & 0xFF) << 8);
}

std::optional<Bytes> Analog(DeviceState& s, const Bytes& rq, size_t n)
{
    if (n != 8)
        return std::nullopt;
    const uint32_t ch = rq[2] == 0x2D ? 1 : 0;
    const uint8_t base = ch ? 0x28 : 0x20;
    s.regs[kRegQX51AnalogCode] = rq[2];
    const uint32_t batch = Reg(s, kRegQX51AnalogBatch, 3) & 0xFF;
    uint32_t next = Reg(s, kRegQX51AnalogNext + ch);
    // With batch 6 and next sample 10, the first request reports 2 lost and moves next to 12. The
    // second sends 12..15, moves next to 16 and clears the flag, so a third reports a loss again.
    if (batch > 4 && Reg(s, kRegQX51LostSent + ch) == 0) {
        s.regs[kRegQX51LostSent + ch] = 1;
        s.regs[kRegQX51AnalogNext + ch] = (next + batch - 4) & 0xFF;
        return MakeReply(8, s.address, rq[1], static_cast<uint8_t>(base + 7), batch - 4);
    }
    s.regs[kRegQX51LostSent + ch] = 0;
    const uint32_t kept = batch > 4 ? 4 : batch;
    Bytes r = MakeReply(8, s.address, rq[1], static_cast<uint8_t>(base + kept), 0);
    for (uint32_t i = 0; i < kept; ++i)
        r[3 + i] = static_cast<uint8_t>(next + i);
    s.regs[kRegQX51AnalogNext + ch] = (next + kept) & 0xFF;
    return r;
}

}  // namespace

Handler QX51Handler(uint8_t code)
{
    switch (code) {
    case 0x82:
        return Read;
    case 0x83:
        return Parameters().Write();
    case 0x35:
        return Signals;
    case 0x25:
    case 0x2D:
        return Analog;
    default:
        return {};
    }
}

void InstallQX51(Device& d)
{
    for (uint8_t code : {0x82, 0x83, 0x35, 0x25, 0x2D})
        d.SetHandler(code, QX51Handler(code));
}

}  // namespace sim
