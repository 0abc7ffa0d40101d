/*
 * Takes the place of the hidapi library: the C functions at the end forward to one process-wide
 * Hub of simulated USB converters with devices behind them. A write is checked, logged and offered
 * to the converter's devices in turn until one replies. The sealed reply is wrapped in a 64-byte
 * input report and queued with the time it becomes ready, and a read waits for that time. Tests
 * steer the same state under the converter's mutex, and changes wake blocked readers and
 * Hub::WaitUntil. Where a call needs both locks, the hub's m_mx is taken before the converter's.
 */
#include "tests/sim/SimConverter.h"

#include <hidapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// An open handle. `generation` is the converter's plug count at the time of opening: after an
// unplug and a new plug the numbers differ, and reads and writes on the old handle return -1.
struct hid_device_ {
    sim::Converter* conv;
    uint32_t generation;
    bool nonblock;
};

namespace sim {

// Bitwise CRC-8, lowest bit first, with the reflected polynomial 0x8C and start value 0. The
// single byte 0x01 gives 0x5E, and no bytes give 0.
uint8_t Crc8(const uint8_t* p, size_t n)
{
    uint8_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = p[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = (crc ^ b) & 1;
            crc >>= 1;
            if (mix) crc ^= 0x8C;
            b >>= 1;
        }
    }
    return crc;
}

uint8_t ByteSum(const uint8_t* p, size_t n)
{
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i) s += p[i];
    return static_cast<uint8_t>(s);
}

// A CRC frame has one checksum, in its last byte. A byte-sum frame has one in the eighth byte of
// each 8-byte group, so in a 16-byte reply bytes 7 and 15 are overwritten and must not carry data.
// A frame under 8 bytes is left as it is.
void Seal(Bytes& f, Sum sum)
{
    if (f.size() < 8) return;
    if (sum == Sum::Crc) {
        f.back() = Crc8(f.data(), f.size() - 1);
        return;
    }
    for (size_t at = 0; at + 8 <= f.size(); at += 8) f[at + 7] = ByteSum(&f[at], 7);
}

// Seals a copy afresh and compares, so checking and sealing cannot drift apart.
bool CheckSealed(const Bytes& f, Sum sum)
{
    Bytes copy = f;
    Seal(copy, sum);
    return copy == f;
}

namespace {
struct SpeedRow {
    uint32_t baud;
    uint8_t code;
};
constexpr SpeedRow kSpeeds[] = {{1200, 0xFF},  {2400, 0xFE},  {4800, 0xFC},  {9600, 0xF8},  {19200, 0xF0},
                                {38400, 0xE0}, {57600, 0xC0}, {76800, 0x80}, {115200, 0x00}};

// Treats the value as 16 two-bit fields and turns 01 into 11 and the rest into 00. For 0x06 field
// 0 is 10 and becomes 00, field 1 is 01 and becomes 11, which gives 0x0C.
uint32_t ConfirmPattern(uint32_t sent)
{
    uint32_t out = 0;
    for (int k = 0; k < 16; ++k)
        if (((sent >> (2 * k)) & 3u) == 1u) out |= 3u << (2 * k);
    return out;
}

std::string Narrow(const std::wstring& w)
{
    std::string s;
    for (wchar_t c : w) s += static_cast<char>(c);
    return s;
}
}  // namespace

// A speed missing from the table gets 0xFC, the code of 4800 baud. SpeedOf has no such fallback,
// which lets WriteLocked use it to refuse unknown codes.
uint8_t SpeedCode(uint32_t baud)
{
    for (const auto& r : kSpeeds)
        if (r.baud == baud) return r.code;
    return 0xFC;
}

std::optional<uint32_t> SpeedOf(uint8_t code)
{
    for (const auto& r : kSpeeds)
        if (r.code == code) return r.baud;
    return std::nullopt;
}

// Puts the value in bytes 3 to 6, lowest byte first. n must be at least 7, since these bytes are
// written without a check. The checksum is left for Seal.
Bytes MakeReply(size_t n, uint8_t b0, uint8_t b1, uint8_t code, uint32_t value)
{
    Bytes r(n, 0);
    r[0] = b0;
    r[1] = b1;
    r[2] = code;
    for (int i = 0; i < 4; ++i) r[3 + i] = static_cast<uint8_t>(value >> (8 * i));
    return r;
}

