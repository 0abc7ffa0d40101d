// Register models of the simulated devices for the command sets: parameter reads and writes,
// the channel test, the analog signal and the output controls. Each Install* puts handlers on a
// simulated device; the handlers keep their state in the device's register map, under keys
// above 0xFF beside the parameter numbers.
#pragma once

#include <cstdint>

#include "tests/sim/SimConverter.h"

namespace sim {

// State keys in DeviceState::regs (parameters use their own numbers 0x00..0xFF).
constexpr uint32_t kRegTests = 0x1000;         // channel tests received
constexpr uint32_t kRegOutputs = 0x1001;       // QX21 extended output mask last received
constexpr uint32_t kRegControl = 0x1002;       // QX42 output-control mask
constexpr uint32_t kRegRelays = 0x1003;        // QX42 relay mask
constexpr uint32_t kRegAnalogBatch = 0x1004;   // samples a reply reports (more than 10: lost)
constexpr uint32_t kRegAnalogNext = 0x1005;    // value of the next sample (counts up, mod 256)
constexpr uint32_t kRegAnalogChanel = 0x1006;  // channel of the last analog request
constexpr uint32_t kRegAnalogStatus = 0x1007;  // reply byte 13

// 0x82 parameter read: reply 0x92, byte 3 the parameter, bytes 4..6 its value.
// 0x83 parameter write: stores byte 4 as the parameter's value; reply 0x93 echoing it.
void InstallParameters(Device& d);
// 0x01 channel test: reply 0x11, counted in kRegTests.
void InstallChanelTest(Device& d);
// 0x25 analog read: 16-byte reply 0x35 with kRegAnalogBatch samples counted up from
// kRegAnalogNext, newest in byte 3, the status in byte 13 and the count in byte 14.
void InstallAnalog(Device& d);
// "Тесморин-М QX21": the above and 0x8F extended output control (mask kept in kRegOutputs,
// reply 0x9F echoing it).
void InstallQX21(Device& d);
// "Тесморин-М QX42": 0x8F takes byte 3 as its output-control mask and answers 0x9F with it;
// 0x8E takes byte 3 as its relay mask and answers 0x9E with it.
void InstallQX42(Device& d);

// The handler a model installs for a code (empty when it has none), for tests that wrap it.
Handler QX21Handler(uint8_t code);
Handler QX42Handler(uint8_t code);

}  // namespace sim
