// Allowed stations flooding the accepting station with switching requests for one of its outputs,
// on the loopback, with the window timers on a clock of the benchmark's own (a simulated second
// per round of packets): the archive rows they add in all (the rows of the station link and the
// state rows of the switches carried out), and the process's memory as the requests mount up. The
// sizes run in CI are small; larger runs take them as options:
//   bench_station_peers --flood_seconds=3600 --requests=10000000
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMemory.h"
#include "platform/Window.h"
#include "platform/WindowTimer.h"
#include "tests/workstation/network/LinkWindow.h"
#include "tests/workstation/network/PacketBytes.h"
#include "workstation/network/SCNetSettings.h"
#include "workstation/network/SCStationLinks.h"
#include "workstation/network/SCStationMessages.h"

namespace {

constexpr int kStations = 40;
constexpr const char* kSiren = "Ворота: сирена";
constexpr const char* kLight = "Ворота: свет";

long g_floodSeconds = 120;     // simulated seconds of flood
long g_requests = 200000;      // requests of the memory run
bool g_failed = false;

// The clock of the links' own minutes, moved with the window timers.
struct BenchFacts : SCLinkFacts {
    uint64_t NowMs() const override { return now; }
    uint64_t now = 1000000;
};

// The station: two outputs of its own, "E" set; it counts the rows and the state changes.
class Station : public LinkWindow, public SCStationHost, public SCSegmentSide {
public:
    Station()
    {
        net.own.Set("ПОСТ-1", "10");
        net.modeFlags = SCNET_MODE_EXECUTE_REMOTE;
        SCStationLinkSettings s;
        s.stationAddress = "127.0.0.1";
        s.listenPort = 0;
        std::string allowed = "127.0.0.50";
        for (int k = 0; k < kStations; ++k)
            allowed += ",127.0.0." + std::to_string(2 + k);
        s.allowedStations = {allowed};
        links = std::make_unique<SCStationLinks>(*this, s, &facts);
        messages = std::make_unique<SCStationMessages>(*links, net, *this, nullptr);
        listening = links->Start();
    }
    ~Station() override
    {
        messages.reset();
        links.reset();
    }
    CWnd* GetLinkWindow() override { return this; }
    void PostStationEvent(const std::string& source, const std::string& message) override
    {
        ++rows;
        if (source.find("(Пост 2)") != std::string::npos && message.rfind("Удалённое управление: ", 0) == 0)
            ++quietRows;
    }
    LCPTPIPSegments* GetSegments() override { return nullptr; }
    SCNetSettings& GetNetSettings() override { return net; }
    void OnStationServerPacket(SCSrvClient& client, const LCASTR& strings) override
    {
        if (strings.GetCount() > 0 && std::strcmp(strings.GetStr(0), "SegmentStateSet") == 0)
            handled += strings.GetCount() / 3;
        messages->OnServerPacket(client, strings);
    }
    bool FindSegment(const std::string& name, SCSegmentInfo& info) override
    {
        if (name != kSiren && name != kLight)
            return false;
        info = {2, (name == kSiren ? siren : light) ? 2 : 1, false};
        return true;
    }
    bool SetMirrorState(const std::string&, DWORD, bool) override { return false; }
    void SwitchOwnSegment(const std::string& name, bool on) override
    {
        bool& state = name == kSiren ? siren : light;
        stateRows += state != on;  // a change of the channel is archived
        state = on;
    }

