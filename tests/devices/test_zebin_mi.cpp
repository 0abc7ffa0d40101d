// The Zebin-MI command set: request bytes, reply checks and the wide fields as a table, the
// analog parser with its forward samples and supply voltage, and the set end to end against the
// register model.
#include <gtest/gtest.h>

#include <cstdio>

#include "bus/devices/SCPTPIP_Zebin_MI.h"
#include "tests/devices/FamilyTestKit.h"
#include "tests/sim/SimZebinMI.h"

using famtest::Bytes;
using famtest::Fields;
using famtest::Make;
using famtest::MakeCheck;

namespace {

const char* const kType = "Зебин-МИ";

using RdPar = SCPTPIP_Zebin_MI_CmdRdPar;
using WrLevel = SCPTPIP_Zebin_MI_CmdWrLevel;
using WrOwner = SCPTPIP_Zebin_MI_CmdWrLevelOwner;
using RdAnalog = SCPTPIP_Zebin_MI_CmdRdAnalog;

// Fixture with one simulated device at address 0x13, served by sim::ZebinMIHandler. Its registers
// can hold up to three value bytes, so one read frame may fill several fields.
class ZebinMI : public famtest::FamilyTest {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        Attach({kType, 0x13, 0x00E10013, sim::Sum::Crc, sim::ZebinMIHandler, {0x82, 0x83, 0x25}});
    }
};

// The nine fields, then the owner reading.
Fields ParFields(RdPar& c)
{
    // Fields 0 to 2 come from parameter 0x00, 3 to 5 from 0x10, field 6 from 0x81, and 7 and 8
    // from 0x83. IsStationOwner is appended as 0 or 1.
    Fields v;
    for (DWORD i = 0; i < 9; ++i)
        v.push_back(c.GetValue(i));
    v.push_back(c.IsStationOwner());
    return v;
}

// The four read requests, bytes 2 to 6. Their order decides which scripted reply belongs to which
// parameter in the rows below.
const std::vector<Bytes> kRead = {{0x82, 0x00, 0, 0, 0}, {0x82, 0x10, 0, 0, 0}, {0x82, 0x81, 0, 0, 0}, {0x82, 0x83, 0, 0, 0}};

// The requests of a read that runs again: two full passes, eight frames.
std::vector<Bytes> Twice()
{
    std::vector<Bytes> v = kRead;
    v.insert(v.end(), kRead.begin(), kRead.end());
    return v;
}

}  // namespace

TEST(ZebinMICommands, DisplayNamesAndFields)
{
    const famtest::Name names[] = {
        {RdPar().GetName(), "Чтение параметров"},
        {WrLevel().GetName(), "Регулировка порогов"},
        {WrOwner().GetName(), "Изменение владельца порогами"},
        {RdAnalog().GetName(), "Чтение аналогового сигнала"},
    };
    for (const auto& n : names)
        EXPECT_EQ(n.got, n.want);
    static_assert(RdPar::kFields == 9);
    RdPar c;
    // Distinct values make a wrong index visible. The device thresholds start at field 0 and the
    // station's at field 3, so Big of the first set is 3 and Positive of the second is 4.
    c.m_abValue = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(c.GetDeviceLevel(RdPar::Big), 3);
    EXPECT_EQ(c.GetStationLevel(RdPar::Positive), 4);
    EXPECT_EQ(c.GetValue(RdPar::VersionMinor), 9);
}