// The inverse of MakeReply's value bytes. Each byte is widened before its shift, as a byte of 0x80
// or more shifted by 24 would not fit a signed int.
uint32_t Value(const Bytes& f)
{
    if (f.size() < 7) return 0;
    return uint32_t(f[3]) | uint32_t(f[4]) << 8 | uint32_t(f[5]) << 16 | uint32_t(f[6]) << 24;
}

// The reply code is the request code plus 0x10, so 0x82 is answered with 0x92. Indexing the map
// creates a zero entry for a register that was not set.
Handler RegisterReadHandler()
{
    return [](DeviceState& s, const Bytes& rq, size_t n) -> std::optional<Bytes> {
        return MakeReply(n, s.address, rq[1], static_cast<uint8_t>(rq[2] + 0x10),
                         rq[3] | (s.regs[rq[3]] & 0xFFFFFFu) << 8);
    };
}

Handler RegisterWriteHandler()
{
    return [](DeviceState& s, const Bytes& rq, size_t n) -> std::optional<Bytes> {
        // The shift drops the register number in byte 3: for a value of 0x00123405 register 5 gets
        // 0x1234.
        s.regs[rq[3]] = Value(rq) >> 8;
        return MakeReply(n, s.address, rq[1], static_cast<uint8_t>(rq[2] + 0x10), Value(rq));
    };
}

// ---------------------------------------------------------------- Device

Device::Device(Converter& conv, const DeviceState& s) : m_conv(conv), m_s(s)
{
    InstallLinkHandlers();
}

// Fills m_handlers directly: AddDevice already holds m_mx when the constructor calls this, and
// SetHandler would take it again.
void Device::InstallLinkHandlers()
{
    m_handlers[0xE1] = [](DeviceState& s, const Bytes&, size_t) -> std::optional<Bytes> {
        return MakeReply(8, 0, s.address, 0xF1, s.serial);
    };
    m_handlers[0xE5] = [](DeviceState& s, const Bytes&, size_t) -> std::optional<Bytes> {
        uint8_t b1 = 1;
        // Each answer uses up one of the zeros asked for; once they are spent the flag is 1.
        if (s.e5Zeros > 0) {
            --s.e5Zeros;
            b1 = 0;
        }
        // Byte 0 repeats the flag: 0 is the answer of a device whose address conflicts.
        return MakeReply(8, b1, b1, 0xF5, s.serial);
    };
    // Handle finds the device for these codes by serial number, which leaves byte 0 free to carry
    // the new address. The reply already comes from that address.
    auto bind = [](DeviceState& s, const Bytes& rq, size_t) -> std::optional<Bytes> {
        s.address = rq[0];
        return MakeReply(8, s.address, rq[1], static_cast<uint8_t>(rq[2] + 0x10), s.serial);
    };
    m_handlers[0xE2] = bind;
    m_handlers[0xE4] = bind;
    m_handlers[0xED] = [](DeviceState& s, const Bytes& rq, size_t) -> std::optional<Bytes> {
        Bytes r = MakeReply(8, s.address, rq[1], 0xFD, Value(rq));
        // The next request must use the new speed code, or Handle ignores it. An unknown code
        // leaves the speed alone but is still answered.
        if (auto baud = SpeedOf(rq[3])) s.speed = *baud;  // after this reply
        return r;
    };
    m_handlers[0x8C] = [](DeviceState& s, const Bytes& rq, size_t) -> std::optional<Bytes> {
        // The two kinds of device answer a poll differently: a CRC device sends its payload from
        // byte 3, where 12 bytes fit before the checksum in byte 15; a byte-sum device sends the
        // set value or a pattern made from the request.
        if (s.sum == Sum::Crc) {
            Bytes r = MakeReply(16, s.address, rq[1], 0x9C, 0);
            std::copy(s.pollPayload.begin(), s.pollPayload.end(), r.begin() + 3);
            return r;
        }
        return MakeReply(8, s.address, rq[1], 0x9D, s.pollValue ? *s.pollValue : ConfirmPattern(Value(rq)));
    };
}

void Device::SetHandler(uint8_t code, Handler h)
{
    std::lock_guard lk(m_conv.m_mx);
    m_handlers[code] = std::move(h);
}

// Queues the fault `count` times; the faults are used up in the order they were added.
void Device::InjectFault(Fault f, int count)
{
    std::lock_guard lk(m_conv.m_mx);
    for (int i = 0; i < count; ++i) m_faults.push_back(f);
}

