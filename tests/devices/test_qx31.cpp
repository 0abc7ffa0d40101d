// The QX31 command set through the port against the module's register model.
#include <gtest/gtest.h>

#include "bus/devices/SCPTPIP_Tesmorin_M_QX31.h"
#include "tests/devices/FamilyTestKit.h"
#include "tests/sim/SimQX31.h"

using famtest::Bytes;
using famtest::Fields;
using famtest::Make;
using famtest::MakeCheck;

namespace {

using RdPar = SCPTPIP_Tesmorin_M_QX31_CmdRdPar;
using RdMod = SCPTPIP_Tesmorin_M_QX31_CmdRdMod;
using RdAuto = SCPTPIP_Tesmorin_M_QX31_CmdRdAuto;
using WrAuto = SCPTPIP_Tesmorin_M_QX31_CmdWrAuto;
using WrModeL = SCPTPIP_Tesmorin_M_QX31_CmdWrModeL;
using WrModeLP = SCPTPIP_Tesmorin_M_QX31_CmdWrModeLP;
using WrModeH = SCPTPIP_Tesmorin_M_QX31_CmdWrModeH;
using WrModeHP = SCPTPIP_Tesmorin_M_QX31_CmdWrModeHP;
using WrModeU = SCPTPIP_Tesmorin_M_QX31_CmdWrModeU;
using WrPorog = SCPTPIP_Tesmorin_M_QX31_CmdWrPorog;
using WrPorogCut = SCPTPIP_Tesmorin_M_QX31_CmdWrPorogCut;
using WrResetCut = SCPTPIP_Tesmorin_M_QX31_CmdWrResetCut;
using WrResetTime = SCPTPIP_Tesmorin_M_QX31_CmdWrResetTime;
using WrState = SCPTPIP_Tesmorin_M_QX31_CmdWrState;

// The address shows up as the first byte of the whole frame checked at the end of
// WritesAreReadBackPerChanel.
constexpr BYTE kAddress = 0x12;

class QX31Commands : public famtest::FamilyTest {
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the base version, so it is called explicitly, and before the
        // module is attached.
        FamilyTest::SetUp();
        Attach({"Тесморин-М QX31", kAddress, 0xA1B30012, sim::Sum::Crc, sim::QX31Handler, {0x82, 0x83}});
    }
};

// The first four values come from registers that depend on the channel: 4, 24, 56 and 60, plus 1
// for channel 1. Temperature (0x81) and hours (0x80) are shared. The hours fill the upper three
// bytes of the reply, at most 0xFFFFFF = 16777215, so the cast to long loses nothing.
Fields ParFields(RdPar& c)
{
    return {c.GetPorog(),     c.GetResistance(),  c.GetPorogCut(),
            c.GetResetTime(), c.GetTemperature(), static_cast<long>(c.GetHours()),
            c.m_nChanel};
}

// The five values stand in request order, which for channel 1 means registers 41, 43, 45, 47 and
// 49. The channel field comes last so that callers can drop it with pop_back.
Fields ModFields(RdMod& c)
{
    return {c.GetValue(c.ModeL),  c.GetValue(c.ModeLP), c.GetValue(c.ModeH),
            c.GetValue(c.ModeHP), c.GetValue(c.ModeU),  c.m_nChanel};
}

// Value first, then the channel, as the dialog does.
template <class C>
std::function<void(C&)> Set(BYTE value, LONG chanel)
{
    // SetChanel puts the current value into the request, so it has to come second; in the other
    // order the frame would still carry the previous value.
    return [=](C& c) {
        c.m_btValue = value;
        c.SetChanel(chanel);
    };
}

// Reads the stored fields, not the request. The two can differ, and the rows that use this check
// the frame and the fields side by side.
template <class C>
Fields WriteFields(C& c)
{
    return {c.m_nChanel, c.m_btValue};
}

}  // namespace

