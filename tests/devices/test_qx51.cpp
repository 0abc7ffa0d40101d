// The QX51 command set (byte-sum frames) through the port against the module's register model,
// its corridor position and its 8-byte analog replies.
#include <gtest/gtest.h>

#include <chrono>

#include "bus/devices/SCPTPIP_Tesmorin_M_QX51.h"
#include "tests/devices/FamilyTestKit.h"
#include "tests/sim/SimQX51.h"

using famtest::Bytes;
using famtest::Fields;
using famtest::Make;
using famtest::MakeCheck;

namespace {

using RdPar = SCPTPIP_Tesmorin_M_QX51_CmdRdPar;
using RdBound = SCPTPIP_Tesmorin_M_QX51_CmdRdBound;
using WrLevel = SCPTPIP_Tesmorin_M_QX51_CmdWrLevel;
using WrBound = SCPTPIP_Tesmorin_M_QX51_CmdWrBound;
using RdAnalog = SCPTPIP_Tesmorin_M_QX51_CmdRdAnalog;

// Shared by the fixture and the binding test, which builds a device of its own with the same
// address, serial number and type name.
constexpr BYTE kAddress = 0x14;
constexpr DWORD kSerial = 0x00510014;
const char* const kType = "Тесморин-М QX51";

class QX51Commands : public famtest::FamilyTest {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        // The listed codes are the ones the tests send: 0x82 reads, 0x83 writes, 0x35 asks for the
        // control signals, and 0x25 and 0x2D ask for analog samples of channels 0 and 1.
        Attach({kType, kAddress, kSerial, sim::Sum::Byte, sim::QX51Handler, {0x82, 0x83, 0x35, 0x25, 0x2D}});
    }
};

// Sets the field without a setter call, because the read requests are the same for both channels.
// The channel matters when the reply is taken apart, where it picks the byte.
template <class C>
std::function<void(C&)> OnChanel(LONG chanel)
{
    return [=](C& c) { c.m_nChanel = chanel; };
}

Fields BoundFields(RdBound& c)
{
    return {c.GetLower(), c.GetUpper(), c.GetSignal()};
}

// Both bounds must be stored before SetChanel, which copies them into the two frames. With a
// channel outside 0..1 the fields keep the new numbers while the frames stay as they were.
std::function<void(WrBound&)> Corridor(BYTE lower, BYTE upper, LONG chanel)
{
    return [=](WrBound& c) {
        c.m_abValue[WrBound::Lower] = lower;
        c.m_abValue[WrBound::Upper] = upper;
        c.SetChanel(chanel);
    };
}

// One reply brings the bounds of both channels, lowest byte first: 0x60502010 holds lower bounds
// 0x10 and 0x20, then upper bounds 0x50 and 0x60. The second reply holds the two signals, so
// 0x4433 gives 0x33 for channel 0 and 0x44 for channel 1.
const std::vector<Bytes> kBoundRequests = {{0x82, 0x1C, 0, 0, 0}, {0x35, 0, 0, 0, 0}};

}  // namespace

TEST_F(QX51Commands, Reads)
{
    // A channel outside 0..1 does not fail the command: the same requests go out and the replies
    // are accepted, but no field is taken from them.
    RunRows({
        Make<RdPar>("sensitivity, channel 0: byte 3", OnChanel<RdPar>(0), {{0x82, 0x18, 0, 0, 0}}, {{0x92, 0x4433}},
                    [](RdPar& c) { return Fields{c.GetLevel()}; }, {0x33}),
        Make<RdPar>("sensitivity, channel 1: byte 4", OnChanel<RdPar>(1), {{0x82, 0x18, 0, 0, 0}}, {{0x92, 0x4433}},
                    [](RdPar& c) { return Fields{c.GetLevel()}; }, {0x44}),
        Make<RdPar>("sensitivity, channel 2: completes, field kept", OnChanel<RdPar>(2), {{0x82, 0x18, 0, 0, 0}},
                    {{0x92, 0x4433}}, [](RdPar& c) { return Fields{c.GetLevel()}; }, {0}),
        Make<RdBound>("corridor, channel 1", OnChanel<RdBound>(1), kBoundRequests, {{0x92, 0x60502010}, {0x30, 0x4433}},
                      BoundFields, {0x20, 0x60, 0x44}),
        Make<RdBound>("corridor, channel 0", OnChanel<RdBound>(0), kBoundRequests, {{0x92, 0x60502010}, {0x30, 0x4433}},
                      BoundFields, {0x10, 0x50, 0x33}),
        Make<RdBound>("corridor, channel -1: fields kept", OnChanel<RdBound>(-1), kBoundRequests,
                      {{0x92, 0x60502010}, {0x30, 0x4433}}, BoundFields, {0, 0, 0}),
    });
}

