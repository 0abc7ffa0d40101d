// The port with its worker threads against the simulated converter.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "tests/bus/BusTestKit.h"

using bustest::PumpUntil;
using bustest::SubWnd;
using bustest::TestCommand;

namespace {

const char* const kCrcType = "Тесморин-М QX21";
const char* const kSumType = "Тесморин-М QX51";
constexpr DWORD kSerial = 0x12345678;

class PortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bustest::App();
        sim::Hub::Get().Reset();
        conv = &sim::Hub::Get().AddConverter(1);
        conv->Plug();
        simDev = &conv->AddDevice(0x05, kSerial, 38400, sim::Sum::Crc);
        simDev->SetHandler(0x82, bustest::RegisterRead());
        port = std::make_unique<LCPTPIPPort>(1, wnd.GetSafeHwnd(), bustest::kPortMessage);
        wnd.port = port.get();
        device = std::make_unique<LCPTPIPDevice>(nullptr, 1, 0x05, kSerial, 38400, kCrcType);
        subs.Add(port->GetSubscribers(), notices.GetSafeHwnd(), bustest::kNoticeMessage);
    }
    void TearDown() override
    {
        sub.hook = nullptr;  // hooks may refer to the test body's locals
        port->StopThreads();
        bustest::Drain();
        wnd.port = nullptr;
        EXPECT_TRUE(conv->Errors().empty());
    }

    void Run() { ASSERT_EQ(port->StartThreads(), 0); }

    bool Queue(LCPTPIPCommand& c, LONG priority, SubWnd* to = nullptr)
    {
        if (c.GetSubscribers().GetCount() == 0)
            subs.Add(c.GetSubscribers(), (to ? to : &sub)->GetSafeHwnd(), bustest::kCommandMessage);
        device->AddCommand(&c);
        return c.Start(port.get(), priority);
    }

    bool WaitCode(WPARAM code, const void* c, size_t n = 1, int ms = bustest::kWaitLimitMs)
    {
        return PumpUntil([&] { return sub.Count(code, c) >= n; }, ms);
    }

    // The request frames sent so far, as (code, byte 3) pairs.
    std::vector<std::pair<BYTE, BYTE>> Sent() const
    {
        std::vector<std::pair<BYTE, BYTE>> out;
        for (const auto& s : conv->Requests())
            out.push_back({s.frame[2], s.frame[3]});
        return out;
    }

    sim::Converter* conv = nullptr;
    sim::Device* simDev = nullptr;
    bustest::PortWnd wnd;
    SubWnd sub;
    SubWnd notices;
    bustest::Subscriptions subs;
    std::unique_ptr<LCPTPIPPort> port;
    std::unique_ptr<LCPTPIPDevice> device;
};

}  // namespace

TEST_F(PortTest, ConverterSerialAndPortText)
{
    EXPECT_EQ(port->GetConverterSerial(), L"0001");
    EXPECT_EQ(port->GetPortText(), "0001");
    LCPTPIPPort seven(7, nullptr, 0), big(12345, nullptr, 0);
    EXPECT_EQ(seven.GetConverterSerial(), L"0007");
    EXPECT_EQ(big.GetConverterSerial(), L"9999");
    EXPECT_EQ(big.GetPortText(), "9999");
}

