// A peer written apart from this code (a Python script speaking the packet format) against the
// station's listener.
#include "LinkFixture.h"
#include "platform/Cp1251.h"
#include "tests/common/ChildProcess.h"

namespace {

// Runs the peer while the event loop serves the station; the clock moves on once the peer has
// handshaken so that the keep-alive goes out. Returns the exit code (-1: did not finish).
int RunPeer(TestFrame& station, const char* mode, std::string& out)
{
    testproc::ChildProcess peer;
    // The paths are compiled as CP1251 like every literal here.
    if (!peer.Start(Cp1251ToUtf8(VESK_PYTHON),
                    {Cp1251ToUtf8(VESK_STATION_PEER), std::to_string(station.links->GetListener().GetPort()), mode},
                    testproc::Environment({})))
        return -1;
    bool advanced = false;
    const bool done = WaitFor([&] {
        if (!advanced && !station.serverPackets.empty()) {
            advanced = true;
            AdvanceTimerClock(3000);
        }
        return peer.Poll();
    });
    out = peer.Out();
    return done ? peer.ExitCode() : -1;
}

}  // namespace

TEST_F(StationLinks, IndependentPeerHandshakesAndIsAnswered)
{
    SCStationLinkSettings s;
    s.allowedStations = {"127.0.0.1"};
    s.listenPort = 0;
    TestFrame a(s);
    a.net.own.Set("ПОСТ-1", "10");
    ASSERT_TRUE(a.links->Start());
    std::string out;
    ASSERT_EQ(RunPeer(a, "handshake", out), 0) << out;
    EXPECT_EQ(out, Cp1251ToUtf8("HSAnswer|ПОСТ-1|10\nConnectAcknowlege|1\n"));
    ASSERT_EQ(a.serverPackets.size(), 1u);
    EXPECT_EQ(a.serverPackets[0],
              (std::vector<std::string>{"HSQuestion", "Пост 3", "7", "", "", "AddSegment", "Север: зона 1"}));
    ASSERT_TRUE(WaitFor([&] { return a.LastMessage() == "Вх. закр. (Клиент откл.:0)"; }));
}

TEST_F(StationLinks, IndependentPeerFromAnAddressNotAllowedIsRefused)
{
    SCStationLinkSettings s;
    s.allowedStations = {"127.0.0.1"};
    s.listenPort = 0;
    TestFrame a(s);
    ASSERT_TRUE(a.links->Start());
    std::string out;
    ASSERT_EQ(RunPeer(a, "refused", out), 0) << out;
    EXPECT_EQ(out, "closed\n");
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0].first.rfind("127.0.0.2:", 0), 0u);
    EXPECT_EQ(a.events[0].second, "Вх. подключение отклонено: адрес не разрешён");
    EXPECT_TRUE(a.serverPackets.empty());
}