TEST_F(QX51Commands, Writes)
{
    // Returns a setup function for a row. The value is stored first because SetChanel moves it
    // into the frame.
    auto level = [](BYTE value, LONG chanel) {
        return [=](WrLevel& c) {
            c.m_btValue = value;
            c.SetChanel(chanel);
        };
    };
    auto boundFields = [](WrBound& c) {
        return Fields{c.m_nChanel, c.m_abValue[WrBound::Lower], c.m_abValue[WrBound::Upper]};
    };
    // Sensitivity goes to 0x18 plus the channel, the lower bound to 0x1C and the upper to 0x1E,
    // each plus the channel. The corridor row with replies 0x11 and 0x55 still completes, because
    // the write replies are not checked by code.
    RunRows({
        Make<WrLevel>("sensitivity 0x40, channel 1", level(0x40, 1), {{0x83, 0x19, 0x40, 0, 0}}, {{0x93, 0x4019}}),
        Make<WrLevel>("sensitivity 0xC8, channel 0", level(0xC8, 0), {{0x83, 0x18, 0xC8, 0, 0}}, {}),
        Make<WrLevel>("a fresh write: channel 0, value 0", nullptr, {{0x83, 0x18, 0, 0, 0}}, {}),
        Make<WrLevel>(
            "channel 2 after 1: stored, channel 1's frame",
            [=](WrLevel& c) {
                // The second call leaves channel 2 and value 6 in the fields, while the request
                // keeps register 0x19 and value 5 from the first.
                level(5, 1)(c);
                level(6, 2)(c);
            },
            {{0x83, 0x19, 5, 0, 0}}, {},
            [](WrLevel& c) {
                return Fields{c.m_nChanel, c.m_btValue};
            },
            {2, 6}),
        Make<WrBound>("corridor 40..72, channel 1", Corridor(40, 72, 1),
                      {{0x83, 0x1D, 0x28, 0, 0}, {0x83, 0x1F, 0x48, 0, 0}}, {{0x11, 0}, {0x55, 0}}, boundFields,
                      {1, 40, 72}),
        Make<WrBound>("corridor 0..32, channel 0", Corridor(0, 32, 0), {{0x83, 0x1C, 0, 0, 0}, {0x83, 0x1E, 32, 0, 0}},
                      {}),
        Make<WrBound>("channel 3 on a fresh write: channel 0 frames, value 0", Corridor(9, 41, 3),
                      {{0x83, 0x1C, 0, 0, 0}, {0x83, 0x1E, 0, 0, 0}}, {}, boundFields, {3, 9, 41}),
    });
}

TEST_F(QX51Commands, ReplyChecks)
{
    RunChecks({
        MakeCheck<RdPar>("sensitivity", OnChanel<RdPar>(1), {0x92}, {true},
                         [](RdPar& c) { return Fields{c.GetLevel()}; }),
        // 0x31 in place of 0x30 is not a control-signal reply.
        MakeCheck<RdBound>("corridor", OnChanel<RdBound>(0), {0x92, 0x30}, {true, true}, BoundFields),
        MakeCheck<WrLevel>("sensitivity write", nullptr, {0x93}, {false}),
        MakeCheck<WrBound>("corridor write", Corridor(1, 2, 1), {0x93, 0x93}, {false, false}),
    });
}

