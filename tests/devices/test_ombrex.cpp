// The Ombrex command set through the port against the detector's register model.
#include <gtest/gtest.h>

#include "bus/devices/SCPTPIP_Ombrex.h"
#include "tests/devices/FamilyTestKit.h"
#include "tests/sim/SimOmbrex.h"

using famtest::Bytes;
using famtest::Fields;
using famtest::Make;
using famtest::MakeCheck;

namespace {

using RdPar = SCPTPIP_Ombrex_CmdRdPar;
using WrSpeed = SCPTPIP_Ombrex_CmdWrSpeed;
using WrRange = SCPTPIP_Ombrex_CmdWrRange;
using WrBound = SCPTPIP_Ombrex_CmdWrBound;
using WrSabotage = SCPTPIP_Ombrex_CmdWrSabotage;
using WrAntibird = SCPTPIP_Ombrex_CmdWrAntibird;
using WrHFFault = SCPTPIP_Ombrex_CmdWrHFFault;

// This address is the first byte of each frame sent, as the wire checks in WritesAreReadBack show.
constexpr BYTE kAddress = 0x11;

class OmbrexCommands : public famtest::FamilyTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls only this override, so the base set-up has to be run from here, before
        // the simulated detector is attached.
        FamilyTest::SetUp();
        // In these tests 0x82 is the command byte of the reads and 0x83 that of the writes.
        Attach({"Омбрекс 24-80", kAddress, 0x00C0FFEE, sim::Sum::Crc, sim::OmbrexHandler, {0x82, 0x83}});
    }
};

// The order here is not the order of the replies: anti-bird comes from register 0x47, the sixth
// reply, but stands third, ahead of signal (0x33) and threshold (0x40).
Fields ParFields(RdPar& c)
{
    return {c.GetSpeed(), c.GetRange(), c.GetAntibird(), c.GetSignal(), c.GetBound(), c.GetSabotage(), c.GetHFFault()};
}

// A write as its owner sets it up: channel and value fields, then the argument.
template <class C>
std::function<void(C&)> Write(BYTE parameter, BYTE value)
{
    // Both bytes are captured by copy, so the function can sit in a table row and be called later.
    // The argument goes out lowest byte first: register 0x40 with value 0xFB gives 0xFB40, sent as
    // 0x40, 0xFB, 0, 0.
    return [=](C& c) {
        c.m_nChanel = 0;
        c.m_btValue = value;
        c.SetArgument(0, parameter + value * 256u);
    };
}

// Each entry is the command byte followed by the four argument bytes, the first of them the
// register. The reply lists below follow the same order.
const std::vector<Bytes> kReadRequests = {{0x82, 0x00, 0, 0, 0}, {0x82, 0x23, 0, 0, 0}, {0x82, 0x33, 0, 0, 0},
                                          {0x82, 0x40, 0, 0, 0}, {0x82, 0x46, 0, 0, 0}, {0x82, 0x47, 0, 0, 0},
                                          {0x82, 0x48, 0, 0, 0}};

}  // namespace

TEST_F(OmbrexCommands, Table)
{
    // Every reply here carries the value 5, so fields that still read 0 show that nothing was
    // taken over. Only the reply for register 0 has the wrong code, 0x93; the other six have 0x92.
    std::deque<famtest::Reply> threeBadRuns;
    for (int run = 0; run < 3; ++run)
        for (BYTE p : {0x00, 0x23, 0x33, 0x40, 0x46, 0x47, 0x48})
            threeBadRuns.push_back({static_cast<BYTE>(p == 0 ? 0x93 : 0x92), 0x0500u | p});
    // A refused first reply does not shorten a try: all seven requests go out in each of the
    // three, 21 in total.
    std::vector<Bytes> threeRuns;
    for (int run = 0; run < 3; ++run)
        threeRuns.insert(threeRuns.end(), kReadRequests.begin(), kReadRequests.end());

    // The low byte of a reply is the register and the next one the value: 0xF633 is register 0x33
    // with 0xF6, and 246 - 256 = -10.
    RunRows({
        // Sent in parameter order, declared with anti-bird third; signal and threshold signed.
        Make<RdPar>("all settings", nullptr, kReadRequests,
                    {{0x92, 0x0800},
                     {0x92, 0x5023},
                     {0x92, 0xF633},
                     {0x92, 0xFB40},
                     {0x92, 0x0146},
                     {0x92, 0x0247},
                     {0x92, 0x0148}},
                    ParFields, {8, 0x50, 2, -10, -5, 1, 1}),
        Make<RdPar>("other code in the fifth reply: still taken", nullptr, kReadRequests,
                    {{0x92, 0x0400},
                     {0x92, 0x2823},
                     {0x92, 0x7F33},
                     {0x92, 0x8040},
                     {0x55, 0x0746},
                     {0x92, 0x0047},
                     {0x92, 0x0048}},
                    ParFields, {4, 40, 0, 127, -128, 7, 0}),
        Make<RdPar>("other code in the first reply three times: fails, fields kept", nullptr, threeRuns, threeBadRuns,
                    ParFields, {0, 0, 0, 0, 0, 0, 0}, {5, 3, 6}),
        Make<WrBound>("threshold -5 dB", Write<WrBound>(0x40, 0xFB), {{0x83, 0x40, 0xFB, 0, 0}}, {{0x93, 0xFB40}}),
        Make<WrRange>("5.8-20 range of 2.5 m", Write<WrRange>(0x23, 25), {{0x83, 0x23, 25, 0, 0}}, {{0x93, 0x1923}}),
        Make<WrRange>("fresh range write writes 0", nullptr, {{0x83, 0x23, 0, 0, 0}}, {{0x93, 0x0023}},
                      [](WrRange& c) {
                          return Fields{c.m_nChanel, c.m_btValue};
                      },
                      {0, 0}),
        Make<WrSpeed>("speed 8 m/s", Write<WrSpeed>(0x00, 8), {{0x83, 0x00, 8, 0, 0}}, {{0x93, 0x0800}}),
        Make<WrSabotage>("sabotage on, any reply code", Write<WrSabotage>(0x46, 1), {{0x83, 0x46, 1, 0, 0}},
                         {{0x11, 0}}),
        Make<WrAntibird>("anti-bird maximum", Write<WrAntibird>(0x47, 3), {{0x83, 0x47, 3, 0, 0}}, {{0x93, 0x0347}}),
        Make<WrHFFault>("microwave fault off", Write<WrHFFault>(0x48, 0), {{0x83, 0x48, 0, 0, 0}}, {{0x93, 0x0048}}),
    });
}