TEST_F(PortTest, OutputReportBytesForEachSpeedAndLength)
{
    Run();
    // The first report pinned byte for byte; the rest follow the same layout.
    {
        TestCommand c(1);
        ASSERT_TRUE(Queue(c, 2));
        ASSERT_TRUE(WaitCode(LCPTPIPCommand::CodeDequeued, &c));
        std::vector<BYTE> expected(65, 0);
        const BYTE head[] = {0x00, 0x01, 0xE0, 0x11, 0x05, 0xFF, 0x82, 0x00, 0x00, 0x00, 0x00, 0xD7};
        std::copy(std::begin(head), std::end(head), expected.begin());
        ASSERT_FALSE(conv->Log().empty());
        EXPECT_EQ(conv->Log().front().bytes, expected);
        EXPECT_EQ(sub.Codes(&c), (std::vector<WPARAM>{5, 0, 6}));
    }
    struct Case {
        DWORD baud;
        BYTE code;
    };
    const Case speeds[] = {{1200, 0xFF},  {2400, 0xFE},  {4800, 0xFC},  {9600, 0xF8},  {19200, 0xF0},
                           {38400, 0xE0}, {57600, 0xC0}, {76800, 0x80}, {115200, 0x00}};
    for (const Case& s : speeds) {
        for (DWORD replyLength : {8u, 16u}) {
            simDev->Edit([&](sim::DeviceState& st) { st.speed = s.baud; });
            device = std::make_unique<LCPTPIPDevice>(nullptr, 1, 0x05, kSerial, s.baud, kCrcType);
            conv->ClearLog();
            sub.notes.clear();
            TestCommand c(1, 0x82, replyLength);
            ASSERT_TRUE(Queue(c, 2));
            ASSERT_TRUE(WaitCode(LCPTPIPCommand::CodeDequeued, &c));
            const auto log = conv->Log();
            ASSERT_GE(log.size(), 2u);
            std::vector<BYTE> expected(65, 0);
            expected[1] = 1;
            expected[2] = s.code;
            expected[3] = replyLength == 8 ? 0x11 : 0x21;
            const LCPTPIPPacket& rq = c.Frame(0).GetRequestPacket();
            std::copy(rq.GetBytes(), rq.GetBytes() + 8, expected.begin() + 4);
            expected[4] = 0x05;  // the address, cleared again when the command left the port
            EXPECT_EQ(log[0].bytes, expected) << s.baud << " " << replyLength;
            EXPECT_EQ(sub.Count(LCPTPIPCommand::CodeDone, &c), 1u) << s.baud << " " << replyLength;
        }
    }
}

TEST_F(PortTest, OneShotNotificationsOnSuccessAndTimeout)
{
    Run();
    TestCommand ok(1), lost(1);
    DWORD resultAtCode3 = 0;
    sub.hook = [&](UINT, WPARAM code, LPARAM object) -> LRESULT {
        if (code == 3)
            resultAtCode3 = reinterpret_cast<LCPTPIPCommand*>(object)->GetResult();
        return 0;
    };
    ASSERT_TRUE(Queue(ok, 2));
    ASSERT_TRUE(WaitCode(6, &ok));
    EXPECT_EQ(sub.Codes(&ok), (std::vector<WPARAM>{5, 0, 6}));
    EXPECT_EQ(ok.Frame(0).GetReplyPacket()[2], 0x92);
    EXPECT_EQ(ok.GetDevice(), nullptr);  // unbound once it left the port
    EXPECT_FALSE(ok.IsLinked());

    simDev->InjectFault(sim::Fault::NoReply);
    ASSERT_TRUE(Queue(lost, 2));
    ASSERT_TRUE(WaitCode(6, &lost));
    EXPECT_EQ(sub.Codes(&lost), (std::vector<WPARAM>{5, 3, 6}));
    EXPECT_EQ(resultAtCode3, LCPTPIPCommand::ResultTimeout);

    // A bad checksum is told apart from a time-out by the result.
    TestCommand bad(1);
    simDev->InjectFault(sim::Fault::BadChecksum);
    ASSERT_TRUE(Queue(bad, 2));
    ASSERT_TRUE(WaitCode(6, &bad));
    EXPECT_EQ(sub.Codes(&bad), (std::vector<WPARAM>{5, 3, 6}));
    EXPECT_EQ(resultAtCode3, LCPTPIPCommand::ResultCheckSum);
    EXPECT_EQ(device->m_dwCheckSumErrors.load(), 1u);
    EXPECT_EQ(device->m_dwOtherErrors.load(), 1u);
    EXPECT_EQ(device->m_dwCommands.load(), 3u);
}