TEST_F(ZebinMI, CommandTable)
{
    // Registers hold the content without the parameter number, lowest byte first: 0x0C0B0A gives
    // the fields 0x0A, 0x0B, 0x0C, and 0x0301 gives version 1.3.
    device->Edit([](sim::DeviceState& s) {
        s.regs[0x00] = 0x0C0B0A;
        s.regs[0x10] = 0x1F1E1D;
        s.regs[0x81] = 1;
        s.regs[0x83] = 0x0301;
    });
    // Scripted values do include the parameter in the low byte: 0x32231410 is parameter 0x10 with
    // 0x14, 0x23, 0x32. An owner value of 2 reads as not the station, 1 as the station. A wrong
    // code at the first, third or last reply leads to a second full pass, and the fields are then
    // those of the registers.
    RunRows({
        Make<RdPar>("read: thresholds of both sets, owner, version 2.7", nullptr, kRead,
                   {{0x92, 0x03020100}, {0x92, 0x32231410}, {0x92, 0x000281}, {0x92, 0x00070283}}, ParFields,
                   {1, 2, 3, 0x14, 0x23, 0x32, 2, 2, 7, 0}),
        Make<RdPar>("read: a wrong third code runs it again", nullptr, Twice(),
                   {{0x92, 0x03020100}, {0x92, 0x32231410}, {0x93, 0x000181}, {0x92, 0x00070283}}, ParFields,
                   {0x0A, 0x0B, 0x0C, 0x1D, 0x1E, 0x1F, 1, 1, 3, 1}),
        Make<RdPar>("read: a wrong first code runs it again", nullptr, Twice(),
                   {{0x82, 0}, {0x92, 0}, {0x92, 0}, {0x92, 0}}, ParFields,
                   {0x0A, 0x0B, 0x0C, 0x1D, 0x1E, 0x1F, 1, 1, 3, 1}),
        Make<RdPar>("read: a wrong last code runs it again", nullptr, Twice(),
                   {{0x92, 0}, {0x92, 0}, {0x92, 0}, {0x9A, 0}}, ParFields,
                   {0x0A, 0x0B, 0x0C, 0x1D, 0x1E, 0x1F, 1, 1, 3, 1}),
        Make<WrLevel>("thresholds 20, 35, 50",
                     [](WrLevel& c) {
                         c.m_abLevel[0] = 20;
                         c.m_abLevel[1] = 35;
                         c.m_abLevel[2] = 50;
                         // LevelArgument packs the levels as they are now, so they must be set
                         // first. 20, 35, 50 with parameter 0x10 give 0x32231410.
                         c.SetArgument(0, c.LevelArgument());
                         // The channel is set after the argument and does not reach the request.
                         c.m_nChanel = 1;
                     },
                     {{0x83, 0x10, 0x14, 0x23, 0x32}}, {}, [](WrLevel& c) { return Fields{c.m_nChanel}; }, {1}),
        Make<WrLevel>("thresholds as constructed", nullptr, {{0x83, 0x10, 0, 0, 0}}, {}),
        Make<WrOwner>("owner: the central station; any reply code completes it",
                     [](WrOwner& c) {
                         c.m_btValue = 1;
                         c.SetArgument(0, 1 << 8 | 0x81);
                     },
                     {{0x83, 0x81, 0x01, 0, 0}}, {{0x11, 0}}),
    });
}

TEST_F(ZebinMI, ReplyChecks)
{
    // Every reply of the read is checked, the wide values included; writes take any reply.
    RunChecks({
        MakeCheck<RdPar>("read", nullptr, {0x92, 0x92, 0x92, 0x92}, {true, true, true, true},
                         [](RdPar& c) {
                             Fields f;
                             for (DWORD i = 0; i < RdPar::kFields; ++i)
                                 f.push_back(c.GetValue(i));
                             return f;
                         }),
        MakeCheck<WrLevel>("thresholds", nullptr, {0x93}, {false}),
        MakeCheck<WrOwner>("owner", nullptr, {0x93}, {false}),
    });
}

