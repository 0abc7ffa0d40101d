// The Sirvel-200 and Sirvel-600 command sets: request bytes, reply checks and fields as a table,
// the analog parser with its sample kind, and the set end to end against the register model.
#include <gtest/gtest.h>

#include "bus/devices/SCPTPIP_Sirvel_200.h"
#include "bus/devices/SCPTPIP_Tolvek_40.h"
#include "tests/devices/FamilyTestKit.h"
#include "tests/sim/SimSirvel.h"

using famtest::Bytes;
using famtest::Fields;
using famtest::Make;
using famtest::MakeCheck;

namespace {

const char* const k200 = "Сирвел-200";
const char* const k600 = "Сирвел-600";

using RdPar200 = SCPTPIP_Sirvel_200_CmdRdPar;
using RdPar600 = SCPTPIP_Sirvel_600_CmdRdPar;
using WrLitera = SCPTPIP_Sirvel_200_CmdWrLitera;
using WrMode200 = SCPTPIP_Sirvel_200_CmdWrMode;
using WrMode600 = SCPTPIP_Sirvel_600_CmdWrMode;
using WrBound = SCPTPIP_Sirvel_200_CmdWrBound;
using WrJustify = SCPTPIP_Sirvel_200_CmdWrJustify;
using RdAnalog = SCPTPIP_Sirvel_200_CmdRdAnalog;
using SavePar = SCPTPIP_Tolvek_40_CmdWrSavePar;

// Fixture with one simulated device at address 0x11, whose read (0x82), write (0x83) and analog
// (0x25) requests are answered by sim::SirvelHandler. The tests reach its registers through device
// and send their commands through dev.
class Sirvel200 : public famtest::FamilyTest {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        Attach({k200, 0x11, 0x00B20011, sim::Sum::Crc, sim::SirvelHandler, {0x82, 0x83, 0x25}});
    }
};

// Uses the same register model as the 200 fixture, at address 0x12. What sets the two models apart
// here is the command class: the 600 keeps its mode in parameter 0x23, the 200 in 0x13.
class Sirvel600 : public famtest::FamilyTest {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        Attach({k600, 0x12, 0x00B60012, sim::Sum::Crc, sim::SirvelHandler, {0x82, 0x83, 0x25}});
    }
};

// Raw fields in declaration order, then the signed readings.
Fields ParFields(RdPar200& c)
{
    Fields v;
    for (DWORD i = 0; i < 6; ++i)
        v.push_back(c.GetValue(i));
    // The casts give the braced list a single element type, which the range loop needs, and keep
    // the sign: a raw 0xF8 appears a second time as -8.
    for (int x : {int(c.GetSignal()), int(c.GetLevel()), int(c.GetLitera()), int(c.GetMode()), int(c.GetBound()),
                  int(c.GetJustify())})
        v.push_back(x);
    return v;
}

// Bytes 2 to 6 of the requests: command, parameter number, three value bytes. This is the order on
// the wire. ParFields starts with parameters 0x33 and 0x45, so replies and expected fields in the
// rows below do not line up one to one.
const std::vector<Bytes> kRead200 = {{0x82, 0x00, 0, 0, 0}, {0x82, 0x13, 0, 0, 0}, {0x82, 0x40, 0, 0, 0},
                                     {0x82, 0x46, 0, 0, 0}, {0x82, 0x33, 0, 0, 0}, {0x82, 0x45, 0, 0, 0}};

// Builds the requests expected when a read runs again from its first frame: six become twelve, in
// the same order.
std::vector<Bytes> Twice(const std::vector<Bytes>& v)
{
    std::vector<Bytes> out = v;
    out.insert(out.end(), v.begin(), v.end());
    return out;
}

}  // namespace

