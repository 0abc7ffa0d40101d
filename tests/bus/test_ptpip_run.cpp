// The sample installation run end to end on simulated converters, with the test in the
// workstation's place: every device polled cyclically, relays switched by an alarm and switched off
// by time, one converter unplugged and plugged in again, and a shutdown that ends with every port
// idle.
#include <gtest/gtest.h>

#include <QTimer>

#include <map>

#include "tests/bus/test_ptpip_kit.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/sim/SimCommandSets.h"

using bustest::PumpUntil;

namespace {

constexpr DWORD kQX21North = 0x0001A001;  // port 1, address 1
constexpr DWORD kQX42 = 0x00004201;       // port 1, address 2, byte sum
constexpr DWORD kQX72 = 0x00007201;       // port 1: the converter's own relays
constexpr DWORD kSirvel = 0x00020001;     // port 2, address 4
constexpr DWORD kQX21East = 0x0001A002;   // port 2, address 5
constexpr DWORD kOmbrex = 0x00062401;     // port 2, address 0x10
constexpr DWORD kQX31 = 0xA1B30101;       // port 2, address 0x11

}  // namespace

TEST(PtpipRunTest, SampleInstallationRunsOnSimulatedConverters)
{
    bustest::App();
    MsgBoxRecorder boxes;
    sim::Hub& hub = sim::Hub::Get();
    hub.Reset();
    sim::Converter& conv1 = hub.AddConverter(1);
    sim::Converter& conv2 = hub.AddConverter(2);
    conv1.AddDevice(0x01, kQX21North, 38400, sim::Sum::Crc);
    sim::Device& simQX42 = conv1.AddDevice(0x02, kQX42, 19200, sim::Sum::Byte);
    sim::InstallQX42(simQX42);
    conv2.AddDevice(0x04, kSirvel, 38400, sim::Sum::Crc);
    conv2.AddDevice(0x05, kQX21East, 38400, sim::Sum::Crc);
    conv2.AddDevice(0x10, kOmbrex, 38400, sim::Sum::Crc);
    conv2.AddDevice(0x11, kQX31, 38400, sim::Sum::Crc);
    conv1.Plug();
    conv2.Plug();

    ptpiptest::Installation inst;
    // A segment on the module's own channel: its relays are driven again whenever it comes back.
    inst.AddSegments({ptpiptest::SegmentLine("Ворота: устройство", "Тесморин-М QX42", "Устройство", "Устройство", "00004201")});
    ptpiptest::BusWnd wnd;
    bustest::Subscriptions subs;
    LCPTPIP bus;
    bus.SetNotifyWindow(wnd.GetSafeHwnd(), bustest::kPortMessage);
    wnd.bus = &bus;
    ASSERT_TRUE(bus.LoadPorts(inst.PortList()));
    ASSERT_EQ(bus.GetPortCount(), 2u);
    inst.LoadModel(bus);
    ASSERT_EQ(bus.GetDevices().GetCount(), 7u);
    EXPECT_EQ(boxes.Count(), 0u);

    LCPTPIPDevice* qx42 = inst.Device(bus, kQX42);
    LCPTPIPDevice* qx72 = inst.Device(bus, kQX72);
    ASSERT_TRUE(qx42 && qx72);
    LCPTPIPDeviceChanel* siren = inst.Segment(bus, "Ворота: сирена")->GetChanel();
    ASSERT_NE(siren, nullptr);

    // The workstation's part: poll replies and converter notices become device states.
    std::map<const LCPTPIPCommand*, int> answered;
    wnd.onCommand = [&](WPARAM code, LCPTPIPCommand* cmd) {
        LCPTPIPDevice* d = bus.GetDevices().FindByStdCommand(cmd);
        if (!d)
            return;
        if (code == LCPTPIPCommand::CodeDone) {
            ++answered[cmd];
            d->SetChanelState(0, 0, 2);
        } else if (code == LCPTPIPCommand::CodeReceiveError || code == LCPTPIPCommand::CodeSendError) {
            d->SetChanelState(0, 0, 3);
        }
    };
    std::vector<WPARAM> notices;
    wnd.onNotice = [&](WPARAM code) {
        notices.push_back(code);
        qx72->SetChanelState(0, 0, code == LCPTPIPPort::NoticeOpened ? 2 : 3);
    };
    for (DWORD i = 0; i < bus.GetPortCount(); ++i)
        subs.Add(bus.GetPort(i)->GetSubscribers(), wnd.GetSafeHwnd(), bustest::kNoticeMessage);
    ASSERT_TRUE(bus.FindPort(1)->IsOpen());
    qx72->SetChanelState(0, 0, 2);  // the converter was opened quietly

    std::vector<LCPTPIPCommand*> polls;
    for (DWORD i = 0; i < bus.GetDevices().GetCount(); ++i) {
        LCPTPIPDevice* d = bus.GetDevices().GetDevice(i);
        if (d == qx72)
            continue;
        LCPTPIPCommandStd& poll = d->GetStdCommand();
        subs.Add(poll.GetSubscribers(), wnd.GetSafeHwnd(), bustest::kCommandMessage);
        d->AddCommand(&poll);
        ASSERT_TRUE(bus.QueueCommand(d->GetPort(), &poll, 3));
        polls.push_back(&poll);
    }
    auto everyPollAnswered = [&](int n) {
        for (const LCPTPIPCommand* p : polls)
            if (answered[p] < n)
                return false;
        return true;
    };
    QTimer relays;
    QObject::connect(&relays, &QTimer::timeout, [&] { bus.SendOutChannels(); });
    relays.start(20);

    // Every device answers; its relays are driven once it does.
    ASSERT_TRUE(PumpUntil([&] { return everyPollAnswered(3); }));
    ASSERT_TRUE(PumpUntil([&] { return simQX42.State().regs.count(sim::kRegRelays) == 1; }));
    EXPECT_EQ(siren->m_dwState, 1u);
    EXPECT_EQ(simQX42.State().regs.at(sim::kRegRelays), 0x02u);  // off, normally open
    EXPECT_EQ(simQX42.State().regs.at(sim::kRegControl), 0xABu);
    // Converter relays: output 1 (normally closed) off, the unbound ones off as normally open.
    ASSERT_TRUE(PumpUntil([&] { return conv1.AppliedControl() == 0xFE; }));

    // The gate's alarm switches the siren on; 5 s after the alarm it goes off again.
    qx42->SetChanelState(1, 0, 3);
    EXPECT_EQ(siren->m_dwState, 2u);
    ASSERT_TRUE(PumpUntil([&] { return simQX42.State().regs.at(sim::kRegRelays) == 0x03u; }));
    qx42->SetChanelState(1, 0, 2);
    for (int s = 0; s < 4; ++s)
        bus.ProcessAutoOff();
    EXPECT_EQ(siren->m_dwState, 2u);
    bus.ProcessAutoOff();
    EXPECT_EQ(siren->m_dwState, 1u);
    ASSERT_TRUE(PumpUntil([&] { return simQX42.State().regs.at(sim::kRegRelays) == 0x02u; }));

    // Converter 1 is unplugged: its devices are lost, the other line goes on.
    conv1.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !notices.empty() && qx42->IsLinkDown() && inst.Device(bus, kQX21North)->IsLinkDown(); }));
    EXPECT_NE(notices[0], LCPTPIPPort::NoticeOpened);
    EXPECT_EQ(siren->m_dwState, 0u);
    EXPECT_TRUE(qx72->IsLinkDown());
    const int eastBefore = answered[&inst.Device(bus, kQX21East)->GetStdCommand()];
    ASSERT_TRUE(PumpUntil([&] { return answered[&inst.Device(bus, kQX21East)->GetStdCommand()] >= eastBefore + 3; }));

    // Plugged in again: the next permission opens it, the devices answer, the relays are driven
    // again. The gate input was undefined meanwhile, which counts as an alarm: the siren comes back on.
    simQX42.Edit([](sim::DeviceState& s) { s.regs.erase(sim::kRegRelays); });
    conv1.Plug();
    bus.FindPort(1)->GrantOpen();
    ASSERT_TRUE(PumpUntil([&] { return notices.back() == LCPTPIPPort::NoticeOpened; }));
    EXPECT_FALSE(qx72->IsLinkDown());
    const int northBefore = answered[&inst.Device(bus, kQX21North)->GetStdCommand()];
    ASSERT_TRUE(PumpUntil([&] {
        return answered[&inst.Device(bus, kQX21North)->GetStdCommand()] >= northBefore + 2 && !qx42->IsLinkDown() &&
               simQX42.State().regs.count(sim::kRegRelays) == 1 && simQX42.State().regs.at(sim::kRegRelays) == 0x03u &&
               conv1.AppliedControl() == 0xFE;
    }));
    EXPECT_EQ(siren->m_dwState, 2u);
    EXPECT_EQ(siren->m_dwAutoOffCountdown, 5u);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), LCPTPIPPort::NoticeOpened), 1);

    // Shutdown while the relay timer still runs: every poll leaves its port, every port goes idle.
    if (!bus.BeginShutdown()) {
        ASSERT_TRUE(PumpUntil([&] { return wnd.Count(LCPTPIP::kAllIdle) >= 1; }));
    }
    EXPECT_TRUE(bus.AllPortsIdle());
    for (const LCPTPIPCommand* p : polls) {
        EXPECT_FALSE(p->IsLinked());
        EXPECT_EQ(p->GetDevice(), nullptr);
    }
    for (DWORD i = 0; i < bus.GetPortCount(); ++i)
        EXPECT_FALSE(bus.GetPort(i)->GetFlags() & (LCPTPIPPort::FlagCycle | LCPTPIPPort::FlagStop));
    relays.stop();
    bus.DelAll();
    bustest::Drain();
    wnd.bus = nullptr;
    EXPECT_TRUE(conv1.Errors().empty());
    EXPECT_TRUE(conv2.Errors().empty());
    EXPECT_EQ(boxes.Count(), 0u);
}