TEST_F(QX31Commands, Reads)
{
    // Replies are decoded from the low byte up: 0x0538 is register 0x38 = 56 with value 5, and
    // 0xF681 is register 0x81 with 0xF6 = -10. For the hours, all the bytes above the register
    // count: 0x00271080 gives 0x2710 = 10000.
    RunRows({
        Make<RdPar>(
            "parameters, channel 0", nullptr,
            {{0x82, 4, 0, 0, 0},
             {0x82, 24, 0, 0, 0},
             {0x82, 56, 0, 0, 0},
             {0x82, 60, 0, 0, 0},
             {0x82, 0x81, 0, 0, 0},
             {0x82, 0x80, 0, 0, 0}},
            {{0x92, 0x4204}, {0x92, 0x1218}, {0x92, 0x0538}, {0x92, 0x643C}, {0x92, 0xF681}, {0x92, 0x00271080}},
            ParFields, {0x42, 0x12, 5, 100, -10, 10000, 0}),
        Make<RdPar>(
            "parameters, channel 1: the temperature and hours frames stay", [](RdPar& c) { c.SetChanel(1); },
            {{0x82, 5, 0, 0, 0},
             {0x82, 25, 0, 0, 0},
             {0x82, 57, 0, 0, 0},
             {0x82, 61, 0, 0, 0},
             {0x82, 0x81, 0, 0, 0},
             {0x82, 0x80, 0, 0, 0}},
            {{0x92, 0x0105}, {0x92, 0x0219}, {0x92, 0x0339}, {0x92, 0x043D}, {0x92, 0x7F81}, {0x92, 0xFFFFFF80}},
            ParFields, {1, 2, 3, 4, 127, 0xFFFFFF, 1}),
        Make<RdMod>(
            "modes, channel 1", [](RdMod& c) { c.SetChanel(1); },
            {{0x82, 41, 0, 0, 0}, {0x82, 43, 0, 0, 0}, {0x82, 45, 0, 0, 0}, {0x82, 47, 0, 0, 0}, {0x82, 49, 0, 0, 0}},
            {{0x92, 0x0A29}, {0x92, 0x142B}, {0x92, 0x1E2D}, {0x92, 0x282F}, {0x92, 0x6331}}, ModFields,
            {10, 20, 30, 40, 99, 1}),
        Make<RdMod>(
            "modes, channel 2 after 1: frames of channel 1, channel field 2",
            [](RdMod& c) {
                // The first call moves the five frames to the odd registers of channel 1. The
                // second stores 2 in the channel field but leaves those frames alone, so the
                // request still reads 41 to 49.
                c.SetChanel(1);
                c.SetChanel(2);
            },
            {{0x82, 41, 0, 0, 0}, {0x82, 43, 0, 0, 0}, {0x82, 45, 0, 0, 0}, {0x82, 47, 0, 0, 0}, {0x82, 49, 0, 0, 0}},
            {}, ModFields, {0, 0, 0, 0, 0, 2}),
        Make<RdAuto>(
            "tuning state, channel 1 set by hand",
            [](RdAuto& c) {
                // Field and argument are set separately here, and the register is 96 plus the
                // channel, 97 for channel 1. The reply 0x1561 then holds register 0x61 = 97 and
                // state 0x15 = 21.
                c.m_nChanel = 1;
                c.SetArgument(0, 97);
            },
            {{0x82, 97, 0, 0, 0}}, {{0x92, 0x1561}},
            [](RdAuto& c) {
                return Fields{c.GetState(), c.m_nChanel};
            },
            {21, 1}),
    });
}

