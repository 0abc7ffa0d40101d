// The Tolvek-40 command set: request bytes, reply checks and fields as a table, the analog
// parser, and the set end to end against the register model.
#include <gtest/gtest.h>

#include "bus/devices/SCPTPIP_Tolvek_40.h"
#include "tests/devices/FamilyTestKit.h"
#include "tests/sim/SimTolvek40.h"

using famtest::Bytes;
using famtest::Fields;
using famtest::Make;
using famtest::MakeCheck;

namespace {

const char* const kType = "Толвек-40";

using RdPar = SCPTPIP_Tolvek_40_CmdRdPar;
using WrMode = SCPTPIP_Tolvek_40_CmdWrMode;
using WrBound = SCPTPIP_Tolvek_40_CmdWrBound;
using WrLength = SCPTPIP_Tolvek_40_CmdWrLength;
using SavePar = SCPTPIP_Tolvek_40_CmdWrSavePar;
using RdAnalog = SCPTPIP_Tolvek_40_CmdRdAnalog;

// Fixture with one simulated device at address 0x14. Its read, write and analog requests (0x82,
// 0x83, 0x25) go to sim::Tolvek40Handler, which works on the registers the tests edit through
// device.
class Tolvek40 : public famtest::FamilyTest {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        Attach({kType, 0x14, 0x00740014, sim::Sum::Crc, sim::Tolvek40Handler, {0x82, 0x83, 0x25}});
    }
};

// Gives the four raw bytes, then the same parameters as readings. Both halves follow the order of
// the request frames, so the fourth reply of a row, 0xF933, shows up as 0xF9 and again as -7.
Fields ParFields(RdPar& c)
{
    return {c.GetValue(0), c.GetValue(1), c.GetValue(2), c.GetValue(3),
            c.GetMode(),   c.GetBound(),  c.GetLength(), c.GetSignal()};
}

// Bytes 2 to 6 of the four read requests: command, parameter number and three value bytes, which a
// read leaves at zero.
const std::vector<Bytes> kRead = {{0x82, 0x00, 0, 0, 0}, {0x82, 0x13, 0, 0, 0}, {0x82, 0x23, 0, 0, 0}, {0x82, 0x33, 0, 0, 0}};

}  // namespace

TEST(Tolvek40Commands, DisplayNames)
{
    const famtest::Name names[] = {
        {RdPar().GetName(), "Чтение параметров"},       {WrMode().GetName(), "Изменение режима применения"},
        {WrBound().GetName(), "Регулировка порога"},     {WrLength().GetName(), "Регулировка дальности"},
        {SavePar().GetName(), "Сохранение параметров"}, {RdAnalog().GetName(), "Чтение аналогового сигнала"},
    };
    for (const auto& n : names)
        EXPECT_EQ(n.got, n.want);
}