TEST_F(OmbrexCommands, OnlyTheFirstReplyCodeIsChecked)
{
    // One flag stands for each reply, true where a wrong code makes the command fail. The writes
    // have a single false, which agrees with the sabotage row above that completes on code 0x11.
    RunChecks({
        MakeCheck<RdPar>("read", nullptr, {0x92, 0x92, 0x92, 0x92, 0x92, 0x92, 0x92},
                         {true, false, false, false, false, false, false}, ParFields),
        MakeCheck<WrBound>("threshold write", Write<WrBound>(0x40, 3), {0x93}, {false}),
        MakeCheck<WrHFFault>("microwave fault write", Write<WrHFFault>(0x48, 1), {0x93}, {false}),
    });
}

TEST_F(OmbrexCommands, WritesAreReadBack)
{
    // None of the six writes below goes to register 0x33, so the signal has to be placed in the
    // model directly.
    device->Edit([](sim::DeviceState& s) { s.regs[0x33] = 0xEC; });  // signal -20 dB
    WrSpeed speed;
    WrRange range;
    WrBound bound;
    WrSabotage sabotage;
    WrAntibird antibird;
    WrHFFault fault;
    Write<WrSpeed>(0x00, 4)(speed);
    Write<WrRange>(0x23, 60)(range);
    Write<WrBound>(0x40, 0xF9)(bound);
    Write<WrSabotage>(0x46, 1)(sabotage);
    Write<WrAntibird>(0x47, 2)(antibird);
    Write<WrHFFault>(0x48, 1)(fault);
    // The first failed write ends the test, since the read-back below needs all six values stored.
    for (LCPTPIPCommand* c :
         std::initializer_list<LCPTPIPCommand*>{&speed, &range, &bound, &sabotage, &antibird, &fault})
        ASSERT_TRUE(Run(*c, *dev)) << c->GetName();
    RdPar par;
    ASSERT_TRUE(Run(par, *dev));
    EXPECT_EQ(sub.Codes(&par), (std::vector<WPARAM>{5, 0, 6}));
    // The signed fields come back from the bytes stored: 0xEC is 236 - 256 = -20 and 0xF9 is 249 -
    // 256 = -7.
    EXPECT_EQ(ParFields(par), (Fields{4, 60, 2, -20, -7, 1, 1}));

    // The whole threshold write as it goes on the wire.
    conv->ClearLog();
    ASSERT_TRUE(Run(bound, *dev));
    // The size is asserted first because indexing an empty list of frames would be undefined.
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0], (Bytes{kAddress, 0xFF, 0x83, 0x40, 0xF9, 0x00, 0x00, 0xF6}));
    Write<WrBound>(0x40, 0xFB)(bound);
    conv->ClearLog();
    ASSERT_TRUE(Run(bound, *dev));
    // Only the value differs from the frame before, 0xFB for 0xF9, and the last byte moves from
    // 0xF6 to 0xB9: the checksum follows the new argument when the same object is sent again.
    EXPECT_EQ(Frames()[0], (Bytes{kAddress, 0xFF, 0x83, 0x40, 0xFB, 0x00, 0x00, 0xB9}));
}

TEST(OmbrexNames, DisplayNames)
{
    const famtest::Name names[] = {
        {RdPar().GetName(), "Чтение параметров"},        {WrSpeed().GetName(), "Изменение скорости"},
        {WrRange().GetName(), "Регулировка дальности"},  {WrBound().GetName(), "Регулировка порога"},
        {WrSabotage().GetName(), "Изменение саботажа"},  {WrAntibird().GetName(), "Регулировка антиптица"},
        {WrHFFault().GetName(), "Изменение ошибки СВЧ"},
    };
    for (const famtest::Name& n : names)
        EXPECT_EQ(n.got, n.want);
    // Built for channel 0 with the parameter and value 0 in the argument.
    EXPECT_EQ(famtest::RequestOf(*std::make_unique<WrHFFault>(), 0), (Bytes{0, 0, 0x83, 0x48, 0, 0, 0, 0}));
}