TEST_F(QX31Commands, Writes)
{
    // A write sends the register in the first argument byte and the value in the second, so
    // threshold 42 for channel 1 goes out as 5, 42. The paired registers are even for channel 0
    // and odd for channel 1, except the threshold's 4 and 5 and the channel mode's 0 and 1, which
    // follow the same rule.
    RunRows({
        Make<WrPorog>("threshold 42, channel 1", Set<WrPorog>(42, 1), {{0x83, 5, 42, 0, 0}}, {{0x93, 0x2A05}}),
        Make<WrModeL>("mode L, channel 1", Set<WrModeL>(11, 1), {{0x83, 41, 11, 0, 0}}, {}),
        Make<WrModeLP>("mode L., channel 1", Set<WrModeLP>(12, 1), {{0x83, 43, 12, 0, 0}}, {}),
        Make<WrModeH>("mode H, channel 1", Set<WrModeH>(13, 1), {{0x83, 45, 13, 0, 0}}, {}),
        Make<WrModeHP>("mode H., channel 1", Set<WrModeHP>(14, 1), {{0x83, 47, 14, 0, 0}}, {}),
        Make<WrModeU>("mode U, channel 0", Set<WrModeU>(15, 0), {{0x83, 48, 15, 0, 0}}, {}),
        Make<WrPorogCut>("attention threshold 9, channel 1", Set<WrPorogCut>(9, 1), {{0x83, 57, 9, 0, 0}}, {}),
        Make<WrResetTime>("reset time: none, channel 1", Set<WrResetTime>(100, 1), {{0x83, 61, 100, 0, 0}}, {}),
        Make<WrState>("channel mode 6, channel 1", Set<WrState>(6, 1), {{0x83, 1, 6, 0, 0}}, {{0x93, 0x0601}}),
        Make<WrAuto>("tuning start, channel 1", Set<WrAuto>(WrAuto::kStart, 1), {{0x83, 97, 16, 0, 0}}, {}),
        Make<WrAuto>("tuning cancel, channel 0", Set<WrAuto>(WrAuto::kCancel, 0), {{0x83, 96, 0, 0, 0}}, {}),
        Make<WrResetCut>(
            "attention reset, channel 1 by hand",
            [](WrResetCut& c) {
                c.m_nChanel = 1;
                // The low byte 0x35 = 53 is the reset register of channel 1 and the byte above it
                // is the 1 to be written. As built, the command targets 52, channel 0.
                c.SetArgument(0, 0x135);
            },
            {{0x83, 53, 1, 0, 0}}, {{0x44, 0}}, [](WrResetCut& c) { return Fields{c.m_nChanel}; }, {1}),
        Make<WrResetCut>("attention reset as built", nullptr, {{0x83, 52, 1, 0, 0}}, {}),
        Make<WrPorog>("a value set after the channel waits for the next SetChanel",
                      [](WrPorog& c) {
                          // SetChanel copies 7 into the frame. The later 8 changes only the field,
                          // so the request and the field are expected to disagree.
                          c.m_btValue = 7;
                          c.SetChanel(1);
                          c.m_btValue = 8;
                      },
                      {{0x83, 5, 7, 0, 0}}, {}, WriteFields<WrPorog>, {1, 8}),
        Make<WrPorog>("channel 2 is stored and keeps channel 1's frame",
                      [](WrPorog& c) {
                          // The frame is built with 7 for register 5. SetChanel(2) stores the
                          // channel but does not rebuild the request, so neither the 2 nor the new
                          // value 9 reaches the wire.
                          c.m_btValue = 7;
                          c.SetChanel(1);
                          c.m_btValue = 9;
                          c.SetChanel(2);
                      },
                      {{0x83, 5, 7, 0, 0}}, {}, WriteFields<WrPorog>, {2, 9}),
        Make<WrModeU>("a fresh write writes 0 to channel 0", nullptr, {{0x83, 48, 0, 0, 0}}, {}, WriteFields<WrModeU>,
                      {0, 0}),
    });
}

TEST_F(QX31Commands, ReplyChecks)
{
    // The parentheses matter: this is six copies of 0x92, while braces would give a list of two
    // elements, 6 and 0x92.
    const std::vector<BYTE> six(6, 0x92);
    // For the parameters only the first and fifth replies, threshold and temperature, have their
    // code checked; for the modes all five do. The writes accept any code, as the attention reset
    // row above does with 0x44.
    RunChecks({
        MakeCheck<RdPar>("parameters", nullptr, six, {true, false, false, false, true, false},
                         [](RdPar& c) {
                             // The channel is set by the caller and not by a reply, so it is left
                             // out of the values under test.
                             Fields f = ParFields(c);
                             f.pop_back();  // the channel
                             return f;
                         }),
        MakeCheck<RdMod>(
            "modes", [](RdMod& c) { c.SetChanel(1); }, std::vector<BYTE>(5, 0x92), std::vector<bool>(5, true),
            [](RdMod& c) {
                Fields f = ModFields(c);
                // The set-up has already put 1 in the channel field, which no reply accounts for.
                f.pop_back();
                return f;
            }),
        MakeCheck<RdAuto>("tuning state", nullptr, {0x92}, {true}, [](RdAuto& c) { return Fields{c.GetState()}; }),
        MakeCheck<WrState>("channel mode", Set<WrState>(1, 0), {0x93}, {false}),
        MakeCheck<WrResetCut>("attention reset", nullptr, {0x93}, {false}),
    });
}