TEST_F(PortTest, StartRefusals)
{
    TestCommand c(1);
    // No worker threads: code 2 and refused.
    EXPECT_FALSE(Queue(c, 2));
    EXPECT_EQ(sub.Codes(&c), (std::vector<WPARAM>{2}));
    Run();
    sub.notes.clear();
    EXPECT_FALSE(Queue(c, 4));
    conv->SetGate(true);
    port->SetReplyTimeout(5000);
    ASSERT_TRUE(Queue(c, 2));
    EXPECT_FALSE(c.Start(port.get(), 2));  // still linked: refused, nobody told
    EXPECT_EQ(sub.Codes(&c), (std::vector<WPARAM>{5}));
    conv->SetGate(false);
    conv->Release();
    ASSERT_TRUE(WaitCode(6, &c));
}

TEST_F(PortTest, CyclicCommandReportsEveryFailureUntilAborted)
{
    Run();
    TestCommand c(1, 0x99);  // no device answers code 0x99
    c.SetFlags(LCPTPIPCommand::FlagCyclic);
    ASSERT_TRUE(Queue(c, 2));
    ASSERT_TRUE(WaitCode(3, &c, 3));
    EXPECT_EQ(sub.Count(6, &c), 0u);
    c.RequestAbort();
    EXPECT_EQ(c.GetStopMark(), 1);
    ASSERT_TRUE(WaitCode(6, &c));
    const auto codes = sub.Codes(&c);
    EXPECT_EQ(codes.front(), 5u);
    ASSERT_GE(codes.size(), 5u);
    EXPECT_EQ(codes[codes.size() - 2], 1u);
    EXPECT_EQ(codes.back(), 6u);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 5u), 1);
    EXPECT_EQ(c.GetStopMark(), 0);
    EXPECT_FALSE(c.TestFlags(LCPTPIPCommand::FlagAbort));
}

TEST_F(PortTest, SubscriberRepeatsOnlyTheFailedFrame)
{
    Run();
    TestCommand c(3);
    int repeats = 0;
    sub.hook = [&](UINT, WPARAM code, LPARAM) -> LRESULT { return code == 3 && repeats++ == 0; };
    // The second request the device sees goes unanswered.
    simDev->SetHandler(0x82, [n = 0](sim::DeviceState& s, const sim::Bytes& rq, size_t len) mutable
                       -> std::optional<sim::Bytes> {
        if (++n == 2)
            return std::nullopt;
        return sim::MakeReply(len, s.address, rq[1], 0x92, rq[3]);
    });
    ASSERT_TRUE(Queue(c, 2));
    ASSERT_TRUE(WaitCode(6, &c));
    EXPECT_EQ(sub.Codes(&c), (std::vector<WPARAM>{5, 3, 0, 6}));
    using P = std::pair<BYTE, BYTE>;
    EXPECT_EQ(Sent(), (std::vector<P>{{0x82, 0}, {0x82, 1}, {0x82, 1}, {0x82, 2}}));
}

TEST_F(PortTest, CommandsQueuedDuringATransferWaitInTheHoldingChain)
{
    Run();
    port->SetReplyTimeout(5000);
    conv->SetGate(true);
    TestCommand a(1), b(1), aborted(1);
    a.Frame(0).SetRequest(0, 0x82, 0x0A);
    b.Frame(0).SetRequest(0, 0x82, 0x0B);
    aborted.Frame(0).SetRequest(0, 0x82, 0x0C);
    ASSERT_TRUE(Queue(a, 2));
    ASSERT_TRUE(sim::Hub::Get().WaitUntil([&] { return conv->Held() == 1; }, std::chrono::milliseconds(bustest::kWaitLimitMs)));
    ASSERT_TRUE(Queue(b, 2));
    ASSERT_TRUE(Queue(aborted, 1));
    EXPECT_EQ(port->GetHoldingCount(), 2u);
    EXPECT_EQ(port->GetChainCount(2), 1u);
    // Aborted before it was ever sent: it is not sent, and it is told 1 and 6.
    aborted.RequestAbort();
    conv->SetGate(false);
    conv->Release();
    ASSERT_TRUE(WaitCode(6, &b));
    ASSERT_TRUE(WaitCode(6, &aborted));
    using P = std::pair<BYTE, BYTE>;
    EXPECT_EQ(Sent(), (std::vector<P>{{0x82, 0x0A}, {0x82, 0x0B}}));
    EXPECT_EQ(sub.Codes(&aborted), (std::vector<WPARAM>{5, 1, 6}));
    EXPECT_EQ(sub.Codes(&b), (std::vector<WPARAM>{5, 0, 6}));
    EXPECT_EQ(port->GetHoldingCount(), 0u);
}