TEST(SirvelCommands, DisplayNamesAndFrames)
{
    const famtest::Name names[] = {
        {RdPar200().GetName(), "Чтение параметров"},
        {RdPar600().GetName(), "Чтение параметров"},
        {WrLitera().GetName(), "Изменение частотной литеры"},
        {WrMode200().GetName(), "Изменение режима применения"},
        {WrMode600().GetName(), "Изменение режима настройки"},
        {WrBound().GetName(), "Регулировка порога"},
        {WrJustify().GetName(), "Изменение режима юстировки"},
        {RdAnalog().GetName(), "Чтение аналогового сигнала"},
    };
    for (const auto& n : names)
        EXPECT_EQ(n.got, n.want);

    // The 600 classes are the 200 classes with one frame changed.
    static_assert(std::is_base_of_v<RdPar200, RdPar600> && std::is_base_of_v<WrMode200, WrMode600>);
    RdPar600 rd;
    std::vector<BYTE> params;
    // The low byte of an argument is the parameter number, and the cast drops the value bytes
    // above it. The list differs from kRead200 in its second entry, 0x23 instead of 0x13.
    for (DWORD i = 0; i < rd.GetFrameCount(); ++i)
        params.push_back(static_cast<BYTE>(rd.GetArgument(i)));
    EXPECT_EQ(params, (std::vector<BYTE>{0x00, 0x23, 0x40, 0x46, 0x33, 0x45}));
    // Full request of a write once the port has filled address, line byte and CRC.
    WrMode600 wr;
    // There is no SetArgument call for this class: the 0x01 after the parameter in the expected
    // frame comes from m_btValue.
    wr.m_btValue = 1;
    wr.SetChanel(0);
    LCPTPIPPacket& rq = wr.GetFrame(0)->GetRequestPacket();
    rq[0] = 0x12;
    rq[1] = 0xFF;
    // The checksum goes in after bytes 0 and 1 have been filled; it is the closing 0x01 in byte 7.
    wr.GetFrame(0)->SetCheckSum();
    EXPECT_EQ(Bytes(rq.GetBytes(), rq.GetBytes() + 8), (Bytes{0x12, 0xFF, 0x83, 0x23, 0x01, 0x00, 0x00, 0x01}));
}

TEST_F(Sirvel200, CommandTable)
{
    // These registers answer where a row scripts no reply, including the second pass of a repeated
    // read. There 0xFA at 0x40 reads as -6.
    device->Edit([](sim::DeviceState& s) {
        s.regs[0x00] = 3;
        s.regs[0x13] = 0;
        s.regs[0x40] = 0xFA;
        s.regs[0x46] = 0;
        s.regs[0x33] = 0x05;
        s.regs[0x45] = 0x40;
    });
    // Reply values hold the parameter in the low byte and its content above: 0xFD40 is parameter
    // 0x40 with 0xFD, read as -3. After a wrong first code the read still sends its six frames
    // before starting over. The fields then come from the registers, so the signal is 5 and not
    // the 9 of the scripted 0x0933.
    RunRows({
        Make<RdPar200>("read: fields in declaration order, signed readings", nullptr, kRead200,
                       {{0x92, 0x0200}, {0x92, 0x0113}, {0x92, 0xFD40}, {0x92, 0x0146}, {0x92, 0xF833}, {0x92, 0x2D45}},
                       ParFields, {0xF8, 0x2D, 2, 1, 0xFD, 1, -8, 45, 2, 1, -3, 1}),
        Make<RdPar200>("read: a wrong first code runs it again", nullptr, Twice(kRead200),
                       {{0x93, 0x0900}, {0x92, 0x0913}, {0x92, 0x0940}, {0x92, 0x0946}, {0x92, 0x0933}, {0x92, 0x0945}},
                       ParFields, {5, 0x40, 3, 0, 0xFA, 0, 5, 64, 3, 0, -6, 0}),
        Make<RdPar200>("read: wrong codes on the other replies are taken", nullptr, kRead200,
                       {{0x92, 0x0100}, {0x93, 0x0113}, {0x36, 0x0540}, {0x11, 0x0046}, {0x93, 0x0733}, {0x55, 0xFF45}},
                       ParFields, {7, 0xFF, 1, 1, 5, 0, 7, -1, 1, 1, 5, 0}),
        Make<WrLitera>("litera 3 on channel 1",
                       [](WrLitera& c) {
                           // Neither of these two members shapes the request; channel 1 shows up
                           // in the fields but in no request byte.
                           c.m_btValue = 3;
                           c.m_nChanel = 1;
                           // The shift binds tighter than the or, so the argument is 0x0300:
                           // parameter 0x00 in the low byte, value 3 in the next one.
                           c.SetArgument(0, 0x00 | 3 << 8);
                       },
                       {{0x83, 0x00, 0x03, 0, 0}}, {}, [](WrLitera& c) { return Fields{c.m_btValue, c.m_nChanel}; },
                       {3, 1}),
        Make<WrMode200>("application mode visor", [](WrMode200& c) { c.SetArgument(0, 0x13 | 1 << 8); },
                        {{0x83, 0x13, 0x01, 0, 0}}, {}),
        Make<WrBound>("threshold -5 dB", [](WrBound& c) { c.SetArgument(0, 0x40 | 0xFBu << 8); },
                      {{0x83, 0x40, 0xFB, 0, 0}}, {}),
        Make<WrBound>("a write without a value writes 0", nullptr, {{0x83, 0x40, 0x00, 0, 0}}, {}),
        Make<WrJustify>("alignment on; any reply code completes a write",
                        [](WrJustify& c) { c.SetArgument(0, 0x46 | 1 << 8); }, {{0x83, 0x46, 0x01, 0, 0}}, {{0x55, 0}}),
        Make<SavePar>("save the parameters", nullptr, {{0x83, 0x50, 0x00, 0, 0}}, {}),
    });
}

