// The QX32 command set through the port against the module's register model, with the channel
// setters that leave the frames alone for a channel outside 0..3.
#include <gtest/gtest.h>

#include "bus/devices/SCPTPIP_CmdTest.h"
#include "bus/devices/SCPTPIP_Tesmorin_M_QX32.h"
#include "tests/devices/FamilyTestKit.h"
#include "tests/sim/SimCommandSets.h"
#include "tests/sim/SimQX31.h"

using famtest::Bytes;
using famtest::Fields;
using famtest::Make;
using famtest::MakeCheck;

namespace {

using RdPar = SCPTPIP_Tesmorin_M_QX32_CmdRdPar;
using RdMod = SCPTPIP_Tesmorin_M_QX32_CmdRdMod;
using RdAuto = SCPTPIP_Tesmorin_M_QX32_CmdRdAuto;
using WrState = SCPTPIP_Tesmorin_M_QX32_CmdWrState;
using WrPorog = SCPTPIP_Tesmorin_M_QX32_CmdWrPorog;
using WrType = SCPTPIP_Tesmorin_M_QX32_CmdWrType;
using WrModeL = SCPTPIP_Tesmorin_M_QX32_CmdWrModeL;
using WrModeLP = SCPTPIP_Tesmorin_M_QX32_CmdWrModeLP;
using WrModeH = SCPTPIP_Tesmorin_M_QX32_CmdWrModeH;
using WrModeHP = SCPTPIP_Tesmorin_M_QX32_CmdWrModeHP;
using WrPorogCut = SCPTPIP_Tesmorin_M_QX32_CmdWrPorogCut;
using WrResetTime = SCPTPIP_Tesmorin_M_QX32_CmdWrResetTime;
using WrAuto = SCPTPIP_Tesmorin_M_QX32_CmdWrAuto;

// Bus address of the simulated module. It is also the first byte of the wire frame compared at the
// end of WritesAreReadBackPerChanel, so changing it changes that frame's checksum byte as well.
constexpr BYTE kAddress = 0x13;

// Attaches one simulated QX32 before each test. The rows below use code 0x82 for reads and 0x83
// for writes, and the frames carry the Crc checksum, unlike the byte sums of the QX51 set.
class QX32Commands : public famtest::FamilyTest {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        Attach({"Тесморин-М QX32", kAddress, 0xA1B50013, sim::Sum::Crc, sim::QX32Handler, {0x82, 0x83, 0x01}});
    }
};

// The values come in the order of the six requests from ParRequests, so the expected list of a row
// lines up with its reply list position by position.
Fields ParFields(RdPar& c)
{
    return {c.GetPorog(),     c.GetResistance(),  c.GetPorogCut(),
            c.GetResetTime(), c.GetTemperature(), static_cast<long>(c.GetHours())};
}

// Same order as the four mode requests: L at 0x28, L. at 0x2C, H at 0x30 and H. at 0x34, each plus
// the channel number.
Fields ModFields(RdMod& c)
{
    return {c.GetValue(c.ModeL), c.GetValue(c.ModeLP), c.GetValue(c.ModeH), c.GetValue(c.ModeHP)};
}

// As the dialog does it: channel and value fields first, then the setter.
template <class C>
std::function<void(C&)> Set(BYTE value, LONG chanel)
{
    // The lambda captures by copy because it runs after Set has returned. The value must be in
    // place before SetChanel, since the setter is what puts it into the frame; a value assigned
    // afterwards would not be sent.
    return [=](C& c) {
        c.m_nChanel = chanel;
        c.m_btValue = value;
        c.SetChanel(chanel);
    };
}

// Counterpart of Set for the read commands, which have no value to load: their requests end in
// three zero bytes.
template <class C>
std::function<void(C&)> SetRead(LONG chanel)
{
    return [=](C& c) {
        c.m_nChanel = chanel;
        c.SetChanel(chanel);
    };
}

std::vector<Bytes> ParRequests(BYTE c)
{
    // Four registers are per channel and lie at a base plus the channel, so channel 2 gives 0x06,
    // 0x1A, 0x3E and 0x42. Temperature (0x81) and hours (0x80) belong to the whole module and
    // ignore the channel. The BYTE casts are needed because the sum is an int, which may not
    // narrow inside braces.
    return {{0x82, BYTE(0x04 + c), 0, 0, 0}, {0x82, BYTE(0x18 + c), 0, 0, 0}, {0x82, BYTE(0x3C + c), 0, 0, 0},
            {0x82, BYTE(0x40 + c), 0, 0, 0}, {0x82, 0x81, 0, 0, 0},           {0x82, 0x80, 0, 0, 0}};
}

}  // namespace

