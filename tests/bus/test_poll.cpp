// State polls through the simulated line: the link walk, the default-speed fallback, the repeat
// limits of a polled device, losing and finding the converter, shutdown.
#include <gtest/gtest.h>

#include <memory>

#include "tests/bus/BusTestKit.h"

using bustest::PumpUntil;
using bustest::SubWnd;

namespace {

// The simulated device and its model must be given the same serial, because the link requests
// carry it. Tests with several devices add the address to it.
constexpr DWORD kSerial = 0x00A1B2C3;

// Runs a real port with its worker threads against a simulated converter. Completions arrive as
// window messages, so a test makes progress only while PumpUntil handles them, and what happened
// is read from the notes of the windows and the requests the converter recorded.
class PollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bustest::App();
        // Clears what an earlier test left in the shared hub, before this test adds its own
        // converter.
        sim::Hub::Get().Reset();
        conv = &sim::Hub::Get().AddConverter(3);
        // Has to come before StartThreads, which already makes the first attempt to open the
        // converter.
        conv->Plug();
        port = std::make_unique<LCPTPIPPort>(3, wnd.GetSafeHwnd(), bustest::kPortMessage);
        // Set before the threads start, so that the first completion message already finds its
        // port.
        wnd.port = port.get();
        subs.Add(port->GetSubscribers(), notices.GetSafeHwnd(), bustest::kNoticeMessage);
        ASSERT_EQ(port->StartThreads(), 0);
    }
    void TearDown() override
    {
        sub.hook = nullptr;  // it may hold references into the finished test body
        // The threads stop first, so nothing new is posted. Drain then delivers what is still
        // queued while the window still knows the port, and only after that is the pointer
        // cleared.
        port->StopThreads();
        bustest::Drain();
        wnd.port = nullptr;
        // Checked after each test of the fixture, so an error recorded by the simulated line fails
        // a test whose own checks passed.
        EXPECT_TRUE(conv->Errors().empty());
    }

    LCPTPIPDevice& AddDevice(BYTE address, DWORD serial, DWORD speed, const char* type)
    {
        // Devices are held by pointer, so the returned reference stays valid when the vector
        // grows.
        devices.push_back(std::make_unique<LCPTPIPDevice>(nullptr, 3, address, serial, speed, type));
        return *devices.back();
    }

    void StartPoll(LCPTPIPDevice& d)
    {
        LCPTPIPCommandStd& poll = d.GetStdCommand();
        // Subscribes on the first start only. A second subscription would deliver each notice
        // twice and spoil the counts.
        if (poll.GetSubscribers().GetCount() == 0)
            subs.Add(poll.GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
        // Repeated on each start, because a poll that has ended is no longer bound to its device.
        d.AddCommand(&poll);
        ASSERT_TRUE(poll.Start(port.get(), 3));
    }

    // Request codes with the speed code each was sent at.
    std::vector<std::pair<BYTE, BYTE>> Sent() const
    {
        std::vector<std::pair<BYTE, BYTE>> out;
        // Byte 2 of a frame is the request code.
        for (const auto& s : conv->Requests())
            out.push_back({s.frame[2], s.speedCode});
        return out;
    }

    size_t PollsAnswered(LCPTPIPCommandStd& poll) const
    {
        size_t n = 0;
        // One window hears all commands, so the notes are filtered by the command's address. Code
        // 0 reports a reply.
        for (const auto& note : sub.notes)
            if (note.code == 0 && note.object == reinterpret_cast<LPARAM>(&poll))
                ++n;
        return n;
    }

    sim::Converter* conv = nullptr;
    bustest::PortWnd wnd;
    SubWnd sub, notices;
    bustest::Subscriptions subs;
    std::unique_ptr<LCPTPIPPort> port;
    // Destroyed first, before the port, which is why TearDown must have stopped the threads by
    // then.
    std::vector<std::unique_ptr<LCPTPIPDevice>> devices;
};

}  // namespace