TEST_F(QX51Commands, WritesAreReadBackPerChanel)
{
    // The signal registers are not written by a command here, so they are seeded: 56 and 156 are
    // the midpoints of the two corridors set below.
    device->Edit([](sim::DeviceState& s) {
        s.regs[sim::kRegQX51Signal] = 56;
        s.regs[sim::kRegQX51Signal + 1] = 156;
    });
    WrLevel level;
    WrBound bound;
    for (LONG ch : {0, 1}) {
        level.m_btValue = static_cast<BYTE>(0x30 + ch);
        level.SetChanel(ch);
        // Gives the corridors 40..72 and 140..172. They do not overlap, so a bound taken from the
        // wrong channel is noticed, and the highest value still fits a byte.
        const BYTE f = static_cast<BYTE>(40 + 100 * ch);
        Corridor(f, static_cast<BYTE>(f + 32), ch)(bound);
        ASSERT_TRUE(Run(level, *dev));
        ASSERT_TRUE(Run(bound, *dev));
    }
    RdPar par;
    RdBound corridor;
    for (LONG ch : {0, 1}) {
        SCOPED_TRACE(ch);
        // Setting the field is enough for these reads; the frames need no rebuilding when the
        // channel changes.
        par.m_nChanel = ch;
        corridor.m_nChanel = ch;
        ASSERT_TRUE(Run(par, *dev));
        ASSERT_TRUE(Run(corridor, *dev));
        EXPECT_EQ(par.GetLevel(), 0x30 + ch);
        EXPECT_EQ(BoundFields(corridor), ch == 0 ? (Fields{40, 72, 56}) : (Fields{140, 172, 156}));
        // Both signals lie 16 above the lower bound of a corridor 32 wide, which is the middle
        // position, 3.
        EXPECT_EQ(corridor.GetSignalPosition(), 3);
    }

    // The whole corridor write of channel 1 as it goes on the wire, with byte sums.
    conv->ClearLog();
    // Lower bound first, then upper. For the first frame 0x14 + 0xFF + 0x83 + 0x1D + 0x28 is
    // 0x1DB, and its low byte 0xDB is the checksum.
    Corridor(40, 72, 1)(bound);
    ASSERT_TRUE(Run(bound, *dev));
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{kAddress, 0xFF, 0x83, 0x1D, 0x28, 0x00, 0x00, 0xDB},
                                            {kAddress, 0xFF, 0x83, 0x1F, 0x48, 0x00, 0x00, 0xFD}}));
}

TEST_F(QX51Commands, AnalogStreamsBesideThePoll)
{
    // Six samples between two requests: the oldest two are reported lost, the newest four follow.
    device->Edit([](sim::DeviceState& s) {
        // A reply has room for four samples, so a batch of six forces a loss in each round.
        s.regs[sim::kRegQX51AnalogBatch] = 6;
        // The + 1 selects channel 1. Starting at 250 takes the byte-wide samples past 255 early in
        // the run.
        s.regs[sim::kRegQX51AnalogNext + 1] = 250;
    });
    RdAnalog analog;
    using Record = devtest::AnalogRecord;
    std::vector<Record> records;
    bool dropped = false;  // the buffer was too full for a reply's records
    // Takes the records out on the done notice (code 0) of the analog command; notices of the poll
    // and other codes are passed over. The hook refers to locals of this test.
    sub.hook = [&](UINT, WPARAM code, LPARAM object) -> LRESULT {
        if (object != reinterpret_cast<LPARAM>(&analog) || code != 0)
            return 0;
        // 11 bytes is what one round can add here: five for a lost record (a tag and a four-byte
        // count) and six for four samples (a tag, a count and the samples). The test must come
        // before SetFill(0), which wipes the fill level.
        dropped = dropped || analog.GetFill() + 11 > SCPTPIP_CmdRdAnalog::kBufferSize;
        SCPTPIP_CmdRdAnalog::Cursor cur;
        // A record with a pointer holds that many samples, and one without a pointer holds the
        // number lost. The samples are copied, since the buffer is used again after this notice.
        while (analog.ReadNextRecord(cur))
            records.push_back(cur.pointer ? Record{0, Bytes(cur.pointer, cur.pointer + cur.value)}
                                          : Record{cur.value, {}});
        analog.SetFill(0);
        return 0;
    };
    // A line time like the converter's keeps the replies at a pace the user-interface thread
    // follows on a loaded machine.
    conv->SetLatency(std::chrono::microseconds(1000));
    // The channel is set before queueing because a valid SetChanel clears the address in the
    // frame, as ChanelSetterAndBinding shows.
    analog.SetChanel(1);
    // Keeps the command repeating after each completed run, which is why both it and the poll are
    // stopped by RequestAbort below.
    analog.SetFlags(LCPTPIPCommand::FlagCyclic);
    LCPTPIPCommandStd& poll = dev->GetStdCommand();
    ASSERT_TRUE(Queue(poll, *dev, 3));
    ASSERT_TRUE(Queue(analog, *dev, 0));
    // Lost records count as zero here because their sample list is empty.
    auto samples = [&] {
        size_t n = 0;
        for (const Record& r : records)
            n += r.samples.size();
        return n;
    };
    // Both conditions are needed: 200 samples show that the stream keeps going, and ten finished
    // polls show that it does not starve the other command.
    ASSERT_TRUE(bustest::PumpUntil([&] { return samples() >= 200 && sub.Count(0, &poll) >= 10; }, 20000));
    analog.RequestAbort();
    poll.RequestAbort();
    // Code 6 is the last notice of a command. Waiting for it from both keeps the local analog
    // object alive until the queue has finished with it.
    ASSERT_TRUE(bustest::PumpUntil([&] { return sub.Count(6, &analog) == 1 && sub.Count(6, &poll) == 1; }));
    // The hook holds references to analog, records and dropped, so it is removed before they go
    // out of scope.
    sub.hook = nullptr;
    // The module noted the request code it was asked with: 0x2D is channel 1's.
    EXPECT_EQ(device->State().regs.at(sim::kRegQX51AnalogCode), 0x2Du);

    // Lost 2, then four samples that run on from the last ones after the two lost.
    devtest::CheckAnalogStream(records, 2, 4, dropped);
    for (const Bytes& f : Frames())
        EXPECT_TRUE(sim::CheckSealed(f, sim::Sum::Byte));
}

