// A command queued on one port from inside another port's completion pass (a state change on one
// line switching a relay on another), both ways at once: the queued command waits for the end of
// the pass and is linked then, so no thread holds two port locks (this binary runs under TSan).
#include <gtest/gtest.h>

#include <memory>

#include "tests/bus/BusTestKit.h"
#include "tests/bus/PortsWnd.h"

using bustest::PumpUntil;
using bustest::SubWnd;
using bustest::TestCommand;

namespace {

const char* const kCrcType = "Тесморин-М QX21";
constexpr DWORD kSerial = 0x00C0FF00;

struct Line {
    std::unique_ptr<LCPTPIPPort> port;
    std::unique_ptr<LCPTPIPDevice> device;
    TestCommand poll{1};
    TestCommand relay{1};
    int relaysQueued = 0;
};

}  // namespace

TEST(CrossPortTest, APassQueuesOnAnotherPortBothWays)
{
    bustest::App();
    sim::Hub::Get().Reset();
    bustest::PortsWnd wnd(bustest::kPortMessage);
    SubWnd sub;
    bustest::Subscriptions subs;
    Line lines[2];
    for (DWORD i = 0; i < 2; ++i) {
        sim::Converter& conv = sim::Hub::Get().AddConverter(i + 1);
        conv.Plug();
        conv.AddDevice(0x05, kSerial + i, 38400, sim::Sum::Crc).SetHandler(0x82, bustest::RegisterRead());
        Line& line = lines[i];
        line.port = std::make_unique<LCPTPIPPort>(i + 1, wnd.GetSafeHwnd(), bustest::kPortMessage);
        ASSERT_EQ(line.port->StartThreads(), 0);
        wnd.ports.push_back(line.port.get());
        line.device = std::make_unique<LCPTPIPDevice>(nullptr, i + 1, 0x05, kSerial + i, 38400, kCrcType);
        subs.Add(line.poll.GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
        subs.Add(line.relay.GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
        line.device->AddCommand(&line.poll);
    }
    // Every finished poll of one line switches the relay of the other, from inside its pass.
    sub.hook = [&](UINT, WPARAM code, LPARAM object) -> LRESULT {
        if (code != LCPTPIPCommand::CodeDone)
            return 0;
        for (int i = 0; i < 2; ++i) {
            if (object != reinterpret_cast<LPARAM>(&lines[i].poll))
                continue;
            Line& other = lines[1 - i];
            if (other.relay.IsLinked() || LCPTPIPPort::IsAwaitingLink(&other.relay))
                continue;
            other.device->AddCommand(&other.relay);  // a command leaves its device with its port
            EXPECT_TRUE(other.relay.Start(other.port.get(), 2));
            // Linked only once the pass is over.
            EXPECT_FALSE(other.relay.IsLinked());
            EXPECT_TRUE(LCPTPIPPort::IsAwaitingLink(&other.relay));
            ++other.relaysQueued;
        }
        return 0;
    };
    ASSERT_TRUE(lines[0].poll.Start(lines[0].port.get(), 3));
    ASSERT_TRUE(lines[1].poll.Start(lines[1].port.get(), 3));
    // Each relay was linked, sent and answered, five times over.
    EXPECT_TRUE(PumpUntil([&] {
        return sub.Count(LCPTPIPCommand::CodeDone, &lines[0].relay) >= 5 &&
               sub.Count(LCPTPIPCommand::CodeDone, &lines[1].relay) >= 5;
    }));
    sub.hook = nullptr;
    for (Line& line : lines) {
        EXPECT_GE(line.relaysQueued, 5);
        line.port->StopThreads();
    }
    bustest::Drain();
}

// A queued command that its port refuses once the pass is over leaves again as it came.
TEST(CrossPortTest, ACommandRefusedAfterThePassIsToldItLeft)
{
    bustest::App();
    sim::Hub::Get().Reset();
    bustest::PortsWnd wnd(bustest::kPortMessage);
    SubWnd sub;
    bustest::Subscriptions subs;
    sim::Converter& conv = sim::Hub::Get().AddConverter(1);
    conv.Plug();
    conv.AddDevice(0x05, kSerial, 38400, sim::Sum::Crc).SetHandler(0x82, bustest::RegisterRead());
    sim::Hub::Get().AddConverter(2).Plug();
    LCPTPIPDevice device(nullptr, 1, 0x05, kSerial, 38400, kCrcType);
    LCPTPIPPort a(1, wnd.GetSafeHwnd(), bustest::kPortMessage);
    LCPTPIPPort b(2, wnd.GetSafeHwnd(), bustest::kPortMessage);
    ASSERT_EQ(a.StartThreads(), 0);
    ASSERT_EQ(b.StartThreads(), 0);
    wnd.ports = {&a, &b};
    TestCommand trigger(1), relay(1);
    subs.Add(trigger.GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
    subs.Add(relay.GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
    device.AddCommand(&trigger);
    bool queued = false;
    sub.hook = [&](UINT, WPARAM code, LPARAM object) -> LRESULT {
        if (object == reinterpret_cast<LPARAM>(&trigger) && code == LCPTPIPCommand::CodeDone && !queued) {
            queued = relay.Start(&b, 2);
            b.StopThreads();  // the port goes before the pass is over
        }
        return 0;
    };
    ASSERT_TRUE(trigger.Start(&a, 1));
    EXPECT_TRUE(PumpUntil([&] { return sub.Count(LCPTPIPCommand::CodeDequeued, &relay) == 1; }));
    sub.hook = nullptr;
    EXPECT_TRUE(queued);
    EXPECT_FALSE(relay.IsLinked());
    EXPECT_FALSE(relay.TestFlags(LCPTPIPCommand::FlagQueued));
    a.StopThreads();
    bustest::Drain();
}