TEST_F(PollTest, CrcDeviceAfterPowerOnIsFoundAt4800AndMovedToItsSpeed)
{
    sim::Device& dev = conv->AddDevice(0x07, kSerial, 38400, sim::Sum::Crc);
    dev.PowerCycle();  // wakes up at 4800 baud
    // A recognisable first payload byte. It should turn up as byte 3 of the poll reply, right
    // after the code.
    dev.Edit([](sim::DeviceState& s) { s.pollPayload[0] = 0x42; });
    LCPTPIPDevice& d = AddDevice(0x07, kSerial, 38400, "Тесморин-М QX21");
    BYTE code = 0, first = 0;
    sub.hook = [&](UINT, WPARAM c, LPARAM object) -> LRESULT {
        // The poll reply is in the frame while code 0 is being told.
        const LCPTPIPPacket& reply = reinterpret_cast<LCPTPIPCommandStd*>(object)->GetFrameStd().GetReplyPacket();
        // Only the 16-byte reply is the poll's, so shorter replies are passed over.
        if (c == 0 && reply.GetLength() == 16) {
            code = reply[2];
            first = reply[3];
        }
        return 0;
    };
    StartPoll(d);
    ASSERT_TRUE(PumpUntil([&] { return PollsAnswered(d.GetStdCommand()) >= 6; }));
    using P = std::pair<BYTE, BYTE>;
    const auto sent = Sent();
    ASSERT_GE(sent.size(), 7u);
    // E1 gets no answer at 38400 (0xE0) and is repeated at 4800 (0xFC). E5, E2 and ED stay at
    // 4800, since ED is what moves the device, and the polls follow at 38400. Only the first seven
    // requests are compared because polling goes on.
    EXPECT_EQ(std::vector<P>(sent.begin(), sent.begin() + 7),
              (std::vector<P>{{0xE1, 0xE0}, {0xE1, 0xFC}, {0xE5, 0xFC}, {0xE2, 0xFC}, {0xED, 0xFC}, {0x8C, 0xE0}, {0x8C, 0xE0}}));
    // Cleared by the device's answer to ED, so later requests use its own speed.
    EXPECT_FALSE(d.GetDefaultSpeed());
    EXPECT_EQ(dev.State().speed, 38400u);
    EXPECT_EQ(code, 0x9C);
    EXPECT_EQ(first, 0x42);
    // The E1 time-out was repeated at 4800 by the frame itself: nobody heard of it.
    EXPECT_EQ(sub.Count(3), 0u);
}

TEST_F(PollTest, DeviceThatIsGoneIsTriedAtItsOwnSpeedAgainOnTheNextPoll)
{
    LCPTPIPDevice& d = AddDevice(0x07, kSerial, 38400, "Тесморин-М QX21");
    StartPoll(d);  // nothing answers
    // Code 3 reports a time-out. Each failed poll sends E1 twice, so two notices mean at least
    // four requests.
    ASSERT_TRUE(PumpUntil([&] { return sub.Count(3) >= 2; }));
    using P = std::pair<BYTE, BYTE>;
    const auto sent = Sent();
    ASSERT_GE(sent.size(), 4u);
    // The second failure clears the default-speed flag, so the third request is back at 0xE0
    // instead of staying at 0xFC.
    EXPECT_EQ(std::vector<P>(sent.begin(), sent.begin() + 4),
              (std::vector<P>{{0xE1, 0xE0}, {0xE1, 0xFC}, {0xE1, 0xE0}, {0xE1, 0xFC}}));
    EXPECT_EQ(sub.Count(6), 0u);  // cyclic: never leaves on its own
}

