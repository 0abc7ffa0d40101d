// Register model of the simulated "Толвек-40" detector: parameter reads and writes, the save
// command (0x83 with parameter 0x50 keeps a copy of every parameter) and the analog signal with
// the newest sample in reply byte 3. Header only: the test binaries that use it compile it.
#pragma once

#include <utility>
#include <vector>

#include "tests/sim/SimCommandSets.h"

namespace sim {

constexpr uint32_t kRegSaves = 0x1100;      // save requests received
constexpr uint32_t kRegSavedBase = 0x1200;  // + parameter: its value at the last save

// 0x83: a write of parameter 0x50 saves every parameter and is answered 0x93 with value 0; any
// other parameter is written as a plain parameter write.
inline std::optional<Bytes> SavingWrite(DeviceState& s, const Bytes& rq, size_t n)
{
    if (rq[3] != 0x50)
        return QX21Handler(0x83)(s, rq, n);
    std::vector<std::pair<uint32_t, uint32_t>> parameters;
    for (const auto& [key, value] : s.regs)
        if (key <= 0xFF)
            parameters.emplace_back(key, value);
    for (const auto& [key, value] : parameters)
        s.regs[kRegSavedBase + key] = value;
    ++s.regs[kRegSaves];
    return MakeReply(n, s.address, rq[1], 0x93, rq[3]);
}

inline Handler Tolvek40Handler(uint8_t code)
{
    switch (code) {
    case 0x83:
        return SavingWrite;
    case 0x82:
    case 0x25:
        return QX21Handler(code);
    default:
        return {};
    }
}

inline void InstallTolvek40(Device& d)
{
    for (uint8_t code : {0x82, 0x83, 0x25})
        d.SetHandler(code, Tolvek40Handler(code));
}

}  // namespace sim