TEST_F(Sirvel600, CommandTable)
{
    device->Edit([](sim::DeviceState& s) {
        s.regs[0x13] = 7;  // the 600 read must not take this
        s.regs[0x23] = 1;
    });
    RunRows({
        Make<RdPar600>("read: the setting mode in place of the application mode", nullptr,
                       {{0x82, 0x00, 0, 0, 0}, {0x82, 0x23, 0, 0, 0}, {0x82, 0x40, 0, 0, 0}, {0x82, 0x46, 0, 0, 0},
                        {0x82, 0x33, 0, 0, 0}, {0x82, 0x45, 0, 0, 0}},
                       {}, [](RdPar600& c) { return Fields{c.GetMode(), c.m_nChanel}; }, {1, 0}),
        Make<WrMode600>("setting mode automatic, any channel",
                        [](WrMode600& c) {
                            // The value is set before SetChanel and no SetArgument follows, yet
                            // the request carries it. Channel 7 stays in m_nChanel and reaches no
                            // request byte.
                            c.m_btValue = 1;
                            c.SetChanel(7);
                        },
                        {{0x83, 0x23, 0x01, 0, 0}}, {}, [](WrMode600& c) { return Fields{c.m_nChanel}; }, {7}),
        Make<WrMode600>("setting mode as constructed", nullptr, {{0x83, 0x23, 0x00, 0, 0}}, {}),
    });
}

TEST_F(Sirvel600, ReplyChecks)
{
    // Only the first reply's code is checked, in both models.
    auto raw = [](RdPar200& c) {
        Fields f;
        for (DWORD i = 0; i < 6; ++i)
            f.push_back(c.GetValue(i));
        return f;
    };
    // 0x92 is the code a read reply should carry; the flags tell at which replies another code has
    // to be noticed.
    const std::vector<BYTE> six(6, 0x92);
    const std::vector<bool> first{true, false, false, false, false, false};
    // raw takes the 600 command as its base class, so both models are judged by the same six
    // fields. A write completes on 0x93 as well, hence the false flags.
    RunChecks({
        MakeCheck<RdPar200>("200 read", nullptr, six, first, raw),
        MakeCheck<RdPar600>("600 read", nullptr, six, first, [raw](RdPar600& c) { return raw(c); }),
        MakeCheck<WrMode600>("setting mode", nullptr, {0x93}, {false}),
        MakeCheck<SavePar>("save", nullptr, {0x93}, {false}),
    });
}

