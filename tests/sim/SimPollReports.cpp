/*
 * Builds the poll answer for a device type with one input in alarm and loads it into a simulated
 * device. Depending on type and serial, the alarm goes into a word of bit pairs or into flag bits
 * of the payload.
 */
#include "tests/sim/SimPollReports.h"

namespace sim {

namespace {

bool Is(const std::string& type, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (type == n)
            return true;
    return false;
}

// Reply byte n (3..14) of the payload.
void Set(PollReport& r, unsigned n, uint8_t bits)
{
    // Numbers outside the payload are dropped, so input 12 at 3 + k (byte 15) sets nothing.
    if (n >= 3 && n < 15)
        r.payload[n - 3] |= bits;
}

}  // namespace

PollReport AlarmReport(const std::string& type, uint32_t serial, int alarmInput)
{
    PollReport r;
    const bool byteSum = Is(type, {"Тесморин-М QX51", "Тесморин-М QX23", "Тесморин-М QX71"}) ||
                         (type == "Тесморин-М QX42" && (serial >> 16) == 0);
    // Input 3 gives 1 << 6 = 0x40; the limit of 16 keeps the shift within 32 bits.
    if (byteSum) {
        // Every pair the master sends is 1; 1 back is an alarm, 0 normal.
        r.pairs = alarmInput >= 0 && alarmInput < 16 ? 1u << (2 * alarmInput) : 0u;
        return r;
    }
    if (alarmInput < 0)
        return r;
    const unsigned k = static_cast<unsigned>(alarmInput);
    if (Is(type, {"Зебин-МИ", "Толвек-40", "Сирвел-200", "Сирвел-600", "Кадмор-200", "Кадмор-600", "Омбрекс 24-40",
                  "Омбрекс 24-80", "Омбрекс 5.8-20", "Омбрекс 5.8-40"})) {
        Set(r, 3, 0x01);
    } else if (Is(type, {"Тесморин-М QX61", "Тесморин-М QX42"})) {
        Set(r, 3 + k, 0x01);
    } else if (Is(type, {"Тесморин-М QX31", "Тесморин-М QX32"})) {
        // For 4, inputs 0 to 3 set bytes 3, 5, 7 and 9, and input 4 the flag in byte 11.
        const unsigned extra = type == "Тесморин-М QX31" ? 2 : 4;
        if (k == extra)
            Set(r, 11, 0x40);
        else
            Set(r, 3 + 2 * k, 0x01);  // code 1 of the first byte
    } else if (type == "Тесморин-М QX41") {
        Set(r, 8, 0x20);
    } else if (k < 2) {
        Set(r, 3 + k, 0x01);  // the two-input modules: code m = 1
    } else if (k == 2) {
        Set(r, 8, 0x20);  // the extra input of sub-model A1B4
    }
    return r;
}

void SetPollReport(Device& device, const PollReport& report)
{
    // One Edit changes both fields under the lock, so no handler sees a mix of two reports.
    device.Edit([&](DeviceState& s) {
        s.pollPayload = report.payload;
        s.pollValue = report.pairs;
    });
}

}  // namespace sim
