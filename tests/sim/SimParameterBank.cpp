/*
 * Serves parameter reads and writes from DeviceState::regs, with the range table deciding which
 * numbers are answered. Both handlers capture a copy of the bank, so they stay valid after the
 * bank itself is gone.
 */
#include "tests/sim/SimParameterBank.h"

namespace sim {

namespace {
bool Within(const std::vector<ParameterRange>& ranges, uint8_t p, bool write)
{
    // The subtraction is done in int, so a range near 255 cannot wrap: {0x46, 3} covers 0x46 to
    // 0x48.
    for (const ParameterRange& r : ranges)
        if (p >= r.first && p - r.first < r.count && (!write || r.writable))
            return true;
    return false;
}
}  // namespace

bool ParameterBank::Readable(uint8_t parameter) const
{
    return Within(m_ranges, parameter, false);
}

bool ParameterBank::Writable(uint8_t parameter) const
{
    return Within(m_ranges, parameter, true);
}

Handler ParameterBank::Read() const
{
    return [bank = *this](DeviceState& s, const Bytes& rq, size_t n) -> std::optional<Bytes> {
        if (!bank.Readable(rq[3]))
            return std::nullopt;
        // Value 30 in parameter 0x23 gives 0x1E23; a register not set before reads as 0.
        return MakeReply(n, s.address, rq[1], 0x92, rq[3] | (s.regs[rq[3]] & 0xFFFFFFu) << 8);
    };
}

Handler ParameterBank::Write(Take take) const
{
    return [bank = *this, take](DeviceState& s, const Bytes& rq, size_t n) -> std::optional<Bytes> {
        if (!bank.Writable(rq[3]))
            return std::nullopt;
        const uint8_t value = take ? take(s, rq[3], rq[4]) : rq[4];
        s.regs[rq[3]] = value;
        return MakeReply(n, s.address, rq[1], 0x93, rq[3] | uint32_t(value) << 8);
    };
}

}  // namespace sim