TEST(SirvelAnalog, RepliesAndSampleKind)
{
    // Reply bytes 3..12 carry 0x30..0x39.
    auto reply = [](BYTE code, BYTE n, BYTE kind) {
        // Bytes 0, 1 and 15 stay zero. The parser is called directly here and takes a reply
        // without address or checksum.
        Bytes r(16, 0);
        r[2] = code;
        for (BYTE i = 0; i < 10; ++i)
            r[3 + i] = static_cast<BYTE>(0x30 + i);
        r[13] = kind;
        r[14] = n;
        return r;
    };
    // One step of a running sequence. The expected buffer and marker include what earlier steps
    // left behind, so the order of the table matters.
    struct Step {
        const char* what;
        Bytes reply;
        BYTE markerBefore;  // what the reader left in the marker; 0xFF: untouched
        bool result;
        Bytes buffer;  // the whole record buffer afterwards
        BYTE marker;
        BYTE kind;
    };
    // A sample record is 0x01, a count and the samples. They are stored in reverse of the reply:
    // bytes 3, 4, 5 come out as 0x32, 0x31, 0x30.
    const Bytes three{0x01, 0x03, 0x32, 0x31, 0x30};
    // A loss record is 0x02 and a four-byte count, low byte first. A reply has room for ten
    // samples, so a reported 12 means 2 lost, noted ahead of the ten that were kept.
    const Bytes twelve{0x02, 0x02, 0x00, 0x00, 0x00, 0x01, 0x0A, 0x39, 0x38, 0x37, 0x36, 0x35, 0x34, 0x33, 0x32, 0x31, 0x30};
    Bytes both = three;
    both.insert(both.end(), twelve.begin(), twelve.end());
    // Bit 7 of the marker reports a change of kind; the low bits are 0 for signal and 1 for level,
    // which a kind byte of 0 selects. Going from 5 to 7 stays within signal, so records are added.
    // Going from 7 to 0 empties the buffer and gives 0x81, although the call returns false for
    // want of samples. With bit 7 cleared by the reader, a further level reply appends and leaves
    // 0x01.
    const Step steps[] = {
        {"signal samples keep the fresh marker", reply(0x35, 3, 5), 0xFF, true, three, 0x80, 5},
        {"12 samples: 2 lost, bytes 12 down to 3", reply(0x35, 12, 7), 0xFF, true, both, 0x80, 7},
        {"a reply of another code is ignored", reply(0x92, 4, 0), 0xFF, false, both, 0x80, 7},
        {"no samples, yet the kind changes and drops the records", reply(0x35, 0, 0), 0xFF, false, {}, 0x81, 0},
        {"level samples, marker not yet read", reply(0x35, 2, 0), 0xFF, true, {0x01, 0x02, 0x31, 0x30}, 0x81, 0},
        {"level samples after the reader cleared bit 7", reply(0x35, 1, 0), 0x01, true,
         {0x01, 0x02, 0x31, 0x30, 0x01, 0x01, 0x30}, 0x01, 0},
        {"back to signal samples", reply(0x35, 1, 9), 0xFF, true, {0x01, 0x01, 0x30}, 0x80, 9},
    };
    // One command object goes through the whole table, so that records and marker carry over from
    // step to step.
    RdAnalog a;
    LCPTPIPPacket& r = a.GetFrame(0)->GetReplyPacket();
    // Guards the copy in the loop, which writes 16 bytes straight into the packet.
    ASSERT_EQ(r.GetLength(), 16u);
    EXPECT_EQ(a.m_btKindMarker, 0x80);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.markerBefore != 0xFF)
            a.m_btKindMarker = s.markerBefore;
        std::copy(s.reply.begin(), s.reply.end(), r.GetBytes());
        EXPECT_EQ(a.ParseAnalogReply(), s.result);
        EXPECT_EQ(Bytes(a.GetBuffer(), a.GetBuffer() + a.GetFill()), s.buffer);
        EXPECT_EQ(a.m_btKindMarker, s.marker);
        EXPECT_EQ(a.GetSampleKind(), s.kind);
    }

    // The channel goes into the request for channels 0 and 1 only.
    const LCPTPIPPacket& rq = a.GetFrame(0)->GetRequestPacket();
    // rq refers to the command's own packet and so shows the effect of later calls. Channel 3 is
    // stored in m_nChanel, while request byte 3 keeps the 1 from the call before.
    a.SetChanel(1);
    EXPECT_EQ(Bytes(rq.GetBytes() + 2, rq.GetBytes() + 7), (Bytes{0x25, 1, 0, 0, 0}));
    a.SetChanel(3);
    EXPECT_EQ(a.m_nChanel, 3);
    EXPECT_EQ(Bytes(rq.GetBytes() + 2, rq.GetBytes() + 7), (Bytes{0x25, 1, 0, 0, 0}));
}