void Device::PowerCycle()
{
    std::lock_guard lk(m_conv.m_mx);
    PowerCycleLocked();
}

// The caller holds m_mx. PowerCycle takes the lock itself, while Handle already runs under it and
// comes here directly.
void Device::PowerCycleLocked()
{
    // A CRC device wakes up at 4800 baud; a byte-sum device at its configured speed.
    m_s.speed = m_s.sum == Sum::Crc ? 4800 : m_s.configuredSpeed;
}

// fn runs with m_mx held, so it should work on the state it is given and not call back into the
// device or converter.
void Device::Edit(const std::function<void(DeviceState&)>& fn)
{
    std::lock_guard lk(m_conv.m_mx);
    fn(m_s);
    m_conv.Changed();
}

DeviceState Device::State() const
{
    std::lock_guard lk(m_conv.m_mx);
    return m_s;
}

// Returns the sealed reply, or nullopt when the device stays silent. Speed, checksum and address
// are tested in that order, and a request that fails one of them is neither counted nor allowed to
// use up a fault, apart from a power cycle.
std::optional<Bytes> Device::Handle(uint8_t speedCode, const Bytes& rq, size_t replyLen, milliseconds& extra)
{
    // A power cycle comes before the speed test, because it changes the speed the request is
    // compared with.
    if (!m_faults.empty() && m_faults.front() == Fault::PowerCycle) {
        m_faults.pop_front();
        PowerCycleLocked();
    }
    if (speedCode != SpeedCode(m_s.speed)) return std::nullopt;
    if (!CheckSealed(rq, m_s.sum)) return std::nullopt;
    const uint8_t code = rq[2];
    const bool bySerial = code == 0xE1 || code == 0xE5 || code == 0xE2 || code == 0xE4;
    if (bySerial ? Value(rq) != m_s.serial : rq[0] != m_s.address) return std::nullopt;

    ++m_s.requests;
    std::optional<Fault> fault;
    if (!m_faults.empty()) {
        fault = m_faults.front();
        m_faults.pop_front();
    }
    if (fault == Fault::NoReply) return std::nullopt;
    auto it = m_handlers.find(code);
    if (it == m_handlers.end()) return std::nullopt;
    auto reply = it->second(m_s, rq, replyLen);
    if (!reply) return std::nullopt;
    // The code is changed before sealing, so that reply has a valid checksum and a wrong code
    // alone. The bad checksum is made after sealing, or Seal would repair it.
    if (fault == Fault::WrongCode) (*reply)[2] = static_cast<uint8_t>((*reply)[2] + 1);
    Seal(*reply, m_s.sum);
    if (fault == Fault::BadChecksum) reply->back() ^= 0x5A;
    if (fault == Fault::LateReply) extra = m_s.lateDelay;
    return reply;
}

// ---------------------------------------------------------------- Converter

Device& Converter::AddDevice(uint8_t address, uint32_t serial, uint32_t speed, Sum sum)
{
    std::lock_guard lk(m_mx);
    DeviceState s;
    s.address = address;
    s.serial = serial;
    s.speed = speed;  // as left running by an earlier link; PowerCycle() gives the cold start
    s.configuredSpeed = speed;
    s.sum = sum;
    m_devices.push_back(std::unique_ptr<Device>(new Device(*this, s)));
    return *m_devices.back();
}

void Converter::Plug()
{
    std::lock_guard lk(m_mx);
    // A second Plug changes nothing, so open handles keep working. A real one raises the
    // generation, and handles from before the unplug stay dead.
    if (m_plugged) return;
    m_plugged = true;
    ++m_generation;
    Changed();
}

void Converter::Unplug()
{
    std::lock_guard lk(m_mx);
    m_plugged = false;
    // Replies not yet read are lost with the connection, and the wake-up below makes a blocked
    // read return -1.
    m_queue.clear();
    m_held.clear();
    m_ackPending = false;
    Changed();
}

bool Converter::Plugged() const
{
    std::lock_guard lk(m_mx);
    return m_plugged;
}

void Converter::SetLatency(microseconds t)
{
    std::lock_guard lk(m_mx);
    m_latency = t;
}

void Converter::SetSilentWhenNoReply(bool silent)
{
    std::lock_guard lk(m_mx);
    m_silent = silent;
}

void Converter::SetGate(bool on)
{
    std::lock_guard lk(m_mx);
    m_gate = on;
}