TEST_F(PortTest, FairnessBetweenPrioritiesAndPriorityZeroFirst)
{
    Run();
    port->SetReplyTimeout(5000);
    struct Round {
        const char* name;
        std::vector<std::pair<LONG, BYTE>> commands;  // priority, register, in queueing order
        std::vector<BYTE> order;                      // registers in sending order
    };
    const Round rounds[] = {
        {"1, 2 and 3", {{1, 0xA1}, {1, 0xA2}, {2, 0xB1}, {2, 0xB2}, {3, 0xC1}, {3, 0xC2}},
         {0xA1, 0xB1, 0xA2, 0xC1, 0xB2, 0xC2}},
        {"0 before 2", {{2, 0xC0}, {0, 0x0A}, {0, 0x0B}}, {0x0A, 0x0B, 0xC0}},
    };
    for (const Round& r : rounds) {
        bustest::Drain();
        ASSERT_EQ(PostedMessageCount(), 0u);
        conv->ClearLog();
        sub.notes.clear();
        conv->SetGate(true);
        TestCommand blocker(1);
        blocker.Frame(0).SetRequest(0, 0x82, 0xEE);
        ASSERT_TRUE(Queue(blocker, 2));
        ASSERT_TRUE(sim::Hub::Get().WaitUntil([&] { return conv->Held() == 1; }, std::chrono::milliseconds(bustest::kWaitLimitMs)));
        std::vector<std::unique_ptr<TestCommand>> cmds;
        for (const auto& [priority, reg] : r.commands) {
            cmds.push_back(std::make_unique<TestCommand>(1));
            cmds.back()->Frame(0).SetRequest(0, 0x82, reg);
            ASSERT_TRUE(Queue(*cmds.back(), priority));
        }
        conv->SetGate(false);
        conv->Release();
        // The blocker's two events (nothing further ready, then idle) are both waiting: the pass
        // hands the chains back to an idle port, which selects as from idle.
        ASSERT_TRUE(bustest::WaitPosted(2));
        ASSERT_TRUE(PumpUntil([&] {
            return std::all_of(cmds.begin(), cmds.end(), [&](const auto& c) { return sub.Count(0, c.get()) >= 1; });
        }));
        std::vector<BYTE> sent;
        for (const auto& [code, reg] : Sent())
            if (reg != 0xEE)
                sent.push_back(reg);
        sent.resize(std::min(sent.size(), r.order.size()));
        EXPECT_EQ(sent, r.order) << r.name;
        for (auto& c : cmds)
            c->RequestAbort();
        ASSERT_TRUE(PumpUntil([&] {
            return std::all_of(cmds.begin(), cmds.end(), [&](const auto& c) { return !c->IsLinked(); });
        }));
    }
}

TEST_F(PortTest, ReadTimeoutKeepsTheConverterAndABadReportClosesIt)
{
    Run();
    conv->SetSilentWhenNoReply(true);
    port->SetReplyTimeout(30);
    TestCommand silent(1, 0x99);
    ASSERT_TRUE(Queue(silent, 2));
    ASSERT_TRUE(WaitCode(6, &silent));
    EXPECT_EQ(sub.Codes(&silent), (std::vector<WPARAM>{5, 3, 6}));
    EXPECT_TRUE(port->IsOpen());
    EXPECT_TRUE(notices.notes.empty());

    conv->CutNextReport(10);
    TestCommand cut(1);
    ASSERT_TRUE(Queue(cut, 2));
    ASSERT_TRUE(WaitCode(6, &cut));
    EXPECT_EQ(sub.Codes(&cut), (std::vector<WPARAM>{5, 3, 6}));
    ASSERT_TRUE(PumpUntil([&] { return !notices.notes.empty(); }));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(notices.Codes(), (std::vector<WPARAM>{LCPTPIPPort::NoticeReadLost}));
    EXPECT_STREQ(reinterpret_cast<const char*>(notices.notes[0].object), "0001");
}