TEST_F(Tolvek40, CommandTable)
{
    // Answers for requests without a scripted reply. The repeated read takes its fields from here:
    // 0xF6 at 0x33 becomes -10.
    device->Edit([](sim::DeviceState& s) {
        s.regs[0x00] = 0;
        s.regs[0x13] = 6;
        s.regs[0x23] = 40;
        s.regs[0x33] = 0xF6;
    });
    std::vector<Bytes> twice = kRead;
    twice.insert(twice.end(), kRead.begin(), kRead.end());
    // A scripted value has the parameter in its low byte and the content above it, so 0x1823 is
    // parameter 0x23 holding 24. A wrong first code does not cut the pass short: the four frames
    // go out, then the four again, and the second set of replies supplies the fields.
    RunRows({
        Make<RdPar>("read: area, -3, 24 m, -7 dB", nullptr, kRead,
                   {{0x92, 0x0100}, {0x92, 0xFD13}, {0x92, 0x1823}, {0x92, 0xF933}}, ParFields,
                   {1, 0xFD, 24, 0xF9, 1, -3, 24, -7}),
        Make<RdPar>("read: other codes on replies 2 to 4 are taken", nullptr, kRead,
                   {{0x92, 0x0000}, {0x93, 0x0213}, {0x36, 0x0A23}, {0x55, 0x0A33}}, ParFields,
                   {0, 2, 10, 10, 0, 2, 10, 10}),
        Make<RdPar>("read: a wrong first code runs it again", nullptr, twice,
                   {{0x93, 0x0100}, {0x92, 0x0113}, {0x92, 0x0123}, {0x92, 0x0133}}, ParFields,
                   {0, 6, 40, 0xF6, 0, 6, 40, -10}),
        Make<WrMode>("mode area",
                    [](WrMode& c) {
                        c.m_btValue = 1;
                        // The argument alone decides the bytes sent: 0x0100 goes out as parameter
                        // 0x00, value 1.
                        c.SetArgument(0, 1 << 8 | 0x00);
                    },
                    {{0x83, 0x00, 0x01, 0, 0}}, {}),
        Make<WrBound>("threshold -2",
                     [](WrBound& c) {
                         // -2 becomes the byte 0xFE. Shifted up by eight and joined with 0x13 it
                         // gives the argument 0xFE13, sent low byte first as 0x13, 0xFE.
                         c.m_btValue = static_cast<BYTE>(-2);
                         // The channel is kept with the command but does not appear in the
                         // request.
                         c.m_nChanel = 1;
                         c.SetArgument(0, static_cast<DWORD>(c.m_btValue) << 8 | 0x13);
                     },
                     {{0x83, 0x13, 0xFE, 0, 0}}, {}, [](WrBound& c) { return Fields{c.m_btValue, c.m_nChanel}; },
                     {0xFE, 1}),
        Make<WrLength>("range 40 m", [](WrLength& c) { c.SetArgument(0, 40 << 8 | 0x23); },
                      {{0x83, 0x23, 0x28, 0, 0}}, {}),
        Make<WrLength>("a write without a value writes 0", nullptr, {{0x83, 0x23, 0x00, 0, 0}}, {}),
        Make<SavePar>("save; any reply code completes it", nullptr, {{0x83, 0x50, 0x00, 0, 0}}, {{0x42, 0}},
                     [](SavePar& c) { return Fields{c.m_nChanel}; }, {0}),
    });
}

TEST_F(Tolvek40, ReplyChecks)
{
    // Only the first reply of the read is checked; writes take any reply.
    RunChecks({
        MakeCheck<RdPar>("read", nullptr, {0x92, 0x92, 0x92, 0x92}, {true, false, false, false},
                         [](RdPar& c) { return Fields{c.GetValue(0), c.GetValue(1), c.GetValue(2), c.GetValue(3)}; }),
        MakeCheck<WrBound>("threshold", nullptr, {0x93}, {false}),
        MakeCheck<SavePar>("save", nullptr, {0x93}, {false}),
    });
}

TEST(Tolvek40Analog, Replies)
{
    auto reply = [](BYTE code, BYTE n, BYTE status, std::initializer_list<BYTE> samples) {
        Bytes r(16, 0);
        r[2] = code;
        // Samples start at byte 3 and ten of them fill the space up to byte 12. A longer list
        // would run into the status and count bytes, which are written afterwards.
        BYTE i = 3;
        for (BYTE b : samples)
            r[i++] = b;
        r[13] = status;
        r[14] = n;
        return r;
    };
    struct Case {
        const char* what;
        Bytes reply;
        bool result;
        Bytes records;
        BYTE status;
    };
    // The samples are stored in reverse, so the reply bytes 7, 8, 9 give 9, 8, 7. Of 14 reported
    // samples ten fit, and the loss record 0x02 with the count 4 precedes them. A reply without
    // samples returns false but still updates the status, while one with another code leaves it at
    // 0.
    const Case cases[] = {
        {"3 samples in time order", reply(0x35, 3, 0x21, {7, 8, 9}), true, {0x01, 0x03, 9, 8, 7}, 0x21},
        {"14 samples: 4 lost", reply(0x35, 14, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), true,
         {0x02, 0x04, 0x00, 0x00, 0x00, 0x01, 0x0A, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 0},
        {"no samples", reply(0x35, 0, 0x05, {1}), false, {}, 0x05},
        {"another code", reply(0x36, 3, 0x05, {1, 2, 3}), false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh command for each case, so the buffer starts empty and the status at 0.
        RdAnalog a;
        std::copy(c.reply.begin(), c.reply.end(), a.GetFrame(0)->GetReplyPacket().GetBytes());
        EXPECT_EQ(a.ParseAnalogReply(), c.result);
        EXPECT_EQ(Bytes(a.GetBuffer(), a.GetBuffer() + a.GetFill()), c.records);
        EXPECT_EQ(a.m_btStatus, c.status);
    }
}

TEST_F(Tolvek40, WireBytesOfAWrite)
{
    WrBound bound;
    bound.m_btValue = static_cast<BYTE>(-2);
    bound.SetArgument(0, static_cast<DWORD>(bound.m_btValue) << 8 | 0x13);
    SavePar save;
    ASSERT_TRUE(Run(bound, *dev));
    ASSERT_TRUE(Run(save, *dev));
    // Full frames: address 0x14, line byte 0xFF, the five request bytes and the checksum. The
    // exact list also shows that each command went out once.
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x14, 0xFF, 0x83, 0x13, 0xFE, 0x00, 0x00, 0x15},
                                            {0x14, 0xFF, 0x83, 0x50, 0x00, 0x00, 0x00, 0x04}}));
}