size_t Converter::Held() const
{
    std::lock_guard lk(m_mx);
    return m_held.size();
}

// Held reports go out oldest first, and asking for more than there are releases them all. They are
// ready from now on; the time set when they were produced is dropped.
void Converter::Release(size_t n)
{
    std::lock_guard lk(m_mx);
    const auto now = Clock::now();
    while (n-- > 0 && !m_held.empty()) {
        m_queue.push_back({std::move(m_held.front().bytes), now});
        m_held.pop_front();
    }
    Changed();
}

// Goes straight to the queue, past the gate and the pending cut of Produce.
void Converter::InjectInput(const Bytes& report)
{
    std::lock_guard lk(m_mx);
    m_queue.push_back({report, Clock::now()});
    Changed();
}

// Works once: Produce applies the length to the next report and clears it.
void Converter::CutNextReport(size_t n)
{
    std::lock_guard lk(m_mx);
    m_cut = n;
}

void Converter::SetBabble(bool on)
{
    std::lock_guard lk(m_mx);
    m_babble = on;
    Changed();
}

void Converter::SetLogging(bool on)
{
    std::lock_guard lk(m_mx);
    m_logging = on;
}

void Converter::SetReadHook(std::function<void(const Bytes& report)> hook)
{
    std::lock_guard lk(m_mx);
    m_readHook = std::move(hook);
}

std::vector<Report> Converter::Log() const
{
    std::lock_guard lk(m_mx);
    return m_log;
}

// Picks the parts of a request out of each logged 65-byte write: speed code, length byte, the
// 8-byte frame from byte 4 and the control byte. Writes made while logging was off do not appear.
std::vector<Converter::Sent> Converter::Requests() const
{
    std::lock_guard lk(m_mx);
    std::vector<Sent> out;
    for (const auto& r : m_log)
        if (r.out && r.bytes.size() == 65)
            out.push_back(
                {r.bytes[2], r.bytes[3], Bytes(r.bytes.begin() + 4, r.bytes.begin() + 12), r.bytes[24]});
    return out;
}

size_t Converter::Writes() const
{
    std::lock_guard lk(m_mx);
    return m_writes;
}

size_t Converter::Reads() const
{
    std::lock_guard lk(m_mx);
    return m_reads;
}

void Converter::ClearLog()
{
    std::lock_guard lk(m_mx);
    m_log.clear();
}

uint8_t Converter::AppliedControl() const
{
    std::lock_guard lk(m_mx);
    return m_control;
}

uint32_t Converter::OpenAttempts() const
{
    std::lock_guard lk(m_mx);
    return m_opens;
}

std::vector<std::string> Converter::Errors() const
{
    std::lock_guard lk(m_mx);
    return m_errors;
}

// Called with m_mx held, under which Read also counts itself in m_readers, so skipping the notice
// cannot miss a reader about to sleep.
void Converter::Changed()
{
    if (m_readers > 0)
        m_cv.notify_all();
    m_hub.Changed();
}