TEST_F(PortTest, ALateReplyIsNotTakenForTheNextOne)
{
    Run();
    port->SetReplyTimeout(30);
    conv->SetGate(true);
    TestCommand a(1), b(1);
    a.Frame(0).SetRequest(0, 0x82, 0x0A);
    b.Frame(0).SetRequest(0, 0x82, 0x0B);
    ASSERT_TRUE(Queue(a, 2));
    ASSERT_TRUE(WaitCode(6, &a));
    EXPECT_EQ(sub.Codes(&a), (std::vector<WPARAM>{5, 3, 6}));
    // The reply to a arrives now, after its time-out.
    conv->SetGate(false);
    conv->Release();
    ASSERT_TRUE(Queue(b, 2));
    ASSERT_TRUE(WaitCode(6, &b));
    EXPECT_EQ(sub.Codes(&b), (std::vector<WPARAM>{5, 0, 6}));
    EXPECT_EQ(b.Frame(0).GetReplyPacket()[3], 0x0B);
}

TEST_F(PortTest, ControlByteIsSentUntilTheConverterTakesIt)
{
    Run();
    port->SetReplyTimeout(5000);
    auto controlOfLastReport = [&] { return conv->Requests().back().control; };

    port->SetControlByte(0x35);
    TestCommand a(1);
    ASSERT_TRUE(Queue(a, 2));
    ASSERT_TRUE(WaitCode(6, &a));
    EXPECT_EQ(controlOfLastReport(), 0x35);
    EXPECT_EQ(conv->AppliedControl(), 0x35);
    EXPECT_EQ(port->GetControlByte(), 0x05);
    TestCommand b(1);
    ASSERT_TRUE(Queue(b, 2));
    ASSERT_TRUE(WaitCode(6, &b));
    EXPECT_EQ(controlOfLastReport(), 0x00);

    // A newer byte set while the older one is on its way survives the older one's acknowledgement.
    conv->SetGate(true);
    port->SetControlByte(0x36);
    TestCommand c(1), d(1);
    ASSERT_TRUE(Queue(c, 2));
    ASSERT_TRUE(sim::Hub::Get().WaitUntil([&] { return conv->Held() == 1; }, std::chrono::milliseconds(bustest::kWaitLimitMs)));
    port->SetControlByte(0x47);
    conv->SetGate(false);
    conv->Release();
    ASSERT_TRUE(WaitCode(6, &c));
    EXPECT_EQ(port->GetControlByte(), 0x47);
    ASSERT_TRUE(Queue(d, 2));
    ASSERT_TRUE(WaitCode(6, &d));
    EXPECT_EQ(controlOfLastReport(), 0x47);
    EXPECT_EQ(port->GetControlByte(), 0x07);
}

// A port file may set the longest reply time-out: a reader waiting that long still sees the stop.
TEST_F(PortTest, StopEndsAReplyWaitOfAnyLength)
{
    Run();
    conv->SetSilentWhenNoReply(true);
    port->SetReplyTimeout(0x7FFFFFFF);
    TestCommand silent(1, 0x99);
    ASSERT_TRUE(Queue(silent, 2));
    ASSERT_TRUE(sim::Hub::Get().WaitUntil([&] { return conv->Writes() >= 1; }, std::chrono::milliseconds(bustest::kWaitLimitMs)));
    port->StopThreads();  // returns: the reader looked at the stop between two slices of its wait
    EXPECT_FALSE(port->HasThreads());
    // The command leaves the stopped port before it goes out of scope.
    silent.RequestAbort();
    EXPECT_TRUE(PumpUntil([&] { return !silent.IsLinked(); }));
}

TEST_F(PortTest, OpeningDrainsABabblingConverterForABoundedTime)
{
    conv->SetBabble(true);
    Run();  // returns: the drain gives up
    EXPECT_TRUE(port->IsOpen());
    EXPECT_GT(conv->Reads(), 0u);
    conv->SetBabble(false);
}