TEST_F(Sirvel200, WritesAreReadBackAndSaved)
{
    WrLitera litera;
    WrMode200 mode;
    WrBound bound;
    WrJustify justify;
    litera.SetArgument(0, 0x00 | 2 << 8);
    mode.SetArgument(0, 0x13 | 1 << 8);
    bound.SetArgument(0, 0x40 | 0xF9u << 8);
    justify.SetArgument(0, 0x46 | 1 << 8);
    // The four writes do not touch 0x33 and 0x45, so these get their values directly: -2 and 60 as
    // signed bytes.
    device->Edit([](sim::DeviceState& s) {
        s.regs[0x33] = 0xFE;
        s.regs[0x45] = 0x3C;
    });
    // The list type is spelled out because pointers to four different classes would not deduce to
    // one type.
    for (LCPTPIPCommand* c : std::initializer_list<LCPTPIPCommand*>{&litera, &mode, &bound, &justify})
        ASSERT_TRUE(Run(*c, *dev));
    RdPar200 rd;
    ASSERT_TRUE(Run(rd, *dev));
    EXPECT_EQ(ParFields(rd), (Fields{0xFE, 0x3C, 2, 1, 0xF9, 1, -2, 60, 2, 1, -7, 1}));

    // The save command of the Tolvek-40 set keeps the parameters in the device.
    SavePar save;
    ASSERT_TRUE(Run(save, *dev));
    // One copy of the registers serves both checks. Saved values sit at kRegSavedBase plus the
    // parameter number.
    const auto regs = device->State().regs;
    EXPECT_EQ(regs.at(sim::kRegSaves), 1u);
    EXPECT_EQ(regs.at(sim::kRegSavedBase + 0x40), 0xF9u);
}

TEST_F(Sirvel600, SettingModeIsReadBack)
{
    WrMode600 mode;
    mode.m_btValue = 1;
    mode.SetChanel(1);
    ASSERT_TRUE(Run(mode, *dev));
    RdPar600 rd;
    ASSERT_TRUE(Run(rd, *dev));
    EXPECT_EQ(rd.GetMode(), 1);
    // Neither the write nor the read may bring the 200's mode register into being.
    EXPECT_EQ(device->State().regs.count(0x13), 0u);
}