TEST(QX51Corridor, SignalPosition)
{
    struct Case {
        BYTE lower, upper, signal, position;
    };
    // The positions agree with 7 * (signal - lower) / (upper - lower), rounded down and capped at
    // 6. In 40..72, signal 44 gives 28 / 32, so 0, and 45 gives 35 / 32, so 1; the upper bound
    // itself would give 7 and is held at 6. A corridor of zero width gives the middle, 3, whatever
    // the signal.
    const Case cases[] = {
        {40, 72, 40, 0}, {40, 72, 56, 3}, {40, 72, 72, 6}, {40, 72, 44, 0},  {40, 72, 45, 1}, {40, 72, 67, 5},
        {40, 72, 68, 6}, {50, 50, 50, 3}, {50, 50, 10, 3}, {0, 255, 255, 6}, {0, 255, 0, 0},  {0, 7, 6, 6},
    };
    for (const Case& c : cases) {
        RdBound b;
        // Order is lower, upper, signal. The fields are filled directly, so no device is needed.
        b.m_abValue = {c.lower, c.upper, c.signal};
        EXPECT_EQ(b.GetSignalPosition(), c.position) << int(c.lower) << ".." << int(c.upper) << " at " << int(c.signal);
    }
}

TEST(QX51Analog, Replies)
{
    struct Case {
        const char* what;
        LONG chanel;
        BYTE code;
        Bytes bytes;  // reply bytes 3..6
        bool result;
        Bytes records;
    };
    // The low three bits of the code are the sample count and 7 means lost samples; the base is
    // 0x20 for channel 0 and 0x28 for channel 1. So 0x2B is three samples of channel 1. Records
    // start with 0x01 and a count for samples, or 0x02 and a four-byte count, low byte first, for
    // a loss.
    const Case cases[] = {
        {"three samples, channel 1", 1, 0x2B, {0xA1, 0xA2, 0xA3, 0xA4}, true, {0x01, 0x03, 0xA1, 0xA2, 0xA3}},
        {"four samples, channel 0", 0, 0x24, {1, 2, 3, 4}, true, {0x01, 0x04, 1, 2, 3, 4}},
        {"one sample", 0, 0x21, {9, 8, 7, 6}, true, {0x01, 0x01, 9}},
        {"channel 0's code to a channel 1 request", 1, 0x23, {1, 2, 3, 4}, false, {}},
        {"channel 1's code to a channel 0 request", 0, 0x2A, {1, 2, 3, 4}, false, {}},
        {"another kind of reply", 0, 0x35, {1, 2, 3, 4}, false, {}},
        {"no samples", 1, 0x28, {1, 2, 3, 4}, false, {}},
        {"lost 5", 1, 0x2F, {5, 0, 0, 0}, true, {0x02, 0x05, 0, 0, 0}},
        {"lost, a wide count", 0, 0x27, {0x04, 0x03, 0x02, 0x01}, true, {0x02, 0x04, 0x03, 0x02, 0x01}},
        {"lost 0", 0, 0x27, {0, 0, 0, 0}, false, {}},
        {"five: four zeros and a missing one", 1, 0x2D, {1, 2, 3, 4}, true, {0x01, 0x05, 0, 0, 0, 0, 0xFF}},
        {"six", 0, 0x26, {1, 2, 3, 4}, true, {0x01, 0x06, 0, 0, 0, 0, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RdAnalog a;
        a.SetChanel(c.chanel);
        LCPTPIPPacket& r = a.m_Frame.GetReplyPacket();
        // Guards the writes below, which go up to index 6 of the reply.
        ASSERT_EQ(r.GetLength(), 8u);
        r[2] = c.code;
        for (size_t i = 0; i < 4; ++i)
            r[3 + i] = c.bytes[i];
        EXPECT_EQ(a.ParseAnalogReply(), c.result);
        // For a refused reply the expected list is empty: ParseAnalogReply must return false and
        // also leave the buffer without a partial record.
        EXPECT_EQ(Bytes(a.GetBuffer(), a.GetBuffer() + a.GetFill()), c.records);
    }
}

TEST(QX51Analog, ChanelSetterAndBinding)
{
    RdAnalog a;
    ASSERT_EQ(a.GetFrameCount(), 1u);
    EXPECT_EQ(famtest::RequestOf(a, 0), (Bytes{0, 0, 0x25, 0, 0, 0, 0, 0}));
    EXPECT_EQ(a.m_Frame.GetReplyPacket().GetLength(), 8u);
    EXPECT_EQ(a.GetName(), "Чтение аналогового сигнала");

    // The device writes its address and the byte sum kind; a later setter clears the address
    // until the command is handed to the device again.
    LCPTPIPDevice d(nullptr, devtest::kPort, kAddress, kSerial, 38400, kType);
    // Binding fills in what the command cannot know by itself: the address and the checksum kind
    // that goes with the device type.
    d.AddCommand(&a);
    EXPECT_EQ(a.m_Frame.GetProtocol(), LCPTPIPFrame::ProtocolByteSum);
    EXPECT_EQ(famtest::RequestOf(a, 0)[0], kAddress);
    a.SetChanel(1);
    EXPECT_EQ(famtest::RequestOf(a, 0), (Bytes{0, 0, 0x2D, 0, 0, 0, 0, 0}));
    d.AddCommand(&a);
    EXPECT_EQ(famtest::RequestOf(a, 0)[0], kAddress);
    // Channel 2 is stored in the field but the frame is not rebuilt, so address and code 0x2D both
    // stay. The valid channel 0 below does rebuild it and clears the address again.
    a.SetChanel(2);
    EXPECT_EQ(a.m_nChanel, 2);
    EXPECT_EQ(famtest::RequestOf(a, 0), (Bytes{kAddress, 0, 0x2D, 0, 0, 0, 0, 0}));
    a.SetChanel(0);
    EXPECT_EQ(famtest::RequestOf(a, 0), (Bytes{0, 0, 0x25, 0, 0, 0, 0, 0}));
    d.RemoveCommand(&a);

    // The QX23 uses the same classes, with byte sums too.
    LCPTPIPDevice qx23(nullptr, devtest::kPort, 0x15, 0x00230015, 38400, "Тесморин-М QX23");
    WrBound w;
    qx23.AddCommand(&w);
    // The corridor write has two frames, and the checksum kind has to reach both of them.
    for (DWORD i = 0; i < w.GetFrameCount(); ++i)
        EXPECT_EQ(w.GetFrame(i)->GetProtocol(), LCPTPIPFrame::ProtocolByteSum);
    qx23.RemoveCommand(&w);
}

TEST(QX51Names, DisplayNames)
{
    const famtest::Name names[] = {
        {RdPar().GetName(), "Чтение параметров"},
        {RdBound().GetName(), "Чтение порогов контроля"},
        {WrLevel().GetName(), "Регулировка чувствительности"},
        {WrBound().GetName(), "Регулировка центра коридора исправности"},
        {RdAnalog().GetName(), "Чтение аналогового сигнала"},
    };
    for (const famtest::Name& n : names)
        EXPECT_EQ(n.got, n.want);
    // Every frame of the set has 8-byte replies.
    RdBound b;
    // Needs no device: the reply length is already set when the command is constructed.
    for (DWORD i = 0; i < b.GetFrameCount(); ++i)
        EXPECT_EQ(b.GetFrame(i)->GetReplyPacket().GetLength(), 8u);
}
