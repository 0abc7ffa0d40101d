// Register model of the simulated "Зебин-МИ" device: parameter reads (values of up to three
// bytes from reply byte 4 on), writes that store request bytes 4..6 (the three thresholds of
// parameter 0x10, the owner of 0x81), and the analog signal with the oldest sample in reply
// byte 3 and the supply voltage (kRegAnalogStatus) in byte 13. Header only.
#pragma once

#include "tests/sim/SimCommandSets.h"

namespace sim {

inline std::optional<Bytes> ZebinWrite(DeviceState& s, const Bytes& rq, size_t n)
{
    const uint32_t value = Value(rq) >> 8;
    s.regs[rq[3]] = value;
    return MakeReply(n, s.address, rq[1], 0x93, rq[3] | value << 8);
}

inline std::optional<Bytes> ForwardAnalog(DeviceState& s, const Bytes& rq, size_t n)
{
    if (n != 16)
        return std::nullopt;
    Bytes r = MakeReply(16, s.address, rq[1], 0x35, 0);
    auto reg = [&s](uint32_t key, uint32_t fallback) {
        auto it = s.regs.find(key);
        return it == s.regs.end() ? fallback : it->second;
    };
    const uint32_t batch = reg(kRegAnalogBatch, 4) & 0xFF;
    uint32_t next = reg(kRegAnalogNext, 0);
    // Samples beyond the ten a reply holds are lost: the newest ten are sent.
    const uint32_t kept = batch > 10 ? 10 : batch;
    next += batch - kept;
    for (uint32_t i = 0; i < kept; ++i)
        r[3 + i] = static_cast<uint8_t>(next + i);
    s.regs[kRegAnalogNext] = (next + kept) & 0xFF;
    s.regs[kRegAnalogChanel] = rq[3];
    r[13] = static_cast<uint8_t>(reg(kRegAnalogStatus, 0));
    r[14] = static_cast<uint8_t>(batch);
    return r;
}

inline Handler ZebinMIHandler(uint8_t code)
{
    switch (code) {
    case 0x82:
        return QX21Handler(code);
    case 0x83:
        return ZebinWrite;
    case 0x25:
        return ForwardAnalog;
    default:
        return {};
    }
}

inline void InstallZebinMI(Device& d)
{
    for (uint8_t code : {0x82, 0x83, 0x25})
        d.SetHandler(code, ZebinMIHandler(code));
}

}  // namespace sim
