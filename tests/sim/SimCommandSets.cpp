/*
 * Answers requests for two simulated models by reading and changing the register map of a
 * DeviceState. A handler takes its data from byte 3 on and returns an unsealed reply;
 * Device::Handle adds the checksum. The model functions pick a handler by command code, and the
 * Install functions put handlers on a Device under the same codes.
 */
#include "tests/sim/SimCommandSets.h"

namespace sim {

namespace {

// Looks the key up with find, so asking for a register that was not set gives the fallback without
// creating an entry.
uint32_t Reg(DeviceState& s, uint32_t key, uint32_t fallback = 0)
{
    auto it = s.regs.find(key);
    return it == s.regs.end() ? fallback : it->second;
}

std::optional<Bytes> ParameterRead(DeviceState& s, const Bytes& rq, size_t n)
{
    // Byte 3 repeats the parameter, which leaves three bytes for the value: parameter 5 holding
    // 0x1234 gives 05 34 12 00.
    const uint32_t value = Reg(s, rq[3]) & 0xFFFFFF;
    return MakeReply(n, s.address, rq[1], 0x92, rq[3] | value << 8);
}

std::optional<Bytes> ParameterWrite(DeviceState& s, const Bytes& rq, size_t n)
{
    s.regs[rq[3]] = rq[4];
    return MakeReply(n, s.address, rq[1], 0x93, rq[3] | uint32_t(rq[4]) << 8);
}

std::optional<Bytes> ChanelTest(DeviceState& s, const Bytes& rq, size_t n)
{
    ++s.regs[kRegTests];
    return MakeReply(n, s.address, rq[1], 0x11, Value(rq));
}

std::optional<Bytes> Analog(DeviceState& s, const Bytes& rq, size_t n)
{
    // Ten samples, the status and the count do not fit in 8 bytes, so another length gets no
    // answer.
    if (n != 16)
        return std::nullopt;
    Bytes r = MakeReply(16, s.address, rq[1], 0x35, 0);
    const uint32_t batch = Reg(s, kRegAnalogBatch, 4) & 0xFF;
    uint32_t next = Reg(s, kRegAnalogNext);
    // Samples beyond the ten a reply holds are lost: the newest ten are sent.
    const uint32_t kept = batch > 10 ? 10 : batch;
    // With a batch of 12 and the next value 0, samples 0 and 1 are skipped, 2 to 11 go out with 11
    // in byte 3, and byte 14 still reports 12.
    next += batch - kept;
    for (uint32_t i = 0; i < kept; ++i)
        r[3 + (kept - 1 - i)] = static_cast<uint8_t>(next + i);
    s.regs[kRegAnalogNext] = (next + kept) & 0xFF;
    s.regs[kRegAnalogChanel] = rq[3];
    r[13] = static_cast<uint8_t>(Reg(s, kRegAnalogStatus));
    r[14] = static_cast<uint8_t>(batch);
    return r;
}

std::optional<Bytes> ExtControl(DeviceState& s, const Bytes& rq, size_t n)
{
    s.regs[kRegOutputs] = Value(rq);
    return MakeReply(n, s.address, rq[1], 0x9F, Value(rq));
}

std::optional<Bytes> QX42Control(DeviceState& s, const Bytes& rq, size_t n)
{
    s.regs[kRegControl] = rq[3];
    return MakeReply(n, s.address, rq[1], 0x9F, rq[3]);
}

std::optional<Bytes> QX42Relays(DeviceState& s, const Bytes& rq, size_t n)
{
    s.regs[kRegRelays] = rq[3];
    return MakeReply(n, s.address, rq[1], 0x9E, rq[3]);
}

}  // namespace

Handler QX21Handler(uint8_t code)
{
    switch (code) {
    case 0x82:
        return ParameterRead;
    case 0x83:
        return ParameterWrite;
    case 0x01:
        return ChanelTest;
    case 0x25:
        return Analog;
    case 0x8F:
        return ExtControl;
    default:
        return {};
    }
}

Handler QX42Handler(uint8_t code)
{
    switch (code) {
    case 0x8F:
        return QX42Control;
    case 0x8E:
        return QX42Relays;
    default:
        return {};
    }
}

void InstallParameters(Device& d)
{
    d.SetHandler(0x82, ParameterRead);
    d.SetHandler(0x83, ParameterWrite);
}

void InstallChanelTest(Device& d) { d.SetHandler(0x01, ChanelTest); }

void InstallAnalog(Device& d) { d.SetHandler(0x25, Analog); }

void InstallQX21(Device& d)
{
    for (uint8_t code : {0x82, 0x83, 0x01, 0x25, 0x8F})
        d.SetHandler(code, QX21Handler(code));
}

void InstallQX42(Device& d)
{
    for (uint8_t code : {0x8F, 0x8E})
        d.SetHandler(code, QX42Handler(code));
}

}  // namespace sim