// A malformed report is still counted as written in full, as its length is returned. The error is
// kept in m_errors and passed out in `fault`, so that Write can report it after the lock is
// released.
int Converter::WriteLocked(const uint8_t* d, size_t len, std::string& fault)
{
    ++m_writes;
    if (m_logging) m_log.push_back({true, Bytes(d, d + len), Clock::now()});
    std::string err;
    // The high nibble of byte 3 selects the reply length: 0x11 asks for 8 bytes, 0x21 for 16. The
    // low nibble has to be 1.
    const uint8_t replyCode = len > 3 ? d[3] >> 4 : 0;
    if (len != 65)
        err = "output report of " + std::to_string(len) + " bytes";
    else if (d[0] != 0)
        err = "report id not 0";
    else if (d[1] != 1)
        err = "byte 1 not 1";
    else if (!SpeedOf(d[2]))
        err = "unknown speed code";
    else if ((d[3] & 0x0F) != 1 || (replyCode != 1 && replyCode != 2))
        err = "bad length byte";
    else if ((d[24] >> 4) == 0 && d[24] != 0)
        err = "control byte sent without its high nibble";
    else {
        // A later byte overwrites the message: with bytes 13 and 40 set, the error names byte 40.
        for (size_t i = 12; i < 65; ++i)
            if (i != 24 && d[i] != 0) err = "byte " + std::to_string(i) + " not 0";
    }
    if (!err.empty()) {
        char text[160];
        std::snprintf(text, sizeof text, "converter %s: malformed output report: %s",
                      Narrow(m_serial).c_str(), err.c_str());
        m_errors.push_back(text);
        fault = text;
        Changed();
        return static_cast<int>(len);
    }

    // A control byte of 0 leaves the applied one in force. Another value is stored and echoed in
    // byte 24 of the next report produced; a silent write keeps the echo pending.
    if (d[24] >> 4) {
        m_control = d[24];
        m_ackPending = true;
    }
    const size_t replyLen = replyCode == 1 ? 8 : 16;
    Bytes rq(d + 4, d + 12);
    std::optional<Bytes> reply;
    milliseconds extra{0};
    for (auto& dev : m_devices) {
        reply = dev->Handle(d[2], rq, replyLen, extra);
        if (reply) break;
    }
    if (!reply && (m_silent || !m_plugged)) {
        Changed();
        return 65;
    }
    // Without a reply the report goes out with byte 1 left at 0, while a real reply has 0x10 there
    // and its frame from byte 2. Even 16 bytes end at byte 17, clear of the control echo.
    Bytes in(64, 0);
    if (reply) {
        in[1] = 0x10;
        // Some handlers ignore the length asked for, so the copy is bounded by both: a 16-byte
        // poll answer to an 8-byte request is cut to 8.
        std::copy_n(reply->begin(), std::min(replyLen, reply->size()), in.begin() + 2);
    }
    if (m_ackPending) {
        in[24] = m_control;
        m_ackPending = false;
    }
    Produce(std::move(in), Clock::now() + m_latency + extra);
    return 65;
}

void Converter::Produce(Bytes report, Clock::time_point ready)
{
    if (m_cut) {
        report.resize(*m_cut);
        m_cut.reset();
    }
    if (m_gate) {
        m_held.push_back({std::move(report), ready});
    } else {
        // Keeps the queue sorted by ready time, as Read looks at the front alone. A report due in
        // 10 ms goes ahead of a late one due in 50, and equal times keep their order.
        auto pos =
            std::find_if(m_queue.begin(), m_queue.end(), [&](const Pending& p) { return p.ready > ready; });
        m_queue.insert(pos, {std::move(report), ready});
    }
    Changed();
}

// ---------------------------------------------------------------- Hub

Hub& Hub::Get()
{
    static Hub hub;
    return hub;
}

void Hub::Changed()
{
    // Counted before m_waiters is read, while WaitUntil adds itself before it reads the count. One
    // of the two sees the other, so skipping the notice loses no change.
    m_changes.fetch_add(1);
    if (m_waiters.load() == 0)
        return;
    // Taking the lock orders this change after a waiter's check of the count.
    { std::lock_guard lk(m_waitMx); }
    m_waitCv.notify_all();
}

void Hub::SetFaultHook(FaultHook hook)
{
    std::lock_guard lk(m_hookMx);
    m_hook = std::move(hook);
}

void Hub::SetReportFaults(bool on)
{
    m_reportFaults.store(on);
}

void Hub::ReportFault(const std::string& fault)
{
    if (!m_reportFaults.load())
        return;
    // The hook is copied and called outside the lock, so it may itself set another hook.
    FaultHook hook;
    {
        std::lock_guard lk(m_hookMx);
        hook = m_hook;
    }
    if (hook) hook(fault);
}

// Unplugs the converters and moves them to m_retired without destroying them, because open handles
// still point to them. A blocked read wakes up and returns -1.
void Hub::Reset()
{
    std::lock_guard lk(m_mx);
    for (auto& c : m_convs) {
        std::lock_guard ck(c->m_mx);
        c->m_plugged = false;
        c->m_queue.clear();
        c->m_held.clear();
        c->Changed();
        m_retired.push_back(std::move(c));
    }
    m_convs.clear();
    m_reportFaults.store(true);
    m_enumerations = 0;
    Changed();
}

Converter& Hub::AddConverter(unsigned portNumber)
{
    wchar_t serial[16];
    // Port 7 becomes "0007". Numbers above 9999 are capped to keep four digits, so they share one
    // serial.
    std::swprintf(serial, 16, L"%04u", portNumber > 9999 ? 9999u : portNumber);
    std::lock_guard lk(m_mx);
    m_convs.push_back(std::unique_ptr<Converter>(new Converter(*this, serial)));
    return *m_convs.back();
}

