// The accepting station's event loop while 60 allowed stations flood it with switching requests for
// 7 of its outputs (each two packets a second of 1,800 requests, from a thread of its own,
// reconnecting when closed): how long an honest station waits for the answer to a subscription it
// sends every 100 ms (p50, p99, max, and how many took over 100 ms), whether its switches every
// 5 s are carried out at once and archived, the loop's CPU per request, and the rows the flood adds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTimer>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "StationBenchHost.h"
#include "platform/Window.h"
#include "tests/workstation/network/LinkWindow.h"
#include "tests/workstation/network/PacketBytes.h"
#include "tests/workstation/network/RawSocket.h"
#include "workstation/network/SCStationLinks.h"

namespace {

constexpr int kFlooders = 60;
constexpr int kFlooded = 7;
const char* const kLight = "Прожектор";

std::string Output(int k) { return "Ворота: выход " + std::to_string(k + 1); }
std::string From(int k) { return "127.0.1." + std::to_string(1 + k); }
const std::string kHonest = "127.0.2.1";

// Port 0 lets the system choose a free port, which the benchmark reads back from the listener
// after Start(). All 61 addresses go into one comma-separated entry, the honest one first.
SCStationLinkSettings Settings()
{
    SCStationLinkSettings s;
    s.stationAddress = "127.0.0.1";
    s.listenPort = 0;
    std::string allowed = kHonest;
    for (int k = 0; k < kFlooders; ++k) {
        allowed += ',';
        allowed += From(k);
    }
    s.allowedStations = {allowed};
    return s;
}

// User plus system time of the calling thread alone (RUSAGE_THREAD). Called from the thread that
// runs the event loop, it leaves out the CPU that the flooding threads burn in the same process.
double ThreadCpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The station: its outputs all off, mode "E"; it counts the requests it reads, the rows, and the
// switches carried out.
class Station : public LinkWindow, public StationBenchHost {
public:
    Station()
    {
        net.own.Set("ПОСТ-1", "10");
        net.modeFlags = SCNET_MODE_EXECUTE_REMOTE;
        links = std::make_unique<SCStationLinks>(*this, Settings());
        station = std::make_unique<SCStationMessages>(*links, net, *this, nullptr);
        messages = station.get();
        // Started last, once the links, the message handler and the base's pointer to it are all
        // set.
        listening = links->Start();
    }
    ~Station() override
    {
        // The base holds only a borrowed pointer, so it is cleared before its object goes. The
        // handler was built on a reference to *links and is therefore destroyed before the links.
        messages = nullptr;
        station.reset();
        links.reset();
    }
    CWnd* GetLinkWindow() override { return this; }
    void PostStationEvent(const std::string& source, const std::string& message) override
    {
        // The closing bracket matters: the flooders are called "Пост 10" to "Пост 69", and a
        // search for "Пост 2" alone would also match "Пост 20". Rows of the honest station with
        // another beginning are counted nowhere.
        if (source.find("(Пост 2)") != std::string::npos)
            honestRows += message.rfind("Удалённое управление: ", 0) == 0;
        else
            ++floodRows;
    }
    bool FindSegment(const std::string& name, SCSegmentInfo& info) override
    {
        const auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end())
            return false;
        // The second value is 2 for an output that is on and 1 for one that is off.
        info = {2, on[static_cast<size_t>(it - names.begin())] ? 2 : 1, false};
        return true;
    }
    void SwitchOwnSegment(const std::string& name, bool state) override
    {
        // For an unknown name find() gives end(), so the index equals names.size() and the check
        // below returns before on[] is touched.
        const size_t at = static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        if (at >= names.size())
            return;
        // The honest light counts every call, changed or not, to be compared with honest_sent; a
        // flooded output counts only when its state really changes.
        if (name == kLight)
            ++honestSwitches;
        else if (on[at] != state)
            ++floodStateRows;  // the state row the frame writes for it
        on[at] = state;
    }
    void OnStationServerPacket(SCSrvClient& client, const LCASTR& strings) override
    {
        // A switching request is three strings, so a flood packet of 5,400 strings adds 1,800. The
        // division drops the rest: a bare subscription of two strings adds nothing.
        requests += strings.GetCount() / 3;
        StationBenchHost::OnStationServerPacket(client, strings);
    }

    // The flooded outputs take indexes 0 to 6 and the light index 7. The vector on is indexed the
    // same way, hence its kFlooded + 1 entries; a new name needs a place in both.
    std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int k = 0; k < kFlooded; ++k)
            n.push_back(Output(k));
        n.push_back(kLight);
        return n;
    }();
    std::vector<bool> on = std::vector<bool>(kFlooded + 1);
    std::unique_ptr<SCStationMessages> station;
    bool listening = false;
    uint64_t requests = 0;
    int floodRows = 0, floodStateRows = 0, honestRows = 0, honestSwitches = 0;
};

