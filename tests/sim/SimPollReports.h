// What the simulated devices of each type say in their state-poll replies: the reply bytes (CRC
// types) or the two-bit pairs (byte-sum types) that report one input in alarm and everything else
// normal, so that a test names the state it wants rather than the bytes of a type.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/sim/SimConverter.h"

namespace sim {

struct PollReport {
    std::array<uint8_t, 12> payload{};  // CRC reply bytes 3..14
    std::optional<uint32_t> pairs;      // byte-sum reply value
};

// The type name is the device type's own (CP1251 bytes), the serial decides the sub-model and the
// checksum kind; alarmInput -1 reports every input normal.
PollReport AlarmReport(const std::string& typeName, uint32_t serial, int alarmInput);
// The device answers its polls with the report from now on.
void SetPollReport(Device& device, const PollReport& report);

}  // namespace sim