TEST(ZebinMIAnalog, RepliesInForwardOrder)
{
    auto reply = [](BYTE code, BYTE n, BYTE voltage) {
        // The checksum byte 15 stays zero, as do bytes 0 and 1; the parser is called directly and
        // does not need them.
        Bytes r(16, 0);
        r[2] = code;
        for (BYTE i = 0; i < 10; ++i)
            r[3 + i] = static_cast<BYTE>(0x30 + i);
        r[13] = voltage;
        r[14] = n;
        return r;
    };
    struct Case {
        const char* what;
        Bytes reply;
        bool result;
        Bytes records;
        BYTE voltage;
        const char* volts;  // as the dialog shows it
    };
    // The samples keep the order of the reply, 0x30 first. When 14 are reported, the ten in bytes
    // 3 to 12 are kept behind a loss record of 4. The voltage is taken over even without samples,
    // but not from a reply with another code, where it stays 0.
    const Case cases[] = {
        {"3 samples: bytes 3, 4, 5", reply(0x35, 3, 255), true, {0x01, 0x03, 0x30, 0x31, 0x32}, 255, "5.00"},
        {"14 samples: 4 lost, bytes 3..12", reply(0x35, 14, 51), true,
         {0x02, 0x04, 0x00, 0x00, 0x00, 0x01, 0x0A, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39}, 51, "1.00"},
        {"no samples keeps the voltage", reply(0x35, 0, 128), false, {}, 128, "2.51"},
        {"another code", reply(0x92, 3, 200), false, {}, 0, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new command per case keeps records and voltage from one reply out of the next check.
        RdAnalog a;
        std::copy(c.reply.begin(), c.reply.end(), a.GetFrame(0)->GetReplyPacket().GetBytes());
        EXPECT_EQ(a.ParseAnalogReply(), c.result);
        EXPECT_EQ(Bytes(a.GetBuffer(), a.GetBuffer() + a.GetFill()), c.records);
        EXPECT_EQ(a.GetVoltage(), c.voltage);
        char text[16];
        // The byte 255 stands for 5 V, so 51 is 1.00 and 128 is 2.5098, shown as 2.51. Multiplying
        // by 5.0 first makes the division a floating-point one.
        std::snprintf(text, sizeof text, "%.2f", a.GetVoltage() * 5.0 / 255);
        EXPECT_STREQ(text, c.volts);
    }
    RdAnalog a;
    const LCPTPIPPacket& rq = a.GetFrame(0)->GetRequestPacket();
    // Channel 1 goes into request byte 3. Channel 2 changes m_nChanel but leaves that byte at 1.
    a.SetChanel(1);
    a.SetChanel(2);
    EXPECT_EQ(a.m_nChanel, 2);
    EXPECT_EQ(Bytes(rq.GetBytes() + 2, rq.GetBytes() + 7), (Bytes{0x25, 1, 0, 0, 0}));
}

TEST_F(ZebinMI, WireBytesOfTheWrites)
{
    WrLevel level;
    level.m_abLevel[0] = 20;
    level.m_abLevel[1] = 35;
    level.m_abLevel[2] = 50;
    level.SetArgument(0, level.LevelArgument());
    WrOwner owner;
    owner.m_btValue = 1;
    owner.SetArgument(0, 1 << 8 | 0x81);
    ASSERT_TRUE(Run(level, *dev));
    ASSERT_TRUE(Run(owner, *dev));
    // Full frames with address, line byte and checksum around the five request bytes. The three
    // levels travel in one frame, in the order 20, 35, 50.
    EXPECT_EQ(Frames(), (std::vector<Bytes>{{0x13, 0xFF, 0x83, 0x10, 0x14, 0x23, 0x32, 0x15},
                                            {0x13, 0xFF, 0x83, 0x81, 0x01, 0x00, 0x00, 0x92}}));
}

TEST_F(ZebinMI, WritesAreReadBack)
{
    // Device thresholds and version have no write command in this test, so they are put in
    // directly; 0x0C04 is read back as 4 and 12.
    device->Edit([](sim::DeviceState& s) {
        s.regs[0x00] = 0x403020;
        s.regs[0x83] = 0x0C04;
    });
    WrLevel level;
    // 200 is above 127, so the read-back also shows that levels are treated as unsigned bytes.
    level.m_abLevel[0] = 0xC8;
    level.m_abLevel[1] = 0x64;
    level.m_abLevel[2] = 0x0A;
    level.SetArgument(0, level.LevelArgument());
    WrOwner owner;
    owner.m_btValue = 1;
    owner.SetArgument(0, 1 << 8 | 0x81);
    ASSERT_TRUE(Run(level, *dev));
    ASSERT_TRUE(Run(owner, *dev));
    // The first level sits in the lowest byte of the register: 0xC8, 0x64, 0x0A become 0x0A64C8.
    EXPECT_EQ(device->State().regs.at(0x10), 0x0A64C8u);
    RdPar rd;
    ASSERT_TRUE(Run(rd, *dev));
    EXPECT_EQ(ParFields(rd), (Fields{0x20, 0x30, 0x40, 0xC8, 0x64, 0x0A, 1, 4, 12, 1}));
    // The owner back to the device.
    owner.m_btValue = 0;
    // The value byte is left out of the argument and so is 0. Without this call the argument would
    // still hold the 1 set before.
    owner.SetArgument(0, 0x81);
    ASSERT_TRUE(Run(owner, *dev));
    ASSERT_TRUE(Run(rd, *dev));
    EXPECT_FALSE(rd.IsStationOwner());
}

TEST_F(ZebinMI, AnalogStreamInTimeOrder)
{
    // Three samples fit into a reply, so nothing is lost in this stream. The status register
    // supplies the voltage byte; 204 corresponds to 4.00 V.
    device->Edit([](sim::DeviceState& s) {
        s.regs[sim::kRegAnalogBatch] = 3;
        s.regs[sim::kRegAnalogStatus] = 204;
    });
    RdAnalog a;
    std::vector<BYTE> samples;
    std::vector<BYTE> voltages;
    sub.hook = [&](UINT, WPARAM code, LPARAM object) -> LRESULT {
        if (object != reinterpret_cast<LPARAM>(&a) || code != 0)
            return 0;
        SCPTPIP_CmdRdAnalog::Cursor cur;
        // Loss records are skipped here; a gap would still show up in the check of consecutive
        // values below.
        while (a.ReadNextRecord(cur))
            if (cur.pointer)
                samples.insert(samples.end(), cur.pointer, cur.pointer + cur.value);
        voltages.push_back(a.GetVoltage());
        // The records have been copied, and the next notice starts with a new cursor, so the
        // buffer must be empty by then.
        a.SetFill(0);
        return 0;
    };
    a.SetFlags(LCPTPIPCommand::FlagCyclic);
    ASSERT_TRUE(Queue(a, *dev, 0));
    ASSERT_TRUE(bustest::PumpUntil([&] { return samples.size() >= 30; }));
    a.RequestAbort();
    // Waits for the command to end before samples and voltages, which the hook fills, are
    // examined.
    ASSERT_TRUE(bustest::PumpUntil([&] { return sub.Count(6, &a) >= 1; }));
    // Sample i must equal i, with the cast wrapping at 256. A reversed batch would begin 2, 1, 0
    // and fail at once.
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(samples[i], static_cast<BYTE>(i)) << i;
    EXPECT_EQ(voltages.back(), 204);
}