TEST_F(PollTest, PolledDeviceToleratesFourMissedRepliesAndRelinksAfterTheFifth)
{
    sim::Device& dev = conv->AddDevice(0x05, kSerial, 19200, sim::Sum::Byte);
    LCPTPIPDevice& d = AddDevice(0x05, kSerial, 19200, "Тесморин-М QX51");
    StartPoll(d);
    // Makes sure that the link is finished and polling has begun before the fault is set.
    ASSERT_TRUE(PumpUntil([&] { return PollsAnswered(d.GetStdCommand()) >= 4; }));
    const size_t before = conv->Requests().size();
    dev.InjectFault(sim::Fault::NoReply, 5);
    // Nine requests are the eight of interest plus one poll that may have been under way when the
    // fault was set.
    ASSERT_TRUE(PumpUntil([&] { return conv->Requests().size() >= before + 9; }));
    const auto sent = Sent();
    std::vector<BYTE> codes;
    for (size_t i = before; i < before + 9; ++i) {
        codes.push_back(sent[i].first);
        EXPECT_EQ(sent[i].second, 0xF0);  // byte-sum devices always at their own speed
    }
    // A poll already on its way may still be answered; from the first missed one on: five
    // polls, then the link again (E1, E2) and polling.
    if (codes.size() > 6 && codes[6] == 0xE1)
        codes.erase(codes.begin());
    // Cuts the list to the same eight entries in both cases. Without an early poll E1 stands at
    // index 5 and the ninth request is dropped. With one it stood at index 6, and the erase has
    // already left eight.
    codes.resize(8);
    EXPECT_EQ(codes, (std::vector<BYTE>{0x8C, 0x8C, 0x8C, 0x8C, 0x8C, 0xE1, 0xE2, 0x8C}));
    // The frame repeats and relinks by itself, so subscribers hear of no time-out.
    EXPECT_EQ(sub.Count(3), 0u);
}

TEST_F(PollTest, UnplugAndReplugGiveOneLossAndOneAttachNotice)
{
    sim::Device& dev = conv->AddDevice(0x05, kSerial, 38400, sim::Sum::Crc);
    (void)dev;
    LCPTPIPDevice& d = AddDevice(0x05, kSerial, 38400, "Тесморин-М QX21");
    StartPoll(d);
    ASSERT_TRUE(PumpUntil([&] { return PollsAnswered(d.GetStdCommand()) >= 5; }));
    EXPECT_TRUE(notices.notes.empty());

    conv->Unplug();
    // Waits for both effects of the loss: the port's notice and the time-out told to the poll's
    // subscriber.
    ASSERT_TRUE(PumpUntil([&] { return !notices.notes.empty() && sub.Count(3) >= 1; }));
    // The frame counter keeps running without a converter. Three more frames give a second loss
    // notice the chance to appear before the count is checked.
    const DWORD frames = port->m_dwFrames.load();
    ASSERT_TRUE(PumpUntil([&] { return port->m_dwFrames.load() >= frames + 3; }));
    ASSERT_EQ(notices.notes.size(), 1u);
    // Whether writing or reading notices the loss first depends on the moment of unplugging, so
    // either code is accepted.
    const WPARAM lost = notices.notes[0].code;
    EXPECT_TRUE(lost == LCPTPIPPort::NoticeWriteLost || lost == LCPTPIPPort::NoticeReadLost) << std::hex << lost;
    EXPECT_FALSE(port->IsOpen());

    // Plugged in again: nothing happens until the next permission.
    conv->Plug();
    // Counted before the permission, so the three further replies must come from the reopened
    // converter.
    const size_t answered = PollsAnswered(d.GetStdCommand());
    port->GrantOpen();
    ASSERT_TRUE(PumpUntil([&] { return PollsAnswered(d.GetStdCommand()) >= answered + 3; }));
    EXPECT_EQ(notices.Codes(), (std::vector<WPARAM>{lost, LCPTPIPPort::NoticeOpened}));
    EXPECT_TRUE(port->IsOpen());
    // Opening has used up the permission. Another loss would need a new GrantOpen.
    EXPECT_EQ(port->GetOpenPermission(), 0);
}

