// Simulated USB-HID RS-485 converters with PTPIP devices behind them.
//
// The library defines the hidapi entry points the bus port calls (hid_open, hid_write,
// hid_read_timeout, ...), so a test executable linked with it runs the port's production code
// against converters that the test plugs, unplugs and inspects. Each converter has a lock of its
// own (its devices' handlers run with it held and must only touch the state they are given); the
// hub's lock guards only the list of converters and is taken before a converter's. Protocol faults
// (malformed output reports) go to a hook that the tests or a harness program set.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct hid_device_;
struct hid_device_info;

namespace sim {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

enum class Sum { Byte, Crc };

// Checksums of the line protocol, written independently of the bus code (bitwise CRC).
uint8_t Crc8(const uint8_t* p, size_t n);
uint8_t ByteSum(const uint8_t* p, size_t n);
// Fills the checksum positions of a frame of 8 or 16 bytes.
void Seal(Bytes& frame, Sum sum);
bool CheckSealed(const Bytes& frame, Sum sum);

uint8_t SpeedCode(uint32_t baud);  // 0xFC for unlisted rates
std::optional<uint32_t> SpeedOf(uint8_t code);

enum class Fault {
    NoReply,      // the request is ignored
    BadChecksum,  // the reply carries a wrong checksum
    WrongCode,    // the reply code is not request code + 0x10
    LateReply,    // the reply comes after the device's late delay
    PowerCycle,   // the device restarts before it handles the request
};

// What a device remembers; handlers read and change it.
struct DeviceState {
    uint8_t address = 0;  // answered in byte 1 of the E1 reply; set by E2/E4
    uint32_t serial = 0;
    uint32_t speed = 38400;  // current line speed
    uint32_t configuredSpeed = 38400;
    Sum sum = Sum::Crc;
    int e5Zeros = 0;                        // E5 requests still answered with byte 1 = 0
    std::optional<uint32_t> pollValue;      // byte-sum 8C reply value; confirm pattern when empty
    std::array<uint8_t, 12> pollPayload{};  // CRC 8C reply bytes 3..14
    std::map<uint32_t, uint32_t> regs;      // register model for the command sets
    milliseconds lateDelay{300};
    uint32_t requests = 0;  // requests this device answered or dropped on purpose
};

// A handler gets the request (8 bytes, checksum already verified) and the reply length the
// master asked for; it returns the reply bytes without checksums, or nothing for silence.
using Handler = std::function<std::optional<Bytes>(DeviceState&, const Bytes& request, size_t replyLen)>;

// Reply helpers for handlers: a frame of n bytes with byte 0..2 and the 32-bit value of 3..6.
Bytes MakeReply(size_t n, uint8_t b0, uint8_t b1, uint8_t code, uint32_t value);
uint32_t Value(const Bytes& frame);  // bytes 3..6, little-endian

// Register model handlers for the parameter commands of the device families: a read (reply code =
// request code + 0x10, byte 3 the register, bytes 4..6 its value from DeviceState::regs) and a
// write (request word register | value << 8 stored, then answered like a read).
Handler RegisterReadHandler();
Handler RegisterWriteHandler();

class Hub;
class Converter;

class Device {
public:
    // Locked accessors for tests.
    void SetHandler(uint8_t code, Handler h);
    void InjectFault(Fault f, int count = 1);
    void PowerCycle();
    void Edit(const std::function<void(DeviceState&)>& fn);
    DeviceState State() const;

private:
    friend class Converter;
    friend class Hub;
    Device(Converter& conv, const DeviceState& s);
    void InstallLinkHandlers();
    void PowerCycleLocked();
    // Runs under the converter's lock; returns the reply and the extra delay.
    std::optional<Bytes> Handle(uint8_t speedCode, const Bytes& request, size_t replyLen,
                                milliseconds& extra);

    Converter& m_conv;
    DeviceState m_s;
    std::map<uint8_t, Handler> m_handlers;
    std::deque<Fault> m_faults;
};

struct Report {
    bool out;  // true: output report written by the port (65 bytes); false: input report delivered
    Bytes bytes;
    Clock::time_point at;
};

class Converter {
public:
    const std::wstring& Serial() const { return m_serial; }
    Device& AddDevice(uint8_t address, uint32_t serial, uint32_t speed, Sum sum);

    void Plug();
    void Unplug();
    bool Plugged() const;