TEST_F(PortTest, PassIsNotNestedWhenAHandlerRunsAMessageLoop)
{
    Run();
    port->SetReplyTimeout(5000);
    conv->SetGate(true);
    TestCommand a(1), b(1);
    a.Frame(0).SetRequest(0, 0x82, 0x0A);
    b.Frame(0).SetRequest(0, 0x82, 0x0B);
    ASSERT_TRUE(Queue(a, 2));
    ASSERT_TRUE(sim::Hub::Get().WaitUntil([&] { return conv->Held() == 1; }, std::chrono::milliseconds(bustest::kWaitLimitMs)));
    ASSERT_TRUE(Queue(b, 2));
    conv->SetGate(false);
    conv->Release();
    ASSERT_TRUE(bustest::WaitPosted(2));  // events 1 and 2 of a are both waiting

    // Told that a is done, the handler runs a message loop of its own, which delivers event 2.
    size_t nestedResults = 0;
    sub.hook = [&](UINT, WPARAM code, LPARAM object) -> LRESULT {
        if (code == 0 && object == reinterpret_cast<LPARAM>(&a)) {
            const size_t before = wnd.results.size();
            PumpPostedMessages();
            nestedResults = wnd.results.size() - before;
        }
        return 0;
    };
    ASSERT_TRUE(WaitCode(6, &b));
    EXPECT_EQ(nestedResults, 1u);
    ASSERT_GE(wnd.results.size(), 2u);
    EXPECT_EQ(wnd.results[0], 0);  // the nested event waited for the running pass
    EXPECT_EQ(sub.Codes(&a), (std::vector<WPARAM>{5, 0, 6}));
    EXPECT_EQ(sub.Codes(&b), (std::vector<WPARAM>{5, 0, 6}));
    using P = std::pair<BYTE, BYTE>;
    EXPECT_EQ(Sent(), (std::vector<P>{{0x82, 0x0A}, {0x82, 0x0B}}));
}

TEST_F(PortTest, PriorityZeroStreamingInterruptsAMultiFrameCommandBetweenFrames)
{
    Run();
    TestCommand z(1), m(3);
    z.Frame(0).SetRequest(0, 0x82, 0x7F);
    z.SetFlags(LCPTPIPCommand::FlagStreaming | LCPTPIPCommand::FlagCyclic);
    ASSERT_TRUE(Queue(z, 0));
    ASSERT_TRUE(PumpUntil([&] { return conv->Requests().size() >= 3; }));
    ASSERT_TRUE(Queue(m, 2));
    ASSERT_TRUE(WaitCode(6, &m));
    EXPECT_EQ(sub.Codes(&m), (std::vector<WPARAM>{5, 0, 6}));
    std::vector<BYTE> order;  // m's frames (0, 1, 2) and z (0x7F) from m's first frame on
    for (const auto& [code, reg] : Sent())
        if (reg != 0x7F || !order.empty())
            order.push_back(reg);
    ASSERT_GE(order.size(), 5u);
    order.resize(5);
    EXPECT_EQ(order, (std::vector<BYTE>{0x00, 0x7F, 0x01, 0x7F, 0x02}));
    z.RequestAbort();
    ASSERT_TRUE(PumpUntil([&] { return !z.IsLinked(); }));
    EXPECT_EQ(sub.Codes(&z).back(), 6u);
}

namespace {

// A streaming command that flags new data after each answered frame, as the analog reads do.
class StreamCommand : public TestCommand {
public:
    StreamCommand() : TestCommand(1) { SetFlags(FlagStreaming | FlagCyclic); }
    void OnReplyReceived() override { SetFlags(FlagNewData); }
    bool OnReply() override
    {
        ClearFlags(FlagNewData);
        return TestCommand::OnReply();
    }
};

}  // namespace