Converter* Hub::Find(const std::wstring& serial)
{
    std::lock_guard lk(m_mx);
    for (auto& c : m_convs)
        if (c->m_serial == serial) return c.get();
    return nullptr;
}

uint32_t Hub::Enumerations() const
{
    std::lock_guard lk(m_mx);
    return m_enumerations;
}

bool Hub::WaitUntil(const std::function<bool()>& pred, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    m_waiters.fetch_add(1);
    // Takes the waiter off the count on every way out, also when pred throws.
    struct Leave {
        std::atomic<int>& n;
        ~Leave() { n.fetch_sub(1); }
    } leave{m_waiters};
    for (;;) {
        // The count is read before pred runs, so a change made during the test ends the wait at
        // once. pred is called without m_waitMx, since it may lock a converter whose holder is
        // waiting for m_waitMx in Changed().
        const uint64_t seen = m_changes.load();
        if (pred()) return true;
        std::unique_lock lk(m_waitMx);
        if (!m_waitCv.wait_until(lk, deadline, [&] { return m_changes.load() != seen; })) {
            lk.unlock();
            // One last test, for a condition that came true as the time ran out.
            return pred();
        }
    }
}

// A null serial takes the first plugged converter. An attempt is counted on a matching converter
// even when it is unplugged and the open fails. The new handle is freed by Close.
hid_device_* Hub::Open(unsigned short vid, unsigned short pid, const wchar_t* serial)
{
    std::lock_guard lk(m_mx);
    ++m_enumerations;
    if (vid != kVendor || pid != kProduct) return nullptr;
    for (auto& c : m_convs) {
        if (serial && c->m_serial != serial) continue;
        std::lock_guard ck(c->m_mx);
        ++c->m_opens;
        if (!c->m_plugged) continue;
        return new hid_device_{c.get(), c->m_generation, false};
    }
    return nullptr;
}

void Hub::Close(hid_device_* h)
{
    delete h;
}

int Hub::Write(hid_device_* h, const uint8_t* data, size_t len)
{
    if (!h) return -1;
    Converter& c = *h->conv;
    std::string fault;
    int written;
    {
        std::lock_guard lk(c.m_mx);
        if (!c.m_plugged || h->generation != c.m_generation) return -1;
        written = c.WriteLocked(data, len, fault);
    }
    // Reported after the converter's lock is released, so the hook can query that converter.
    if (!fault.empty()) ReportFault(fault);
    return written;
}

// Returns the bytes copied, 0 when the time runs out, or -1 for a null handle or a lost
// connection. A negative ms waits without limit and 0 only looks. The connection is tested again
// after each wake-up.
int Hub::Read(hid_device_* h, uint8_t* data, size_t len, int ms)
{
    if (!h) return -1;
    Converter& c = *h->conv;
    std::unique_lock lk(c.m_mx);
    const auto start = Clock::now();
    const auto deadline = ms < 0 ? Clock::time_point::max() : start + milliseconds(ms);
    for (;;) {
        if (!c.m_plugged || h->generation != c.m_generation) return -1;
        const auto now = Clock::now();
        // While babble is on, a filler report goes in front at each pass, so the read returns it
        // at once and the real replies stay queued behind it.
        if (c.m_babble) {
            Bytes stale(64, 0);
            stale[1] = 0x10;
            stale[2] = 0xEE;
            c.m_queue.push_front({stale, now});
        }
        if (!c.m_queue.empty() && c.m_queue.front().ready <= now) {
            Bytes r = std::move(c.m_queue.front().bytes);
            c.m_queue.pop_front();
            ++c.m_reads;
            // A report longer than the buffer is cut, and the rest is gone, as the report has
            // already left the queue.
            const size_t n = std::min(len, r.size());
            std::memcpy(data, r.data(), n);
            // The hook runs with m_mx held and before the report is logged.
            if (c.m_readHook) c.m_readHook(r);
            if (c.m_logging) c.m_log.push_back({false, std::move(r), now});
            c.Changed();
            return static_cast<int>(n);
        }
        if (now >= deadline) return 0;
        auto until = deadline;
        // Sleeps until the first report is due or the deadline passes, whichever is sooner; a new
        // report or an unplug ends the sleep early.
        if (!c.m_queue.empty()) until = std::min(until, c.m_queue.front().ready);
        ++c.m_readers;
        c.m_cv.wait_until(lk, until);
        --c.m_readers;
    }
}

