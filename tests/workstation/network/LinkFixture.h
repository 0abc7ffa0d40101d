// Station links on 127.0.0.1 with ephemeral ports: a frame stand-in that records the archive events
// and packets and forwards its WM_TIMER to the links, on the manual timer clock.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FakeTrans.h"
#include "tests/bus/BusTestKit.h"
#include "bus/core/LCPTPIPSegment.h"
#include "platform/WindowTimer.h"
#include "workstation/network/SCNetSettings.h"
#include "workstation/network/SCStationLinks.h"

inline QCoreApplication* TestApp() { return bustest::App(); }
// Runs the event loop until the condition holds or the time (ms) has passed.
inline bool WaitFor(const std::function<bool()>& cond, int ms = bustest::kWaitLimitMs) { return bustest::PumpUntil(cond, ms); }
// Lets the event loop deliver whatever is ready (a few rounds; for "nothing happens" checks).
void Settle();

// The links' clock and socket facts as a test sets them; what it leaves unset is the system's.
struct TestFacts : SCLinkFacts {
    uint64_t NowMs() const override { return now ? *now : SCLinkFacts::NowMs(); }
    int64_t UnacknowledgedMs(const SCSrvClient& c) const override
    {
        return unacknowledged ? unacknowledged(c) : SCLinkFacts::UnacknowledgedMs(c);
    }

    std::optional<uint64_t> now;
    std::function<int64_t(const SCSrvClient&)> unacknowledged;
};

class TestFrame : public CWnd, public SCStationHost {
public:
    explicit TestFrame(SCStationLinkSettings settings);
    ~TestFrame() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CWnd* GetLinkWindow() override { return this; }
    void PostStationEvent(const std::string& source, const std::string& message) override
    {
        events.emplace_back(source, message);
    }
    LCPTPIPSegments* GetSegments() override { return &segments; }
    SCNetSettings& GetNetSettings() override { return net; }
    void OnStationClientConnected(SCClient& client) override;
    void OnStationClientLost(SCClient& client) override { lost.push_back(client.m_strHost); }
    void OnStationClientPacket(SCClient&, const LCASTR& strings) override { clientPackets.push_back(Words(strings)); }
    void OnStationServerPacket(SCSrvClient& client, const LCASTR& strings) override;

    // A remote segment of the station at host.
    void AddRemoteSegment(const std::string& name, const std::string& host);
    bool HasEvent(const std::string& source, const std::string& message) const;
    std::string LastMessage() const { return events.empty() ? "" : events.back().second; }

    LCPTPIPSegments segments;
    SCNetSettings net;
    TestFacts facts;
    std::unique_ptr<SCStationLinks> links;
    std::vector<std::pair<std::string, std::string>> events;
    std::vector<std::vector<std::string>> clientPackets, serverPackets;
    std::vector<std::string> lost;
    std::vector<std::pair<UINT, LPARAM>> posted;
};

// A socket of the test from the address to the listener's port on the loopback.
std::unique_ptr<QTcpSocket> From(const std::string& address, WORD port);
// The accepted connections still attached.
size_t Attached(SCStationLinks& links);
size_t CountEvents(const TestFrame& f, const std::string& message);

class StationLinks : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Moves the manual clock by ms in one-second steps, letting the event loop run after each.
    void Advance(uint64_t ms);
};
