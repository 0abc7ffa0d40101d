// What the station link costs the user-interface thread for the largest inputs a peer can give:
// one 64 KB packet of 65,532 empty strings dispatched, one 64 KB packet of "SetMaster" relays
// dispatched (each for another station, flooded to three attached neighbours), and 48,000 state
// reports queued for a peer that reads nothing (the queue bound closes the link on the way).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "StationBenchHost.h"
#include "platform/SocketError.h"
#include "tests/workstation/network/PacketBytes.h"
#include "workstation/network/SCHandover.h"
#include "workstation/network/SCNetSettings.h"
#include "workstation/network/SCStationLinks.h"
#include "workstation/network/SCStationMessages.h"

namespace {

// A station with three attached neighbours (no sockets: what is sent to them is dropped).
struct Station {
    Station()
    {
        net().own.Set("ПОСТ-1", "10");
        for (const char* name : {"П", "Q", "R"}) {
            auto* c = new SCSrvClient();
            c->m_pOwner = &links;
            c->m_Peer.Set(name, "5");
            links.GetServerClients().AddElem(c);
        }
    }
    SCNetSettings& net() { return host.net; }
    SCSrvClient& from() { return *links.GetServerClients().GetAt(0); }

    StationBenchHost host;
    SCStationLinks links{host, SCStationLinkSettings{}};
    SCHandover handover{links, host.net, host};
    SCStationMessages messages{links, host.net, host, &handover};
};

// A packet body (count and strings) of the messages, as it arrives.
std::string Body(const std::vector<std::string>& strings)
{
    return packetbytes::Packet(strings).substr(4);
}

void Dispatch(benchmark::State& state, const std::string& body)
{
    Station s;
    for (auto _ : state) {
        const LCASTR strings(body.data(), static_cast<DWORD>(body.size()), SCCmdTrans::kBlockStep);
        s.messages.OnServerPacket(s.from(), strings);
        s.handover.Tick();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_PacketOfEmptyStrings(benchmark::State& state)
{
    Dispatch(state, Body(std::vector<std::string>(65532)));
}
BENCHMARK(BM_PacketOfEmptyStrings)->Unit(benchmark::kMillisecond);

void BM_PacketOfSetMasterRelays(benchmark::State& state)
{
    std::string last;
    const std::vector<std::string> relays = packetbytes::SetMasterRelays(last);
    state.counters["messages"] = static_cast<double>(relays.size() / 5);
    Dispatch(state, Body(relays));
}
BENCHMARK(BM_PacketOfSetMasterRelays)->Unit(benchmark::kMillisecond);

// A transport whose peer takes nothing.
class Stalled : public SCCmdTrans {
public:
    void SendQueued() override
    {
        std::string reason;
        SendPending(reason);
    }
    int RawSend(const BYTE*, DWORD, int* error) override
    {
        *error = WSAEWOULDBLOCK;
        return -1;
    }
    int RawReceive(BYTE*, DWORD, int* error) override
    {
        *error = WSAEWOULDBLOCK;
        return -1;
    }
    void OnQueueOverflow(const std::string&) override { ++overflows; }
    int overflows = 0;
};

void BM_QueueToAPeerThatDoesNotRead(benchmark::State& state)
{
    DWORD queued = 0;
    for (auto _ : state) {
        Stalled t;
        for (int i = 0; i < 48000; ++i)
            t.Send({"SegmentStateChange", "Пост 1: зона 1", "Alarm", "In", "3"});
        queued = t.GetQueuedCount() / 5;
        benchmark::DoNotOptimize(t.overflows);
    }
    state.counters["queued"] = queued;  // the rest met the queue bound
}
BENCHMARK(BM_QueueToAPeerThatDoesNotRead)->Unit(benchmark::kMillisecond);

}  // namespace