TEST_F(Sirvel200, AnalogKindChangeThroughThePort)
{
    // Five replies of signal samples counting from 0, then level samples counting from 0x80.
    int replies = 0;
    // Counts the requests and adjusts the registers before handing over to the regular model
    // handler. The switch falls on the sixth request, so five batches of 2 yield signal samples 0
    // to 9 first.
    device->SetHandler(0x25, [&replies](sim::DeviceState& s, const Bytes& rq, size_t n) {
        if (replies == 0) {
            s.regs[sim::kRegAnalogBatch] = 2;
            s.regs[sim::kRegAnalogStatus] = 4;
        }
        if (replies == 5) {
            s.regs[sim::kRegAnalogStatus] = 0;
            s.regs[sim::kRegAnalogNext] = 0x80;
        }
        ++replies;
        return sim::SirvelHandler(0x25)(s, rq, n);
    });
    RdAnalog a;
    // A marker as a previous run could leave it. Queueing has to bring it back to 0x80, which the
    // hook checks at code 5, before any data notice is read.
    a.m_btKindMarker = 0x01;
    struct Notice {
        BYTE marker;
        std::vector<BYTE> samples;
        DWORD lost = 0;
    };
    std::vector<Notice> notices;
    BYTE markerAtQueued = 0;
    sub.hook = [&](UINT, WPARAM code, LPARAM object) -> LRESULT {
        if (object != reinterpret_cast<LPARAM>(&a))
            return 0;
        if (code == 5)
            markerAtQueued = a.m_btKindMarker;
        if (code != 0)
            return 0;
        // The marker is copied before bit 7 is cleared below, so the notice still shows the
        // change.
        Notice n{a.m_btKindMarker, {}};
        SCPTPIP_CmdRdAnalog::Cursor cur;
        while (a.ReadNextRecord(cur)) {
            // With a pointer, value is the number of samples behind it; without one, it is the
            // number of samples lost.
            if (cur.pointer)
                n.samples.insert(n.samples.end(), cur.pointer, cur.pointer + cur.value);
            else
                n.lost += cur.value;
        }
        // The cursor starts afresh in every notice, so records left in the buffer would be read a
        // second time.
        a.SetFill(0);
        a.m_btKindMarker &= 0x7F;  // the reader clears the change bit
        notices.push_back(std::move(n));
        return 0;
    };
    a.SetFlags(LCPTPIPCommand::FlagCyclic);
    ASSERT_TRUE(Queue(a, *dev, 0));
    EXPECT_EQ(markerAtQueued, 0x80);
    // Three level notices give one with the change bit and two later ones without it.
    ASSERT_TRUE(bustest::PumpUntil([&] {
        size_t level = 0;
        for (const Notice& n : notices)
            level += (n.marker & 0x7F) == 1 ? 1 : 0;
        return level >= 3;
    }));
    // The command, the handler's counter and the data used by the hook are locals of this test, so
    // the stream has to end, reported by code 6, before the body returns.
    a.RequestAbort();
    ASSERT_TRUE(bustest::PumpUntil([&] { return sub.Count(6, &a) >= 1; }));

    // Signal samples run 0, 1, 2, ... without a gap (the last ones may be dropped by the change
    // of kind); the first level notice carries the change bit and starts at the first level
    // sample, and the later ones run on from there.
    size_t i = 0;
    int next = 0;
    for (; i < notices.size() && (notices[i].marker & 0x7F) == 0; ++i) {
        EXPECT_EQ(notices[i].marker, i == 0 ? 0x80 : 0x00);
        for (BYTE v : notices[i].samples)
            EXPECT_EQ(v, next++);
    }
    EXPECT_LE(next, 10);
    // Stops the test before notices[i] is used if no level notice was found.
    ASSERT_LT(i, notices.size());
    EXPECT_EQ(notices[i].marker, 0x81);
    ASSERT_FALSE(notices[i].samples.empty());
    EXPECT_EQ(notices[i].samples.front(), 0x80);
    next = 0x80;
    for (size_t first = i; i < notices.size(); ++i) {
        EXPECT_EQ(notices[i].marker, i == first ? 0x81 : 0x01);
        EXPECT_EQ(notices[i].lost, 0u);
        // The cast makes the expected value wrap from 0xFF to 0x00 when more than 128 level
        // samples have arrived.
        for (BYTE v : notices[i].samples)
            EXPECT_EQ(v, static_cast<BYTE>(next++));
    }
}
