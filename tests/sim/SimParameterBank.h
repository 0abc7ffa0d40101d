// The parameters of a simulated module: which parameter numbers it knows, which it lets the
// master write, and the read and write handlers built on them. Values live in DeviceState::regs
// under the parameter number.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "tests/sim/SimConverter.h"

namespace sim {

struct ParameterRange {
    uint8_t first;
    uint8_t count;
    bool writable;
};

class ParameterBank {
public:
    // What a write leaves in the parameter (the value the master sent, by default); the write's
    // reply echoes it.
    using Take = std::function<uint8_t(DeviceState&, uint8_t parameter, uint8_t value)>;

    ParameterBank(std::initializer_list<ParameterRange> ranges) : m_ranges(ranges) {}

    bool Readable(uint8_t parameter) const;
    bool Writable(uint8_t parameter) const;

    // 0x82: reply 0x92, byte 3 the parameter, bytes 4..6 its value; an unknown parameter gets
    // no reply.
    Handler Read() const;
    // 0x83: the value (byte 4) is taken into a writable parameter, reply 0x93 with byte 3 the
    // parameter and byte 4 what it now holds; any other parameter gets no reply.
    Handler Write(Take take = {}) const;

private:
    std::vector<ParameterRange> m_ranges;
};

}  // namespace sim