    BenchFacts facts;
    SCNetSettings net;
    std::unique_ptr<SCStationMessages> messages;
    bool listening = false;
    bool siren = false, light = false;
    uint64_t rows = 0, stateRows = 0, quietRows = 0, handled = 0;
};

// The stations, each subscribed to its segment over a socket of its own address.
class Peers {
public:
    Peers(Station& station, int count) : m_Station(station)
    {
        const WORD port = station.links->GetListener().GetPort();
        for (int k = 0; k <= count; ++k) {
            const bool quiet = k == count;
            auto s = std::make_unique<QTcpSocket>();
            s->setProxy(QNetworkProxy::NoProxy);
            s->bind(QHostAddress(quiet ? "127.0.0.50" : QString("127.0.0.%1").arg(2 + k)), 0);
            s->connectToHost(QHostAddress::LocalHost, port);
            const std::string hello = packetbytes::Packet(
                {"HSQuestion", quiet ? "Пост 2" : "Пост " + std::to_string(10 + k), "3", "", "", "AddSegment",
                 quiet ? kLight : kSiren});
            s->write(hello.data(), static_cast<qint64>(hello.size()));
            m_Sockets.push_back(std::move(s));
        }
    }
    // Every flooding station sends a packet of n requests, On and Off by turns, ending either way;
    // false when the station has not handled them all within the limit.
    bool Round(int n, uint64_t round)
    {
        const uint64_t wanted = m_Station.handled + static_cast<uint64_t>(n) * (m_Sockets.size() - 1);
        // What the station sends (its keep-alives) is read and dropped, as a station would: kept
        // unread in these sockets it would be the one thing here that grows.
        for (auto& s : m_Sockets)
            s->readAll();
        for (size_t k = 0; k + 1 < m_Sockets.size(); ++k) {
            std::vector<std::string> requests;
            for (int i = 0; i < n; ++i)
                requests.insert(requests.end(), {"SegmentStateSet", kSiren, (i + k + round) % 2 ? "On" : "Off"});
            const std::string p = packetbytes::Packet(requests);
            m_Sockets[k]->write(p.data(), static_cast<qint64>(p.size()));
        }
        return Pump([&] { return m_Station.handled >= wanted; });
    }
    // The quiet station switches its light.
    bool Quiet(bool on)
    {
        const uint64_t wanted = m_Station.handled + 1;
        const std::string p = packetbytes::Packet({"SegmentStateSet", kLight, on ? "On" : "Off"});
        m_Sockets.back()->write(p.data(), static_cast<qint64>(p.size()));
        return Pump([&] { return m_Station.handled >= wanted; });
    }
    // Runs the event loop until done() holds; false when it does not within a limit that only a
    // stuck station reaches, also on a loaded machine.
    template <class F>
    static bool Pump(F done)
    {
        const QDeadlineTimer deadline(60000);
        QTimer wake;  // done() is looked at again even when nothing comes
        wake.start(5);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            PumpPostedMessages();
        }
        return true;
    }

private:
    Station& m_Station;
    std::vector<std::unique_ptr<QTcpSocket>> m_Sockets;
};

size_t Attached(Station& station)
{
    size_t n = 0;
    SCSrvClients& all = station.links->GetServerClients();
    for (DWORD i = 0; i < all.GetCount(); ++i)
        n += all.GetAt(i)->m_pOwner && all.GetAt(i)->m_bHandshake;
    return n;
}

void Second(Station& station)
{
    station.facts.now += 1000;
    AdvanceTimerClock(1000);
    QCoreApplication::processEvents();
}

// flood_seconds of 40 stations each sending 25 requests a second, and a quiet station switching
// its light every ten minutes (and once at the start).
void BM_RowsOfAFloodFromFortyStations(benchmark::State& state)
{
    for (auto _ : state) {
        UseManualTimerClock(true);
        {
            Station station;
            Peers peers(station, kStations);
            if (!station.listening ||
                !Peers::Pump([&] { return Attached(station) == static_cast<size_t>(kStations + 1); })) {
                g_failed = true;
                state.SkipWithError("the stations cannot connect on the loopback");
                UseManualTimerClock(false);
                return;
            }
            const uint64_t quietSwitches = 1 + static_cast<uint64_t>(g_floodSeconds - 1) / 600;
            for (long second = 0; second < g_floodSeconds; ++second) {
                if (second % 600 == 5 && !peers.Quiet((second / 600) % 2 == 0)) {
                    g_failed = true;
                    break;
                }
                if (!peers.Round(25, static_cast<uint64_t>(second))) {
                    g_failed = true;
                    state.SkipWithError("the station did not handle a round of requests");
                    break;
                }
                Second(station);
            }
            // Two minutes more: the last held switch, the rows that close the flood.
            for (int second = 0; second < 120; ++second)
                Second(station);
            state.counters["flood_s"] = static_cast<double>(g_floodSeconds);
            state.counters["requests"] = static_cast<double>(station.handled);
            state.counters["link_rows"] = static_cast<double>(station.rows);
            state.counters["state_rows"] = static_cast<double>(station.stateRows);
            state.counters["rows"] = static_cast<double>(station.rows + station.stateRows);
            state.counters["quiet_switches"] = static_cast<double>(quietSwitches);
            state.counters["quiet_rows"] = static_cast<double>(station.quietRows);
        }
        UseManualTimerClock(false);
    }
}