    void SetLatency(microseconds t);
    // When no device answers the converter still sends an input report without a reply (byte 1
    // = 0) unless it is silent; silence makes the port wait its whole reply time-out.
    void SetSilentWhenNoReply(bool silent);
    // Gate mode: input reports are held until released, oldest first.
    void SetGate(bool on);
    size_t Held() const;
    void Release(size_t n = SIZE_MAX);
    // Queues an input report as if it had arrived at once (stale reports, babble).
    void InjectInput(const Bytes& report);
    // The next input report is cut to n bytes (a damaged report).
    void CutNextReport(size_t n);
    // While on, every read finds a fresh stale report waiting (a babbling converter).
    void SetBabble(bool on);
    // The report log is on by default; long runs (benchmarks) switch it off.
    void SetLogging(bool on);
    // Called with each input report as the reader takes it, on the reading thread and under the
    // converter's lock (it must not call the converter); an empty hook removes it.
    void SetReadHook(std::function<void(const Bytes& report)> hook);

    std::vector<Report> Log() const;
    // The request frames of the output reports (bytes 4..11) with the speed code of each.
    struct Sent {
        uint8_t speedCode;
        uint8_t lengths;
        Bytes frame;
        uint8_t control;
    };
    std::vector<Sent> Requests() const;
    size_t Writes() const;
    size_t Reads() const;
    void ClearLog();
    uint8_t AppliedControl() const;           // last control byte the converter took
    uint32_t OpenAttempts() const;            // hid_open calls that asked for this serial
    std::vector<std::string> Errors() const;  // malformed output reports

private:
    friend class Hub;
    friend class Device;
    Converter(Hub& hub, std::wstring serial) : m_hub(hub), m_serial(std::move(serial)) {}

    struct Pending {
        Bytes bytes;
        Clock::time_point ready;
    };
    // Under m_mx; a malformed report's text goes to `fault`, to be reported once the lock is left.
    int WriteLocked(const uint8_t* data, size_t len, std::string& fault);
    void Produce(Bytes report, Clock::time_point ready);
    // Under m_mx: wakes this converter's reader, if one waits, and the hub's waiters.
    void Changed();

    Hub& m_hub;
    const std::wstring m_serial;
    mutable std::mutex m_mx;
    std::condition_variable m_cv;  // the reader waiting for an input report
    int m_readers = 0;
    bool m_plugged = false;
    uint32_t m_generation = 0;
    microseconds m_latency{0};
    bool m_silent = false;
    bool m_gate = false;
    bool m_babble = false;
    bool m_logging = true;
    std::function<void(const Bytes&)> m_readHook;
    std::optional<size_t> m_cut;
    std::deque<Pending> m_queue;
    std::deque<Pending> m_held;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::vector<Report> m_log;
    std::vector<std::string> m_errors;
    uint8_t m_control = 0;
    bool m_ackPending = false;
    uint32_t m_opens = 0;
    size_t m_writes = 0, m_reads = 0;
};

// The process-wide set of simulated converters (hidapi is a process-wide library too).
class Hub {
public:
    static Hub& Get();
    // Removes every converter; handles still open read as unplugged.
    void Reset();
    // A converter whose serial number is the port number as four digits.
    Converter& AddConverter(unsigned portNumber);
    Converter* Find(const std::wstring& serial);
    // Receives every protocol fault (a malformed output report) while reporting is on. Tests set one
    // that fails the running test; a harness program one that logs. Any thread may call it.
    using FaultHook = std::function<void(const std::string& fault)>;
    void SetFaultHook(FaultHook hook);
    // Faults go to the hook (default on, again after Reset); off, they are only kept in Errors().
    void SetReportFaults(bool on);

    // Waits until pred() holds or the timeout passes; pred runs without any simulator lock and is
    // evaluated again at every change of the simulation.
    bool WaitUntil(const std::function<bool()>& pred, milliseconds timeout);

    uint32_t Enumerations() const;

    // hidapi side (used by the C entry points).
    hid_device_* Open(unsigned short vid, unsigned short pid, const wchar_t* serial);
    void Close(hid_device_* h);
    int Write(hid_device_* h, const uint8_t* data, size_t len);
    int Read(hid_device_* h, uint8_t* data, size_t len, int ms);
    hid_device_info* Enumerate(unsigned short vid, unsigned short pid);

private:
    friend class Converter;
    friend class Device;
    Hub() = default;
    // Any change of the simulation: wakes the WaitUntil callers, and costs nothing when none waits.
    void Changed();
    void ReportFault(const std::string& fault);

    mutable std::mutex m_mx;  // the converter lists; taken before a converter's lock
    std::vector<std::unique_ptr<Converter>> m_convs;
    std::vector<std::unique_ptr<Converter>> m_retired;  // kept alive for stale handles
    uint32_t m_enumerations = 0;

    std::mutex m_waitMx;  // a leaf lock: nothing else is taken while it is held
    std::condition_variable m_waitCv;
    std::atomic<uint64_t> m_changes{0};
    std::atomic<int> m_waiters{0};

    std::mutex m_hookMx;
    FaultHook m_hook;
    std::atomic<bool> m_reportFaults{true};
};

constexpr unsigned short kVendor = 0xFFF8;
constexpr unsigned short kProduct = 0x0001;

}  // namespace sim