// Packets of the peer that arrive on the socket: the first string of each.
class Reader {
public:
    explicit Reader(int fd) : m_Fd(fd) {}
    // Waits (up to limitMs) for a packet whose first string is word; false when none came.
    bool WaitFor(const std::string& word, int limitMs)
    {
        // The deadline is fixed once, so unrelated packets that keep coming cannot stretch the
        // wait beyond limitMs.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            while (m_In.size() >= 4) {
                uint32_t length = 0;
                std::memcpy(&length, m_In.data(), 4);
                // An incomplete packet stays in m_In until a later recv() brings the rest.
                if (m_In.size() < 4 + length)
                    break;
                // The layout is a 4-byte length, a 4-byte count, then the zero-terminated strings,
                // so the first string begins at byte 8 and length - 4 bytes of strings follow the
                // count.
                const bool found = length > 4 && std::strncmp(m_In.data() + 8, word.c_str(), length - 4) == 0;
                // The packet is removed whether it matches or not: those before the match are
                // lost, those after it stay buffered for the next call.
                m_In.erase(0, 4 + length);
                if (found)
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now());
            // This check also keeps the timeout below from being zero, which for SO_RCVTIMEO means
            // waiting without limit. What is left is split into seconds and microseconds:
            // 2,500,000 becomes 2 and 500,000.
            if (left.count() <= 0)
                return false;
            timeval t{static_cast<time_t>(left.count() / 1000000), static_cast<suseconds_t>(left.count() % 1000000)};
            ::setsockopt(m_Fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
            char buffer[4096];
            const ssize_t n = ::recv(m_Fd, buffer, sizeof buffer, 0);
            // The peer has closed: give up at once. A negative result, such as a timeout, goes
            // round again and meets the deadline check.
            if (n == 0)
                return false;
            if (n > 0)
                m_In.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    int m_Fd;
    std::string m_In;
};

void BM_LoopWhileSixtyStationsFloodSwitching(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Station station;
        const WORD port = station.links->GetListener().GetPort();
        if (!station.listening || port == 0) {
            state.SkipWithError("the station cannot listen on 127.0.0.1");
            return;
        }
        std::atomic<bool> stop{false};
        std::atomic<uint64_t> reconnects{0};
        std::vector<std::thread> flooders;
        // k is captured by value because the loop changes it while the threads run; the rest is
        // shared by reference and outlives them, as they are joined in this scope.
        for (int k = 0; k < kFlooders; ++k)
            flooders.emplace_back([&, k] {
                std::vector<std::string> hello = {"HSQuestion", "Пост " + std::to_string(10 + k), "3", "", ""};
                std::vector<std::string> requests;
                for (int i = 0; i < kFlooded; ++i)
                    hello.insert(hello.end(), {"AddSegment", Output(i)});
                // Seven is odd, so successive requests for one output alternate: for k = 0, output
                // 0 gets "On" at i = 0, "Off" at 7 and "On" at 14. Adding k makes the stations
                // start at different outputs.
                for (int i = 0; i < 1800; ++i)
                    requests.insert(requests.end(), {"SegmentStateSet", Output((i + k) % kFlooded), i % 2 ? "Off" : "On"});
                const std::string first = packetbytes::Packet(hello), flood = packetbytes::Packet(requests);
                while (!stop) {
                    const int fd = rawsocket::Connect(From(k), port);
                    if (fd >= 0) {
                        // A send blocked by a full buffer returns after 100 ms, so the thread
                        // still notices stop and can be joined.
                        const timeval t{0, 100000};
                        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
                        bool up = ::send(fd, first.data(), first.size(), MSG_NOSIGNAL) > 0;
                        auto next = std::chrono::steady_clock::now();
                        while (up && !stop) {
                            // The schedule advances from the previous due time, not from the end
                            // of the send, so slow sends do not lower the rate of two packets a
                            // second.
                            next += std::chrono::milliseconds(500);
                            // A timed-out send (EAGAIN) keeps the connection; another failure ends
                            // the inner loop, and the socket is closed and opened anew.
                            // MSG_NOSIGNAL turns a write to a closed connection into an error
                            // instead of a SIGPIPE that would end the process.
                            up = ::send(fd, flood.data(), flood.size(), MSG_NOSIGNAL) > 0 || errno == EAGAIN;
                            char sink[4096];
                            // The answers are read and thrown away so that they do not fill this
                            // socket's receive buffer.
                            while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
                            }
                            while (!stop && std::chrono::steady_clock::now() < next)
                                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        }
                        ::close(fd);
                    }
                    if (!stop) {
                        // Failed attempts to connect are counted here too, not only connections
                        // that were closed.
                        ++reconnects;
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                }
            });
        // The honest station: a subscription every 100 ms, timed to its answer, and its floodlight
        // switched every 5 s.
        std::vector<double> pings;
        std::atomic<int> honestSent{0};
        std::atomic<bool> honestDone{false};
        std::thread honest([&] {
            // The destructor sets the flag on every way out, the early return after a failed
            // connect included. Otherwise the main thread would turn its loop for honestDone
            // without end.
            struct Done {
                std::atomic<bool>& done;
                ~Done() { done = true; }
            } done{honestDone};
            const int fd = rawsocket::Connect(kHonest, port);
            if (fd < 0)
                return;
            Reader in(fd);
            const std::string hello = packetbytes::Packet({"HSQuestion", "Пост 2", "3", "", "", "AddSegment", kLight});
            const std::string ask = packetbytes::Packet({"AddSegment", kLight});
            ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
            // The answer to the first subscription is awaited here, outside the timed rounds.
            in.WaitFor("SegmentStateChange", 5000);
            int k = 0;
            while (!stop) {
                const auto start = std::chrono::steady_clock::now();
                // One write: two small ones would wait for the station's delayed acknowledgement.
                std::string out = ask;
                // At 100 ms a round this is every 5 s, first after about 2.5 s: k = 25 sends "On",
                // k = 75 "Off", k = 125 "On". The light starts off, so each request asks for a
                // change.
                if (k % 50 == 25) {
                    out = packetbytes::Packet({"SegmentStateSet", kLight, (k / 50) % 2 ? "Off" : "On"}) + ask;
                    ++honestSent;
                }
                ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
                const bool answered = in.WaitFor("SegmentStateChange", 5000);
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                // A subscription without an answer enters as the full 5,000 ms limit, so it weighs
                // on the percentiles instead of vanishing from them.
                pings.push_back(answered ? ms : 5000);
                ++k;
                // After an answer slower than 100 ms this returns at once, so a slow station gets
                // fewer pings, never two at a time.
                std::this_thread::sleep_until(start + std::chrono::milliseconds(100));
            }
            ::close(fd);
        });

        const double cpu = ThreadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QTimer wake;
        // WaitForMoreEvents may sleep until something happens; the 5 ms timer wakes it so that the
        // loop conditions below are looked at again even in silence.
        wake.start(5);
        const auto turn = [] {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
            PumpPostedMessages();
        };
        while (clock.elapsed() < 1000 * seconds)
            turn();
        // Read before stop is set, so the winding down below does not count towards the loop's
        // CPU.
        const double used = ThreadCpuSeconds() - cpu;
        const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        stop = true;
        // The honest station's last subscription is answered by the loop: it runs until that thread
        // is through.
        while (!honestDone)
            turn();
        honest.join();
        for (std::thread& t : flooders)
            t.join();
        // The last held requests fall due.
        QElapsedTimer tail;
        tail.start();
        while (tail.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        // The honest thread has been joined, so its vector is read here without a lock.
        std::sort(pings.begin(), pings.end());
        // The index is q times the count, rounded down and held to the last element: of 190 pings
        // the p99 is element 188, the p50 element 95.
        auto at = [&](double q) { return pings.empty() ? 0.0 : pings[std::min(pings.size() - 1, static_cast<size_t>(q * pings.size()))]; };
        state.SetIterationTime(elapsed);
        state.counters["pings"] = static_cast<double>(pings.size());
        state.counters["ping_p50_ms"] = at(0.5);
        state.counters["ping_p99_ms"] = at(0.99);
        state.counters["ping_max_ms"] = pings.empty() ? 0.0 : pings.back();
        state.counters["pings_over_100ms"] =
            static_cast<double>(std::count_if(pings.begin(), pings.end(), [](double ms) { return ms > 100; }));
        state.counters["requests"] = static_cast<double>(station.requests);
        state.counters["cpu_us_per_request"] = station.requests ? 1e6 * used / static_cast<double>(station.requests) : 0.0;
        state.counters["loop_cpu_share"] = used / elapsed;
        state.counters["flood_rows"] = station.floodRows + station.floodStateRows;
        state.counters["honest_sent"] = honestSent.load();
        state.counters["honest_switches"] = station.honestSwitches;
        state.counters["honest_rows"] = station.honestRows;
        state.counters["reconnects"] = static_cast<double>(reconnects);
    }
}
// The argument is the flood's length in seconds. The reported time is the one given to
// SetIterationTime, without the setup and the tail, and a single iteration suffices as each sets
// the counters afresh.
BENCHMARK(BM_LoopWhileSixtyStationsFloodSwitching)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the benchmarks run, as their timers and
    // processEvents() depend on it; hence a main() of its own.
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