TEST_F(QX31Commands, WritesAreReadBackPerChanel)
{
    device->Edit([](sim::DeviceState& s) {
        // No write command below touches the resistance, hours or temperature registers, so they
        // are filled in the model beforehand. The two resistances differ to tell the channels
        // apart.
        s.regs[24] = 47;  // 470 kOhm
        s.regs[25] = 3;
        s.regs[0x80] = 0x0186A0;  // 100000 hours
        s.regs[0x81] = 0xE2;      // -30 °C
    });
    WrPorog porog;
    WrPorogCut cut;
    WrResetTime time;
    WrModeL l;
    WrModeLP lp;
    WrModeH h;
    WrModeHP hp;
    WrModeU u;
    WrState state;
    WrAuto tuning;
    for (LONG ch : {0, 1}) {
        // The bases are 10 and 20, so channel 0 gets 11 to 18 and channel 1 gets 21 to 28, with no
        // value used twice.
        const BYTE b = static_cast<BYTE>(10 * (ch + 1));
        Set<WrPorog>(b + 1, ch)(porog);
        Set<WrPorogCut>(b + 2, ch)(cut);
        Set<WrResetTime>(b + 3, ch)(time);
        Set<WrModeL>(b + 4, ch)(l);
        Set<WrModeLP>(b + 5, ch)(lp);
        Set<WrModeH>(b + 6, ch)(h);
        Set<WrModeHP>(b + 7, ch)(hp);
        Set<WrModeU>(b + 8, ch)(u);
        Set<WrState>(ch == 0 ? 5 : 2, ch)(state);
        Set<WrAuto>(WrAuto::kStart, ch)(tuning);
        // The same ten objects serve both channels, so the second pass also shows that SetChanel
        // moves a frame that has already been sent.
        for (LCPTPIPCommand* c :
             std::initializer_list<LCPTPIPCommand*>{&porog, &cut, &time, &l, &lp, &h, &hp, &u, &state, &tuning})
            ASSERT_TRUE(Run(*c, *dev)) << c->GetName();
    }
    // The copy is taken after both passes; registers 0 and 1 must each hold their own channel
    // mode, 5 and 2.
    const auto regs = device->State().regs;
    EXPECT_EQ(regs.at(0), 5u);
    EXPECT_EQ(regs.at(1), 2u);
    EXPECT_EQ(regs.at(97), 16u);

    RdPar par;
    RdMod mod;
    RdAuto tune;
    for (LONG ch : {0, 1}) {
        SCOPED_TRACE(ch);
        const BYTE b = static_cast<BYTE>(10 * (ch + 1));
        par.SetChanel(ch);
        mod.SetChanel(ch);
        tune.m_nChanel = ch;
        // The tuning state is read from the register the tuning start was written to, 96 or 97, so
        // the 16 expected below is the start value itself.
        tune.SetArgument(0, 96 + static_cast<DWORD>(ch));
        for (LCPTPIPCommand* c : std::initializer_list<LCPTPIPCommand*>{&par, &mod, &tune})
            ASSERT_TRUE(Run(*c, *dev)) << c->GetName();
        // Threshold, attention threshold and reset time follow the base of the channel, the
        // resistance is the seeded one, and temperature and hours are the same in both passes.
        EXPECT_EQ(ParFields(par), (Fields{b + 1, ch == 0 ? 47 : 3, b + 2, b + 3, -30, 100000, ch}));
        EXPECT_EQ(ModFields(mod), (Fields{b + 4, b + 5, b + 6, b + 7, b + 8, ch}));
        EXPECT_EQ(tune.GetState(), 16);
    }

    // Cancel the tuning of channel 1; the attention reset of channel 0 writes 1 to 52.
    Set<WrAuto>(WrAuto::kCancel, 1)(tuning);
    // Left as built, this reset addresses channel 0 and needs no SetChanel.
    WrResetCut reset;
    ASSERT_TRUE(Run(tuning, *dev));
    ASSERT_TRUE(Run(reset, *dev));
    // The state is read anew, as the earlier copy still holds 16 for this register.
    EXPECT_EQ(device->State().regs.at(97), 0u);
    EXPECT_EQ(device->State().regs.at(52), 1u);

    // A channel the module does not have would read registers it does not know: the setter
    // keeps channel 1's frames, so the read still completes.
    par.SetChanel(2);
    // The loop above left this object on channel 1, so those are the frames sent again here.
    ASSERT_TRUE(Run(par, *dev));
    // The object has been run before, so only the last code is looked at.
    EXPECT_EQ(sub.Codes(&par).back(), 6u);
    // 21 is the threshold written for channel 1, 20 + 1, while the channel field already says 2.
    EXPECT_EQ(par.GetPorog(), 21);
    EXPECT_EQ(par.m_nChanel, 2);

    // The whole channel-mode write as it goes on the wire.
    conv->ClearLog();
    // The object was last used for channel 1, so this call also has to bring the register back
    // from 1 to 0.
    Set<WrState>(6, 0)(state);
    ASSERT_TRUE(Run(state, *dev));
    ASSERT_EQ(Frames().size(), 1u);
    EXPECT_EQ(Frames()[0], (Bytes{kAddress, 0xFF, 0x83, 0x00, 0x06, 0x00, 0x00, 0x83}));
}

