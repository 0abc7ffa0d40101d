// The accepting station while allowed peers flood it on the loopback: the time from connecting to
// the "HSAnswer" of a fresh handshake from another address, with 0 or 8 connections sending packets
// of 65,532 empty strings back to back (each from a thread of its own, reconnecting when closed),
// and the process's resident memory at the end. Then an allowed station that floods this station
// with switching requests for one of its segments: the archive rows and relay switches that cost.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "StationBenchHost.h"
#include "bench/BenchMemory.h"
#include "platform/Window.h"
#include "tests/workstation/network/LinkWindow.h"
#include "tests/workstation/network/PacketBytes.h"
#include "tests/workstation/network/RawSocket.h"
#include "workstation/network/SCHandover.h"
#include "workstation/network/SCNetSettings.h"
#include "workstation/network/SCStationLinks.h"
#include "workstation/network/SCStationMessages.h"

namespace {

SCStationLinkSettings Allowed()
{
    SCStationLinkSettings s;
    s.stationAddress = "127.0.0.1";
    s.allowedStations = {"127.0.0.1,127.0.0.2,127.0.0.3,127.0.0.4,127.0.0.5,127.0.0.6,127.0.0.7,127.0.0.8,127.0.0.9"};
    s.listenPort = 0;
    return s;
}

struct Station {
    Station()
    {
        host.net.own.Set("ПОСТ-1", "10");
        host.messages = &messages;
        listening = links.Start();
    }
    ~Station() { host.messages = nullptr; }

    StationBenchHost host;
    SCStationLinks links{host, Allowed()};
    SCHandover handover{links, host.net, host};
    SCStationMessages messages{links, host.net, host, &handover};
    bool listening = false;
};

// Set when a run could not reach its station: the program then ends with a failure.
bool g_unreachable = false;

// Peers sending without pause, each from 127.0.0.2 on, until stopped.
class Flood {
public:
    Flood(int connections, WORD port)
    {
        for (int k = 0; k < connections; ++k)
            m_Threads.emplace_back([this, k, port] { Run("127.0.0." + std::to_string(2 + k), port); });
    }
    ~Flood()
    {
        m_bStop = true;
        for (std::thread& t : m_Threads)
            t.join();
    }
    double MiB() const { return static_cast<double>(m_nSent) / (1 << 20); }
    int Reconnects() const { return m_nReconnects; }

private:
    void Run(const std::string& from, WORD port)
    {
        const std::string question = packetbytes::Packet({"HSQuestion", from, "255", "", ""});
        const std::string flood = packetbytes::Packet(std::vector<std::string>(65532));
        while (!m_bStop) {
            const int fd = rawsocket::Connect(from, port);
            if (fd >= 0) {
                const timeval t{0, 100000};  // so that a stop is seen while the station holds back
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
                bool up = ::send(fd, question.data(), question.size(), MSG_NOSIGNAL) > 0;
                while (up && !m_bStop) {
                    const ssize_t n = ::send(fd, flood.data(), flood.size(), MSG_NOSIGNAL);
                    if (n > 0)
                        m_nSent += static_cast<size_t>(n);
                    up = n > 0 || errno == EAGAIN || errno == EWOULDBLOCK;
                }
                ::close(fd);
            }
            if (!m_bStop) {
                ++m_nReconnects;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }

    std::atomic<bool> m_bStop{false};
    std::atomic<size_t> m_nSent{0};
    std::atomic<int> m_nReconnects{0};
    std::vector<std::thread> m_Threads;
};

// From connecting to the whole "HSAnswer" packet (ms); negative when none came within the limit.
double Handshake(WORD port, int limitMs = 10000)
{
    QTcpSocket s;
    s.bind(QHostAddress("127.0.0.1"), 0);
    QElapsedTimer clock;
    clock.start();
    s.connectToHost(QHostAddress::LocalHost, port);
    const std::string question = packetbytes::Packet({"HSQuestion", "PROBE", "255", "", ""});
    bool written = false;
    std::string in;
    while (clock.elapsed() < limitMs) {
        QCoreApplication::processEvents();
        if (!written && s.state() == QAbstractSocket::ConnectedState) {
            s.write(question.data(), static_cast<qint64>(question.size()));
            written = true;
        }
        in += s.readAll().toStdString();
        if (in.size() >= 4) {
            const DWORD length = static_cast<BYTE>(in[0]) | static_cast<BYTE>(in[1]) << 8 |
                                 static_cast<BYTE>(in[2]) << 16 | static_cast<DWORD>(static_cast<BYTE>(in[3])) << 24;
            if (in.size() >= 4 + length)
                return in.compare(8, 9, std::string("HSAnswer") + '\0') == 0 ? static_cast<double>(clock.nsecsElapsed()) / 1e6 : -1;
        }
    }
    return -1;
}

void BM_HandshakeWhilePeersFlood(benchmark::State& state)
{
    Station station;
    const WORD port = station.links.GetListener().GetPort();
    // A station that cannot be reached on the loopback ends the run at once.
    if (!station.listening || port == 0 || Handshake(port, 30000) < 0) {
        g_unreachable = true;
        state.SkipWithError(station.listening && port != 0
                                ? "no handshake from the station's listener on 127.0.0.1 within 30 s (is the loopback up?)"
                                : "the station cannot listen on 127.0.0.1");
        return;
    }
    Flood flood(static_cast<int>(state.range(0)), port);
    double worst = 0;
    int missed = 0;
    for (auto _ : state) {
        // A turn's worth of other work between the handshakes.
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 50)
            QCoreApplication::processEvents();
        const double ms = Handshake(port);
        if (ms < 0)
            ++missed;
        worst = std::max(worst, ms);
        state.SetIterationTime(std::max(ms, 0.0) / 1000);
    }
    state.counters["worst_ms"] = worst;
    state.counters["missed"] = missed;
    state.counters["flooded_MiB"] = flood.MiB();
    state.counters["reconnects"] = flood.Reconnects();
    state.counters["rss_MiB"] = benchmem::ResidentMiB();
}
BENCHMARK(BM_HandshakeWhilePeersFlood)->Arg(0)->Arg(8)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// A station carrying out other stations' switching requests ("E") for two of its outputs, on a
// window of its own so that the link timers run; it counts the archive rows and the relay switches.
class SwitchingStation : public LinkWindow, public StationBenchHost {
public:
    SwitchingStation()
    {
        net.own.Set("ПОСТ-1", "10");
        net.modeFlags = SCNET_MODE_EXECUTE_REMOTE;
        links = std::make_unique<SCStationLinks>(*this, Allowed());
        station = std::make_unique<SCStationMessages>(*links, net, *this, nullptr);
        messages = station.get();
        links->Start();
    }
    ~SwitchingStation() override
    {
        messages = nullptr;
        station.reset();
        links.reset();
    }
    CWnd* GetLinkWindow() override { return this; }
    void PostStationEvent(const std::string& source, const std::string& message) override
    {
        ++rows;
        if (source.find("(Пост 2)") != std::string::npos && message.rfind("Удалённое управление: ", 0) == 0)
            ++otherRows;
    }
    bool FindSegment(const std::string& name, SCSegmentInfo& info) override
    {
        if (name != kSiren && name != kLight)
            return false;
        info = {2, 1, false};
        return true;
    }
    void SwitchOwnSegment(const std::string& name, bool) override { ++(name == kSiren ? relaySwitches : otherSwitches); }