// The same flood in rounds of 250 requests from each station until `requests` have come. After a
// tenth of them the resident size and the allocator's bytes in use are read after every round,
// and their growth per round is the median slope between every two readings. The run fails when
// the bytes in use grow by 64 KB or more per round of 10,000 requests: a station that kept 32 bytes
// of every request would grow by 320 KB a round, while one that keeps nothing measures none.
void BM_ResidentMemoryUnderAFlood(benchmark::State& state)
{
    constexpr double kGrowthLimit = 64 * 1024;
    for (auto _ : state) {
        UseManualTimerClock(true);
        {
            Station station;
            Peers peers(station, kStations);
            if (!station.listening ||
                !Peers::Pump([&] { return Attached(station) == static_cast<size_t>(kStations + 1); })) {
                g_failed = true;
                state.SkipWithError("the stations cannot connect on the loopback");
                UseManualTimerClock(false);
                return;
            }
            std::vector<double> resident, inUse;
            for (uint64_t round = 0; station.handled < static_cast<uint64_t>(g_requests); ++round) {
                if (!peers.Round(250, round)) {
                    g_failed = true;
                    state.SkipWithError("the station did not handle a round of requests");
                    break;
                }
                Second(station);
                if (station.handled >= static_cast<uint64_t>(g_requests) / 10) {
                    resident.push_back(benchmem::ResidentBytes());
                    inUse.push_back(benchmem::InUseBytes());
                }
            }
            const double perRound = benchmem::GrowthPerStep(inUse);
            const double rounds = static_cast<double>(resident.size()) - 1;
            state.counters["requests"] = static_cast<double>(station.handled);
            state.counters["rss_tenth_MiB"] = resident.empty() ? 0 : resident.front() / (1 << 20);
            state.counters["rss_end_MiB"] = resident.empty() ? 0 : resident.back() / (1 << 20);
            state.counters["growth_MiB"] = benchmem::GrowthPerStep(resident) * rounds / (1 << 20);
            state.counters["inuse_growth_MiB"] = perRound * rounds / (1 << 20);
            state.counters["inuse_KB_per_round"] = perRound / 1024;
            state.counters["rows"] = static_cast<double>(station.rows + station.stateRows);
            if (!g_failed && perRound >= kGrowthLimit)
                state.SkipWithError("the bytes in use grow by 64 KB or more per round of 10,000 requests");
        }
        UseManualTimerClock(false);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Options of this benchmark's own, taken out before the library reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--flood_seconds=", 16) == 0)
            g_floodSeconds = std::max(1L, std::atol(argv[i] + 16));
        else if (std::strncmp(argv[i], "--requests=", 11) == 0)
            g_requests = std::max(1000L, std::atol(argv[i] + 11));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    QCoreApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    benchmark::RegisterBenchmark("BM_RowsOfAFloodFromFortyStations", BM_RowsOfAFloodFromFortyStations)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_ResidentMemoryUnderAFlood", BM_ResidentMemoryUnderAFlood)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_failed)
        std::fprintf(stderr, "bench_station_peers: the flood did not run through\n");
    return g_failed ? 1 : 0;
}