TEST(QX31Tuning, StateDecoding)
{
    struct Case {
        BYTE state;
        RdAuto::Phase phase;
        BYTE step;
    };
    // Each phase covers eleven states, its first one plus steps 0 to 10: 16 to 26, 32 to 42 and 48
    // to 58. The step is the distance from the first state, so 21 gives 21 - 16 = 5. The cases sit
    // on both sides of the limits; states outside the ranges, other than 0, are Unknown with step
    // 0.
    const Case cases[] = {
        {0, RdAuto::Idle, 0},     {16, RdAuto::Noise, 0},    {21, RdAuto::Noise, 5},   {26, RdAuto::Noise, 10},
        {27, RdAuto::Unknown, 0}, {15, RdAuto::Unknown, 0},  {32, RdAuto::Cut, 0},     {42, RdAuto::Cut, 10},
        {43, RdAuto::Unknown, 0}, {48, RdAuto::Impact, 0},   {58, RdAuto::Impact, 10}, {59, RdAuto::Unknown, 0},
        {1, RdAuto::Unknown, 0},  {255, RdAuto::Unknown, 0},
    };
    for (const Case& c : cases) {
        // The start value 0xEE matches no expected step, so a decode that left the step unset
        // would fail, also for Idle and Unknown.
        BYTE step = 0xEE;
        // The state is printed as int because a BYTE would come out as a character.
        EXPECT_EQ(RdAuto::DecodeState(c.state, step), c.phase) << int(c.state);
        EXPECT_EQ(step, c.step) << int(c.state);
    }
}

TEST(QX31Names, DisplayNames)
{
    const famtest::Name names[] = {
        {RdPar().GetName(), "Чтение параметров"},
        {RdMod().GetName(), "Чтение значений режимов L, H и U"},
        {RdAuto().GetName(), "Чтение состояния автонастройки"},
        {WrAuto().GetName(), "Автонастройка"},
        {WrModeL().GetName(), "Регулировка режима L"},
        {WrModeLP().GetName(), "Регулировка режима L."},
        {WrModeH().GetName(), "Регулировка режима H"},
        {WrModeHP().GetName(), "Регулировка режима H."},
        {WrModeU().GetName(), "Регулировка режима U"},
        {WrPorog().GetName(), "Регулировка порога обработки"},
        {WrPorogCut().GetName(), "Регулировка порога <Внимание>"},
        {WrResetCut().GetName(), "Сброс <Внимание>"},
        {WrResetTime().GetName(), "Регулировка времени сброса"},
        {WrState().GetName(), "Изменение режима канала"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong name.
    for (const famtest::Name& n : names)
        EXPECT_EQ(n.got, n.want);
}