// With the replies held and released one at a time, every completion pass after a poll's reply
// runs while the stream's next frame is in flight; the stream's data is taken all the same.
TEST_F(PortTest, StreamDataIsTakenWhileItsNextFrameIsInFlight)
{
    Run();
    conv->SetGate(true);
    port->SetReplyTimeout(5000);
    StreamCommand z;
    z.Frame(0).SetRequest(0, 0x82, 0x7F);
    TestCommand poll(1);
    poll.SetFlags(LCPTPIPCommand::FlagCyclic);
    ASSERT_TRUE(Queue(poll, 3));
    ASSERT_TRUE(Queue(z, 0));
    ASSERT_TRUE(PumpUntil([&] { return conv->Held() >= 1; }));
    for (int i = 0; i < 40; ++i) {
        conv->Release(1);
        // The next frame goes out only after the reply was taken and its pass posted: that pass runs
        // before the next reply is let through, so no two stream replies meet in one pass.
        ASSERT_TRUE(PumpUntil([&] { return conv->Held() >= 1; }));
        bustest::Drain();
    }
    size_t streamed = 0;
    for (const auto& [code, reg] : Sent())
        streamed += reg == 0x7F;
    // The two alternate: 20 replies of each were let through and the next poll frame is held.
    EXPECT_EQ(Sent().size(), 41u);
    EXPECT_EQ(streamed, 20u);
    EXPECT_EQ(sub.Count(0, &poll), 20u);
    // Each answered stream frame's data, taken at the pass after the poll reply that follows it: all
    // but the last one's, whose poll reply is still held.
    EXPECT_EQ(sub.Count(0, &z), 19u);
    conv->SetGate(false);
    conv->Release();
    z.RequestAbort();
    poll.RequestAbort();
    ASSERT_TRUE(PumpUntil([&] { return !z.IsLinked() && !poll.IsLinked(); }));
}

namespace {

// A worker that counts the writes it runs until it takes its stop job.
bool StartCountingWorker(LCSyncCommand& job, std::atomic<int>& writes)
{
    return job.StartThread([&job, &writes] {
        for (;;) {
            const DWORD taken = job.Take();
            if (taken == LCSyncCommand::JobWrite)
                ++writes;
            job.MarkDone();
            if (taken == LCSyncCommand::JobStop)
                return;
        }
    });
}

}  // namespace

// A job handed over without its wake-up (under the port lock) reaches the worker with the wake-up
// that follows, whether the worker was already waiting or came to wait later; none is lost or run
// twice.
TEST(LCSyncCommand, HandedJobsReachTheWorkerWithTheLaterWakeUp)
{
    constexpr int kJobs = 2000;
    LCSyncCommand job;
    std::atomic<int> runs{0};
    ASSERT_TRUE(StartCountingWorker(job, runs));
    for (int i = 0; i < kJobs; ++i) {
        job.Hand(LCSyncCommand::JobWrite);
        job.WakeOwed();
    }
    job.WaitDone();
    job.Give(LCSyncCommand::JobStop);
    job.WaitDone();
    job.JoinThread();
    EXPECT_EQ(runs.load(), kJobs);
    EXPECT_FALSE(job.HasThread());
}

// A handed job the giver takes back runs once, on the giver; one it leaves reaches the worker; a
// job of another kind is not taken.
TEST(LCSyncCommand, AHandedJobTakenBackRunsOnceOnTheGiver)
{
    constexpr int kJobs = 2000;
    LCSyncCommand job;
    std::atomic<int> onWorker{0};
    int onGiver = 0;
    ASSERT_TRUE(StartCountingWorker(job, onWorker));
    for (int i = 0; i < kJobs; ++i) {
        job.Hand(LCSyncCommand::JobWrite);
        EXPECT_EQ(job.TakeHanded(LCSyncCommand::JobRead), LCSyncCommand::JobNone);
        if (i % 2 == 0 && job.TakeHanded(LCSyncCommand::JobWrite) == LCSyncCommand::JobWrite) {
            ++onGiver;
            job.MarkDone();
        }
        job.WakeOwed();
    }
    job.WaitDone();
    EXPECT_EQ(job.TakeHanded(LCSyncCommand::JobWrite), LCSyncCommand::JobNone);  // done already
    job.Give(LCSyncCommand::JobStop);
    job.WaitDone();
    job.JoinThread();
    EXPECT_EQ(onWorker.load() + onGiver, kJobs);
    EXPECT_GT(onGiver, 0);
}