TEST_F(QX32Commands, Reads)
{
    // In a reply value the lowest byte echoes the register and the data sits above it. 0x3306 is
    // register 0x06 with threshold 0x33, 0xEC81 is register 0x81 with 0xEC, a signed -20, and
    // 0x00271080 is register 0x80 with the three-byte hours value 0x002710, which is 10000.
    RunRows({
        Make<RdPar>(
            "parameters, channel 2", SetRead<RdPar>(2), ParRequests(2),
            {{0x92, 0x3306}, {0x92, 0x141A}, {0x92, 0x053E}, {0x92, 0x3242}, {0x92, 0xEC81}, {0x92, 0x00271080}},
            ParFields, {0x33, 20, 5, 50, -20, 10000}),
        Make<RdPar>(
            "parameters, channel 3 then 4: channel 3's frames",
            [](RdPar& c) {
                // The first call builds valid frames for channel 3. The second one moves the
                // channel field to 4, but its setter call must not rebuild the requests, so field
                // and frames disagree on purpose.
                SetRead<RdPar>(3)(c);
                SetRead<RdPar>(4)(c);
            },
            ParRequests(3), {}, [](RdPar& c) { return Fields{c.m_nChanel}; }, {4}),
        Make<RdMod>("modes, channel 3", SetRead<RdMod>(3),
                    {{0x82, 0x2B, 0, 0, 0}, {0x82, 0x2F, 0, 0, 0}, {0x82, 0x33, 0, 0, 0}, {0x82, 0x37, 0, 0, 0}},
                    {{0x92, 0x012B}, {0x92, 0x022F}, {0x92, 0x0333}, {0x92, 0x0437}}, ModFields, {1, 2, 3, 4}),
        Make<RdAuto>("tuning state, channel 1", SetRead<RdAuto>(1), {{0x82, 0x61, 0, 0, 0}}, {{0x92, 0x1161}},
                     [](RdAuto& c) { return Fields{c.GetState()}; }, {17}),
        // The setter leaves the channel field to its owner.
        Make<RdAuto>(
            "the setter does not store the channel", [](RdAuto& c) { c.SetChanel(2); }, {{0x82, 0x62, 0, 0, 0}}, {},
            [](RdAuto& c) { return Fields{c.m_nChanel}; }, {0}),
    });
}