TEST_F(PollTest, MissingConverterCostsOneOpenAttemptPerPermission)
{
    conv->Unplug();
    LCPTPIPPort other(4, wnd.GetSafeHwnd(), bustest::kPortMessage);
    // Added but not plugged, so the hub can count the attempts to open it while each one fails.
    sim::Converter& absent = sim::Hub::Get().AddConverter(4);
    ASSERT_EQ(other.StartThreads(), 0);  // a missing converter is no error here
    EXPECT_EQ(absent.OpenAttempts(), 1u);
    LCPTPIPDevice d(nullptr, 4, 1, 1, 38400, "Сирвел-200");
    bustest::TestCommand c(1);
    subs.Add(c.GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
    d.AddCommand(&c);
    // The window serves the other port until the test ends, however it ends: the port stops and its
    // last events are delivered (the command still there) before the fixture's port is served again.
    struct Lend {
        // Members are initialised in the order they are declared, so own has saved the window's
        // port before the body replaces it.
        Lend(bustest::PortWnd& w, LCPTPIPPort& p) : wnd(w), port(p), own(w.port) { wnd.port = &port; }
        // Declared after the port, the device and the command, lend is destroyed before them. It
        // also runs when a failed ASSERT leaves the test early.
        ~Lend()
        {
            port.StopThreads();
            bustest::Drain();
            wnd.port = own;
        }
        bustest::PortWnd& wnd;
        LCPTPIPPort& port;
        LCPTPIPPort* own;
    } lend(wnd, other);
    ASSERT_TRUE(c.Start(&other, 2));
    ASSERT_TRUE(PumpUntil([&] { return sub.Count(6, &c) == 1; }));
    // Code 5 comes with the start, 3 with the time-out and 6 when the command leaves the port.
    EXPECT_EQ(sub.Codes(&c), (std::vector<WPARAM>{5, 3, 6}));
    EXPECT_EQ(c.GetResult(), LCPTPIPCommand::ResultTimeout);
    // The failed command made no attempt of its own: the one at StartThreads had used the
    // permission.
    EXPECT_EQ(absent.OpenAttempts(), 1u);
    other.GrantOpen();
    d.AddCommand(&c);
    ASSERT_TRUE(c.Start(&other, 2));
    ASSERT_TRUE(PumpUntil([&] { return sub.Count(6, &c) == 2; }));
    // One GrantOpen allowed exactly one more attempt.
    EXPECT_EQ(absent.OpenAttempts(), 2u);
}

TEST_F(PollTest, StopRequestedEndsEveryPoll)
{
    for (BYTE a = 1; a <= 3; ++a)
        conv->AddDevice(a, kSerial + a, 38400, sim::Sum::Crc);
    for (BYTE a = 1; a <= 4; ++a)  // the fourth never answers
        StartPoll(AddDevice(a, kSerial + a, 38400, "Сирвел-200"));
    // Waits for the first three devices only, since the fourth can never be counted as answered.
    ASSERT_TRUE(PumpUntil([&] {
        for (BYTE i = 0; i < 3; ++i)
            if (PollsAnswered(devices[i]->GetStdCommand()) < 5)
                return false;
        return true;
    }));
    // True means there was work to stop. On the idle port at the end the same call returns false.
    ASSERT_TRUE(port->RequestStop());
    // While the port stops nothing new is taken, and nobody is told.
    bustest::TestCommand late(1);
    subs.Add(late.GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
    devices[0]->AddCommand(&late);
    EXPECT_FALSE(late.Start(port.get(), 2));
    EXPECT_EQ(sub.Count(5, &late), 0u);
    devices[0]->RemoveCommand(&late);
    // The flag goes out when the running cycle has ended, and only then are the polls checked.
    ASSERT_TRUE(PumpUntil([&] { return !(port->GetFlags() & LCPTPIPPort::FlagCycle); }));
    for (auto& d : devices) {
        LCPTPIPCommandStd& poll = d->GetStdCommand();
        // Each poll is told once that it has left, including the one whose device never answered.
        EXPECT_EQ(sub.Count(6, &poll), 1u);
        EXPECT_FALSE(poll.IsLinked());
        EXPECT_EQ(poll.GetDevice(), nullptr);
        EXPECT_EQ(d->GetCommands().GetCount(), 0u);
    }
    // The request clears itself once the port has come to rest.
    EXPECT_FALSE(port->IsStopRequested());
    EXPECT_FALSE(port->RequestStop());  // idle now: nothing to stop
}

TEST_F(PollTest, ConvertersAreIndependent)
{
    // A second port on its own converter; losing it leaves this port alone.
    sim::Converter& other = sim::Hub::Get().AddConverter(8);
    other.Plug();
    other.AddDevice(0x02, kSerial + 8, 38400, sim::Sum::Crc);
    conv->AddDevice(0x01, kSerial, 38400, sim::Sum::Crc);
    LCPTPIPPort second(8, wnd.GetSafeHwnd(), bustest::kPortMessage);
    SubWnd secondNotices;
    subs.Add(second.GetSubscribers(), secondNotices.GetSafeHwnd(), bustest::kNoticeMessage);
    ASSERT_EQ(second.StartThreads(), 0);
    // The fixture's window serves one port at a time, so two running ports need a window that
    // finds the right one for each message.
    struct Router : CWnd {
        Router() { CreateHandle(); }
        ~Router() override { DestroyWindow(); }
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            if (m != bustest::kPortMessage)
                return CWnd::WindowProc(m, w, l);
            // wParam holds the port number above the low byte and the completion code in it:
            // 0x0802 is code 2 for port 8.
            for (LCPTPIPPort* p : ports)
                if (p->GetNumber() == (w >> 8))
                    p->ProcessCompletion(static_cast<DWORD>(w & 0xFF));
            return 0;
        }
        std::vector<LCPTPIPPort*> ports;
    } router;
    router.ports = {port.get(), &second};
    // Both ports are redirected before any command starts, so all completions of the polls go
    // through the router.
    port->SetNotify(router.GetSafeHwnd(), bustest::kPortMessage);
    second.SetNotify(router.GetSafeHwnd(), bustest::kPortMessage);

    LCPTPIPDevice& here = AddDevice(0x01, kSerial, 38400, "Сирвел-200");
    // Built by hand because AddDevice always uses port 3. StartPoll is passed over below for the
    // same reason: it starts on the fixture's port.
    devices.push_back(std::make_unique<LCPTPIPDevice>(nullptr, 8, 0x02, kSerial + 8, 38400, "Сирвел-200"));
    LCPTPIPDevice& there = *devices.back();
    StartPoll(here);
    subs.Add(there.GetStdCommand().GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
    there.AddCommand(&there.GetStdCommand());
    ASSERT_TRUE(there.GetStdCommand().Start(&second, 3));
    ASSERT_TRUE(PumpUntil([&] {
        return PollsAnswered(here.GetStdCommand()) >= 5 && PollsAnswered(there.GetStdCommand()) >= 5;
    }));

    other.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return secondNotices.notes.size() == 1; }));
    const size_t answered = PollsAnswered(here.GetStdCommand());
    // Twenty more answers after the loss show that this port keeps working, not just that it
    // finishes a poll already under way.
    ASSERT_TRUE(PumpUntil([&] { return PollsAnswered(here.GetStdCommand()) >= answered + 20; }));
    EXPECT_TRUE(notices.notes.empty());
    EXPECT_TRUE(port->IsOpen());
    EXPECT_FALSE(second.IsOpen());
    // TearDown checks only the fixture's converter, so this one is checked here.
    EXPECT_TRUE(other.Errors().empty());
    // The router is destroyed before the ports, so both must stop and their queued messages be
    // delivered while it still exists.
    second.StopThreads();
    port->StopThreads();
    bustest::Drain();
}

TEST(PTPIPPortLifetime, DeletingARunningPortStopsItsThreads)
{
    bustest::App();
    sim::Hub::Get().Reset();
    sim::Hub::Get().AddConverter(5).Plug();
    auto port = std::make_unique<LCPTPIPPort>(5, nullptr, bustest::kPortMessage);
    ASSERT_EQ(port->StartThreads(), 0);
    EXPECT_TRUE(port->HasThreads());
    EXPECT_TRUE(port->IsOpen());
    port.reset();  // joins the workers and closes the converter
    // Getting here is the check: the destructor returned with the workers ended.
    SUCCEED();
}