TEST_F(Tolvek40, WritesAreReadBackAndSaved)
{
    WrMode mode;
    WrBound bound;
    WrLength length;
    mode.SetArgument(0, 1 << 8 | 0x00);
    bound.SetArgument(0, 0xFAu << 8 | 0x13);
    length.SetArgument(0, 32 << 8 | 0x23);
    // The signal at 0x33 is not set by the three writes, so it is placed in the model directly.
    device->Edit([](sim::DeviceState& s) { s.regs[0x33] = 0x09; });
    for (LCPTPIPCommand* c : std::initializer_list<LCPTPIPCommand*>{&mode, &bound, &length})
        ASSERT_TRUE(Run(*c, *dev));
    RdPar rd;
    ASSERT_TRUE(Run(rd, *dev));
    EXPECT_EQ(ParFields(rd), (Fields{1, 0xFA, 32, 9, 1, -6, 32, 9}));
    // Checked before the save is sent: writing parameters alone must not count as saving them.
    EXPECT_EQ(device->State().regs.count(sim::kRegSaves), 0u);
    SavePar save;
    ASSERT_TRUE(Run(save, *dev));
    const auto regs = device->State().regs;
    EXPECT_EQ(regs.at(sim::kRegSaves), 1u);
    // The saved copies lie at kRegSavedBase plus the parameter number, here the threshold -6 as
    // 0xFA.
    EXPECT_EQ(regs.at(sim::kRegSavedBase + 0x13), 0xFAu);
    EXPECT_EQ(regs.at(sim::kRegSavedBase + 0x23), 32u);
}

TEST_F(Tolvek40, AnalogStreamKeepsTimeOrderAndCountsLost)
{
    // More than the ten samples a reply can carry, so each reply has to produce a loss record of
    // 4.
    device->Edit([](sim::DeviceState& s) { s.regs[sim::kRegAnalogBatch] = 14; });
    RdAnalog a;
    a.SetChanel(1);
    std::vector<BYTE> samples;
    DWORD lost = 0;
    sub.hook = [&](UINT, WPARAM code, LPARAM object) -> LRESULT {
        if (object != reinterpret_cast<LPARAM>(&a) || code != 0)
            return 0;
        SCPTPIP_CmdRdAnalog::Cursor cur;
        // Records with a pointer hold samples; a null pointer marks a loss record, whose value is
        // the missing count.
        while (a.ReadNextRecord(cur)) {
            if (cur.pointer)
                samples.insert(samples.end(), cur.pointer, cur.pointer + cur.value);
            else
                lost += cur.value;
        }
        // Empties the buffer, since the next notice reads from the start with a new cursor.
        a.SetFill(0);
        return 0;
    };
    a.SetFlags(LCPTPIPCommand::FlagCyclic);
    ASSERT_TRUE(Queue(a, *dev, 0));
    ASSERT_TRUE(bustest::PumpUntil([&] { return samples.size() >= 50; }));
    // The command and the data used by the hook are locals, so the test waits for code 6 before it
    // looks at the totals.
    a.RequestAbort();
    ASSERT_TRUE(bustest::PumpUntil([&] { return sub.Count(6, &a) >= 1; }));
    EXPECT_EQ(device->State().regs.at(sim::kRegAnalogChanel), 1u);
    // Every reply reports 14: ten kept, four lost, the kept ones counting up in time order.
    ASSERT_EQ(samples.size() % 10, 0u);
    // Fifty samples are five replies, so 20 must be lost.
    EXPECT_EQ(lost, samples.size() / 10 * 4);
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(samples[i], static_cast<BYTE>(4 + i / 10 * 14 + i % 10)) << i;
}