TEST_F(QX32Commands, Writes)
{
    // The request carries the register in its second byte and the value in its third. For tuning
    // the register is 0x60 plus the channel, and the value is 0x11 to start and 0x00 to cancel.
    RunRows({
        Make<WrAuto>("tuning start, channel 1", Set<WrAuto>(WrAuto::kStart, 1), {{0x83, 0x61, 0x11, 0, 0}}, {}),
        Make<WrAuto>("tuning cancel, channel 1", Set<WrAuto>(WrAuto::kCancel, 1), {{0x83, 0x61, 0x00, 0, 0}}, {}),
        Make<WrState>("mode 7 on channel 2; the reply's mode is taken", Set<WrState>(7, 2), {{0x83, 0x02, 0x07, 0, 0}},
                      {{0x93, 0x0502}}, [](WrState& c) { return Fields{c.m_btValue}; }, {5}),
        Make<WrState>(
            "channel field 4: the reply changes nothing",
            [](WrState& c) {
                // The frame is built for channel 2, then the field alone is moved out of range.
                // The reply 0x0502 offers mode 5, but the channel field is tested when the reply
                // is handled, so the value stays 7.
                c.m_btValue = 7;
                c.SetChanel(2);
                c.m_nChanel = 4;
            },
            {{0x83, 0x02, 0x07, 0, 0}}, {{0x93, 0x0502}}, [](WrState& c) { return Fields{c.m_btValue}; }, {7}),
        Make<WrState>(
            "channel field -1 counts as outside too",
            [](WrState& c) {
                c.m_btValue = 3;
                c.SetChanel(0);
                // Covers the lower end of the range. A check that compared only with the upper
                // limit would take mode 1 from the reply 0x0100 and lose the 3.
                c.m_nChanel = -1;
            },
            {{0x83, 0x00, 0x03, 0, 0}}, {{0x93, 0x0100}}, [](WrState& c) { return Fields{c.m_btValue}; }, {3}),
        Make<WrPorog>("threshold, channel 3", Set<WrPorog>(0x55, 3), {{0x83, 0x07, 0x55, 0, 0}}, {}),
        Make<WrType>("type ДВИ, channel 3", Set<WrType>(1, 3), {{0x83, 0x0B, 1, 0, 0}}, {}),
        Make<WrModeL>("mode L, channel 1", Set<WrModeL>(21, 1), {{0x83, 0x29, 21, 0, 0}}, {}),
        Make<WrModeLP>("mode L., channel 1", Set<WrModeLP>(22, 1), {{0x83, 0x2D, 22, 0, 0}}, {}),
        Make<WrModeH>("mode H, channel 1", Set<WrModeH>(23, 1), {{0x83, 0x31, 23, 0, 0}}, {}),
        Make<WrModeHP>("mode H., channel 1", Set<WrModeHP>(24, 1), {{0x83, 0x35, 24, 0, 0}}, {}),
        Make<WrPorogCut>("attention threshold, channel 2", Set<WrPorogCut>(4, 2), {{0x83, 0x3E, 4, 0, 0}}, {}),
        Make<WrResetTime>("attention time, channel 2", Set<WrResetTime>(35, 2), {{0x83, 0x42, 35, 0, 0}}, {}),
        // A threshold for channel 4 would be the channel type of channel 0: the frame stays.
        Make<WrPorog>("threshold, channel 1 then 4",
                      [](WrPorog& c) {
                          // After the second call the fields hold value 1 and channel 4, yet the
                          // request still has register 0x05 and value 9. Register and value have
                          // to stay together: channel 1 must not receive the value meant for
                          // channel 4.
                          Set<WrPorog>(9, 1)(c);
                          Set<WrPorog>(1, 4)(c);
                      },
                      {{0x83, 0x05, 9, 0, 0}}, {}),
        Make<WrModeHP>("mode H., channel 4 on a fresh command: channel 0, value 0", Set<WrModeHP>(30, 4),
                       {{0x83, 0x34, 0, 0, 0}}, {}),
        Make<WrType>("type, channel -1", Set<WrType>(1, -1), {{0x83, 0x08, 0, 0, 0}}, {}),
    });
}

TEST_F(QX32Commands, OutOfRangeChanelsKeepEveryFrame)
{
    // For every class, a channel outside 0..3 after channel 2 sends channel 2's frames.
    auto args = [](LCPTPIPCommand& c) {
        // Collects the register number of each request in sending order, so a single comparison
        // covers commands with one, four or six frames.
        std::vector<DWORD> a;
        for (DWORD i = 0; i < c.GetFrameCount(); ++i)
            a.push_back(static_cast<SCPTPIPDeviceCmd&>(c).GetArgument(i));
        return a;
    };
    // Generic over the command class, because SetChanel is called on the concrete type held by the
    // pointer while args works through the base class.
    auto probe = [&](auto cmd, std::vector<DWORD> want) {
        using C = std::remove_reference_t<decltype(*cmd)>;
        SCOPED_TRACE(cmd->GetName());
        // Starting from channel 2 rather than 0 tells frames that were kept from frames that were
        // reset to channel 0.
        cmd->SetChanel(2);
        // Several of these would land on real registers if they were added to a base: 0x04 + 4 is
        // 0x08, a channel type, 0x04 + 60 is 0x40, an attention time, and 0x08 - 4 is 0x04, a
        // threshold. The loop does not return to channel 2 in between, so the frames must survive
        // the whole series.
        for (LONG bad : {4, 5, 8, 60, -1, -4}) {
            cmd->SetChanel(bad);
            EXPECT_EQ(args(*cmd), want) << bad;
        }
        // The downcast in args is unchecked at run time. This assertion makes a class that does
        // not derive from SCPTPIPDeviceCmd fail to compile instead.
        static_assert(std::is_base_of_v<SCPTPIPDeviceCmd, C>);
    };
    // Expected registers are the bases plus 2; the last two, 0x81 and 0x80, have no channel part.
    probe(std::make_unique<RdPar>(), {0x06, 0x1A, 0x3E, 0x42, 0x81, 0x80});
    probe(std::make_unique<RdMod>(), {0x2A, 0x2E, 0x32, 0x36});
    probe(std::make_unique<RdAuto>(), {0x62});
    probe(std::make_unique<WrState>(), {0x02});
    probe(std::make_unique<WrPorog>(), {0x06});
    probe(std::make_unique<WrType>(), {0x0A});
    probe(std::make_unique<WrModeL>(), {0x2A});
    probe(std::make_unique<WrModeLP>(), {0x2E});
    probe(std::make_unique<WrModeH>(), {0x32});
    probe(std::make_unique<WrModeHP>(), {0x36});
    probe(std::make_unique<WrPorogCut>(), {0x3E});
    probe(std::make_unique<WrResetTime>(), {0x42});
    probe(std::make_unique<WrAuto>(), {0x62});
}