    static constexpr const char* kSiren = "Ворота: сирена";
    static constexpr const char* kLight = "Ворота: свет";
    std::unique_ptr<SCStationMessages> station;
    int rows = 0, otherRows = 0, relaySwitches = 0, otherSwitches = 0;
};

// A station from the address that subscribes to the segment, then sends each packet at its time
// (seconds from the start); the packets go from a thread of its own.
class Switcher {
public:
    Switcher(const std::string& from, const std::string& name, const std::string& segment, WORD port,
             std::vector<std::pair<double, std::string>> packets)
        : m_Thread([=, this] {
              const int fd = rawsocket::Connect(from, port);
              if (fd < 0)
                  return;
              const std::string hello = packetbytes::Packet({"HSQuestion", name, "3", "", "", "AddSegment", segment});
              bool up = ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) > 0;
              const auto start = std::chrono::steady_clock::now();
              for (const auto& [at, packet] : packets) {
                  while (!m_bStop && std::chrono::steady_clock::now() - start < std::chrono::duration<double>(at))
                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                  if (m_bStop || !up)
                      break;
                  up = ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size());
                  if (up)
                      ++m_nSent;
              }
              while (!m_bStop)
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              ::close(fd);
          })
    {
    }
    ~Switcher()
    {
        m_bStop = true;
        m_Thread.join();
    }
    int Sent() const { return m_nSent; }

private:
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nSent{0};
    std::thread m_Thread;
};

// state.range(0) seconds of two packets a second, each switching the siren On and Off 1,800 times
// (62 KB), while another station switches its light three times.
void BM_SwitchingFlood(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    std::vector<std::string> requests;
    for (int i = 0; i < 1800; ++i)
        requests.insert(requests.end(), {"SegmentStateSet", SwitchingStation::kSiren, i % 2 ? "Off" : "On"});
    const std::string flood = packetbytes::Packet(requests);
    std::vector<std::pair<double, std::string>> floods, switches;
    for (int i = 0; i < 2 * seconds; ++i)
        floods.emplace_back(0.5 + 0.5 * i, flood);
    for (int i = 0; i < 3; ++i)
        switches.emplace_back(seconds * (i + 0.5) / 3,
                              packetbytes::Packet({"SegmentStateSet", SwitchingStation::kLight, i % 2 ? "Off" : "On"}));
    for (auto _ : state) {
        SwitchingStation station;
        const WORD port = station.links->GetListener().GetPort();
        QElapsedTimer clock;
        clock.start();
        int floodPackets = 0;
        {
            Switcher flooder("127.0.0.2", "Пост 9", SwitchingStation::kSiren, port, floods);
            Switcher other("127.0.0.3", "Пост 2", SwitchingStation::kLight, port, switches);
            // One second more, so that the last request held is carried out.
            QTimer wake;
            wake.start(5);
            while (clock.elapsed() < 1000 * (seconds + 1)) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
                PumpPostedMessages();
            }
            floodPackets = flooder.Sent();
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        state.counters["requests"] = 1800.0 * floodPackets;
        state.counters["rows"] = station.rows;
        state.counters["relay_switches"] = station.relaySwitches;
        state.counters["other_rows"] = station.otherRows;
        state.counters["other_switches"] = station.otherSwitches;
    }
}
BENCHMARK(BM_SwitchingFlood)->Arg(30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_unreachable)
        std::fprintf(stderr, "bench_station_flood: the station's listener on the loopback cannot be reached\n");
    return g_unreachable ? 1 : 0;
}