hid_device_info* Hub::Enumerate(unsigned short vid, unsigned short pid)
{
    std::lock_guard lk(m_mx);
    ++m_enumerations;
    hid_device_info* head = nullptr;
    // Points at the link to fill next, so the list keeps the order of the converters. A zero vid
    // or pid matches everything, as in hidapi.
    hid_device_info** tail = &head;
    for (auto& c : m_convs) {
        {
            std::lock_guard ck(c->m_mx);
            if (!c->m_plugged) continue;
        }
        if ((vid && vid != kVendor) || (pid && pid != kProduct)) continue;
        // calloc leaves `next` null, which ends the list. The strings come from the malloc family
        // too, because hid_free_enumeration releases them with free.
        auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
        info->path = strdup(("sim:" + Narrow(c->m_serial)).c_str());
        info->vendor_id = kVendor;
        info->product_id = kProduct;
        info->serial_number = wcsdup(c->m_serial.c_str());
        info->manufacturer_string = wcsdup(L"sim");
        info->product_string = wcsdup(L"USB RS-485");
        info->interface_number = 0;
        *tail = info;
        tail = &info->next;
    }
    return head;
}

}  // namespace sim

// ---------------------------------------------------------------- hidapi entry points

namespace {

// hidapi's hidraw backend keeps one error text for the whole process, which hid_init,
// hid_enumerate, hid_open and hid_open_path free and replace on every call; the simulator keeps one
// the same way, outside the hub's locks, so that such calls made without one process-wide lock
// show to the thread and memory checks as they do with the library.
wchar_t* g_globalError = nullptr;

// A null text clears the error, and hid_error then says "Success". A pointer got earlier from
// hid_error(nullptr) may be freed here.
void RegisterGlobalError(const wchar_t* text)
{
    std::free(g_globalError);
    g_globalError = text ? wcsdup(text) : nullptr;
}

}  // namespace

extern "C" {

int hid_init(void)
{
    RegisterGlobalError(nullptr);
    return 0;
}
int hid_exit(void)
{
    RegisterGlobalError(nullptr);
    return 0;
}

hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    hid_init();
    hid_device_info* list = sim::Hub::Get().Enumerate(vendor_id, product_id);
    if (!list)
        RegisterGlobalError(L"No HID devices with requested VID/PID found in the system.");
    return list;
}

void hid_free_enumeration(hid_device_info* devs)
{
    while (devs) {
        // Read before the node is freed, as the link lies inside it.
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

hid_device* hid_open(unsigned short vendor_id, unsigned short product_id, const wchar_t* serial_number)
{
    hid_init();
    hid_device* dev = sim::Hub::Get().Open(vendor_id, product_id, serial_number);
    if (!dev)
        RegisterGlobalError(L"Device with requested VID/PID/(SerialNumber) not found");
    return dev;
}

hid_device* hid_open_path(const char* path)
{
    hid_init();
    hid_device* dev = nullptr;
    // Undoes the path made by Enumerate: "sim:0007" opens the converter with serial "0007". A null
    // path or another prefix fails.
    if (path && std::strncmp(path, "sim:", 4) == 0) {
        std::wstring serial;
        for (const char* p = path + 4; *p; ++p) serial += static_cast<wchar_t>(*p);
        dev = sim::Hub::Get().Open(sim::kVendor, sim::kProduct, serial.c_str());
    }
    if (!dev)
        RegisterGlobalError(L"Failed to open a device with path");
    return dev;
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length)
{
    return sim::Hub::Get().Write(dev, data, length);
}

int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds)
{
    return sim::Hub::Get().Read(dev, data, length, milliseconds);
}

int hid_read(hid_device* dev, unsigned char* data, size_t length)
{
    // A nonblocking handle passes 0 and gets 0 back when nothing is ready; a blocking one waits
    // for a report or an unplug. A null handle ends in -1.
    return sim::Hub::Get().Read(dev, data, length, dev && dev->nonblock ? 0 : -1);
}

int hid_set_nonblocking(hid_device* dev, int nonblock)
{
    if (!dev) return -1;
    dev->nonblock = nonblock != 0;
    return 0;
}

void hid_close(hid_device* dev)
{
    sim::Hub::Get().Close(dev);
}

const wchar_t* hid_error(hid_device* dev)
{
    if (dev)
        return L"simulated converter";
    return g_globalError ? g_globalError : L"Success";
}

const char* hid_version_str(void)
{
    return "sim";
}

}  // extern "C"