TEST_F(QX32Commands, ReplyChecks)
{
    // The flag list has one entry per reply: true where the reply code is checked, false where the
    // reply is accepted whatever its code. Of the six parameter replies, the first (threshold) and
    // the fifth (temperature) are checked.
    RunChecks({
        MakeCheck<RdPar>("parameters", SetRead<RdPar>(1), std::vector<BYTE>(6, 0x92),
                         {true, false, false, false, true, false}, ParFields),
        MakeCheck<RdMod>("modes", SetRead<RdMod>(2), std::vector<BYTE>(4, 0x92), std::vector<bool>(4, true), ModFields),
        MakeCheck<RdAuto>("tuning state", SetRead<RdAuto>(3), {0x92}, {true},
                          [](RdAuto& c) { return Fields{c.GetState()}; }),
        MakeCheck<WrState>("channel mode: the reply's mode whatever its code", Set<WrState>(1, 3), {0x93}, {false},
                           [](WrState& c) { return Fields{c.m_btValue}; }),
        MakeCheck<WrType>("channel type", Set<WrType>(1, 0), {0x93}, {false}),
    });
}

TEST_F(QX32Commands, WritesAreReadBackPerChanel)
{
    // Seeds the registers that the writes below do not touch, so the later reads have known values
    // for resistance, hours, temperature and channel type.
    device->Edit([](sim::DeviceState& s) {
        for (uint32_t c = 0; c < 4; ++c) {
            s.regs[0x18 + c] = 40 + c;
            s.regs[0x08 + c] = c & 1;  // ДИ, ДВИ, ДИ, ДВИ
        }
        // Hours take the three bytes above the register echo, so 0xFFFFFF shows that the top byte
        // is neither cut off nor taken as a sign.
        s.regs[0x80] = 0xFFFFFF;  // the widest hours value
        s.regs[0x81] = 0x19;      // 25 °C
    });
    // The same objects serve all four channels in turn, so each setter call has to replace both
    // the register and the value left from the channel before.
    WrPorog porog;
    WrPorogCut cut;
    WrResetTime time;
    WrModeL l;
    WrModeLP lp;
    WrModeH h;
    WrModeHP hp;
    WrAuto tuning;
    WrState state;
    for (LONG ch = 0; ch < 4; ++ch) {
        // Gives a different value to each register written from it: 11 to 17 for channel 0, up to
        // 41 to 47 for channel 3. A swapped register or channel therefore shows up as a wrong
        // number on reading.
        const BYTE b = static_cast<BYTE>(10 * (ch + 1));
        Set<WrPorog>(b + 1, ch)(porog);
        Set<WrPorogCut>(b + 2, ch)(cut);
        Set<WrResetTime>(b + 3, ch)(time);
        Set<WrModeL>(b + 4, ch)(l);
        Set<WrModeLP>(b + 5, ch)(lp);
        Set<WrModeH>(b + 6, ch)(h);
        Set<WrModeHP>(b + 7, ch)(hp);
        Set<WrAuto>(WrAuto::kStart, ch)(tuning);
        Set<WrState>(static_cast<BYTE>(2 * ch + 1), ch)(state);  // 1, 3, 5, 7
        for (LCPTPIPCommand* c :
             std::initializer_list<LCPTPIPCommand*>{&porog, &cut, &time, &l, &lp, &h, &hp, &tuning, &state})
            ASSERT_TRUE(Run(*c, *dev)) << c->GetName();
        // The field now holds the mode from the module's reply. It equals the written one because
        // the module accepts 1, 3, 5 and 7.
        EXPECT_EQ(state.m_btValue, 2 * ch + 1);
    }

    // Reading starts after all four channels are written, so a write that spilled into another
    // channel's register would be seen here.
    RdPar par;
    RdMod mod;
    RdAuto tune;
    for (LONG ch = 0; ch < 4; ++ch) {
        SCOPED_TRACE(ch);
        const long b = 10 * (ch + 1);
        SetRead<RdPar>(ch)(par);
        SetRead<RdMod>(ch)(mod);
        SetRead<RdAuto>(ch)(tune);
        for (LCPTPIPCommand* c : std::initializer_list<LCPTPIPCommand*>{&par, &mod, &tune})
            ASSERT_TRUE(Run(*c, *dev)) << c->GetName();
        EXPECT_EQ(ParFields(par), (Fields{b + 1, 40 + ch, b + 2, b + 3, 25, 0xFFFFFF}));
        EXPECT_EQ(ModFields(mod), (Fields{b + 4, b + 5, b + 6, b + 7}));
        // 17 is 0x11, the kStart value written above, read back as the tuning state.
        EXPECT_EQ(tune.GetState(), 17);
    }

    // A mode the module does not take (2) leaves mode 3 in force, and the command says so.
    Set<WrState>(2, 1)(state);
    ASSERT_TRUE(Run(state, *dev));
    // Channel 1 was given mode 2 * 1 + 1 = 3 in the loop. The refused 2 in the field is replaced
    // by the 3 in the reply, so the caller sees the mode really in force.
    EXPECT_EQ(state.m_btValue, 3);

    // Setters given channel 4 write nothing into the next register block: the channel types
    // (0x08..0x0B) and the attention times (0x40..0x43) keep their values.
    const auto before = device->State().regs;
    // These objects were last set for channel 3, so running them sends that channel's frames
    // again, with values 41, 42 and 47.
    Set<WrPorog>(0x66, 4)(porog);   // would be 0x08, the type of channel 0
    Set<WrPorogCut>(0x66, 4)(cut);  // would be 0x40, the attention time of channel 0
    Set<WrModeHP>(0x66, 4)(hp);     // would be 0x38, no register
    for (LCPTPIPCommand* c : std::initializer_list<LCPTPIPCommand*>{&porog, &cut, &hp})
        ASSERT_TRUE(Run(*c, *dev)) << c->GetName();
    const auto after = device->State().regs;
    // The at() calls need the keys to exist: the types were seeded by Edit and the attention times
    // written in the loop. A missing key would throw.
    for (uint32_t r : {0x08u, 0x09u, 0x0Au, 0x0Bu, 0x40u, 0x41u, 0x42u, 0x43u})
        EXPECT_EQ(after.at(r), before.at(r)) << r;
    EXPECT_EQ(after.count(0x38), 0u);
    EXPECT_EQ(after.at(0x07), 41u);  // the threshold of channel 3 was sent again unchanged

    // The channel test of the QX32 dialog.
    SCPTPIP_CmdTest test;
    ASSERT_TRUE(Run(test, *dev));
    // The register counts the tests the module has run; 1 means the command reached it once.
    EXPECT_EQ(device->State().regs.at(sim::kRegTests), 1u);

    // The whole tuning start of channel 1 as it goes on the wire.
    conv->ClearLog();
    Set<WrAuto>(WrAuto::kStart, 1)(tuning);
    ASSERT_TRUE(Run(tuning, *dev));
    ASSERT_EQ(Frames().size(), 1u);
    // Address, 0xFF, write code, register 0x60 + 1, start value, two zero bytes and the checksum.
    // A plain byte sum would end in 0x07, so 0x91 also shows that the Crc kind is in use.
    EXPECT_EQ(Frames()[0], (Bytes{kAddress, 0xFF, 0x83, 0x61, 0x11, 0x00, 0x00, 0x91}));
}

TEST(QX32Names, DisplayNames)
{
    const famtest::Name names[] = {
        {RdPar().GetName(), "Чтение параметров"},
        {RdMod().GetName(), "Чтение значений режимов L и H"},
        {RdAuto().GetName(), "Чтение состояния автонастройки"},
        {WrState().GetName(), "Изменение режима канала"},
        {WrPorog().GetName(), "Регулировка порога обработки"},
        {WrType().GetName(), "Изменение типа канала"},
        {WrModeL().GetName(), "Регулировка режима L"},
        {WrModeLP().GetName(), "Регулировка режима L."},
        {WrModeH().GetName(), "Регулировка режима H"},
        {WrModeHP().GetName(), "Регулировка режима H."},
        {WrPorogCut().GetName(), "Регулировка порога <Внимание>"},
        {WrResetTime().GetName(), "Регулировка времени сброса"},
        {WrAuto().GetName(), "Автонастройка"},
    };
    for (const famtest::Name& n : names)
        EXPECT_EQ(n.got, n.want);
}
