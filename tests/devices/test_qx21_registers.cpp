// The QX21 command set end to end against the module's register model: what the writes store is
// what the reads return, per channel.
#include <gtest/gtest.h>

#include "bus/devices/SCPTPIP_Adjust.h"
#include "bus/devices/SCPTPIP_CmdTest.h"
#include "bus/devices/SCPTPIP_Tesmorin_M_QX21.h"
#include "tests/devices/DevicesTestKit.h"

using QX21Registers = devtest::DevicesTest;

// The writes fill the model for both channels first and the reads follow in a second loop, so a
// write for channel 1 that overwrote channel 0 would be noticed.
TEST_F(QX21Registers, WritesAreReadBackPerChanel)
{
    qx21->Edit([](sim::DeviceState& s) {
        s.regs[0x90] = 0xF6;  // -10 °C
        s.regs[0xE0] = 1;
    });
    SCPTPIP_Tesmorin_M_QX21_CmdWrLevel level;
    SCPTPIP_Tesmorin_M_QX21_CmdWrModeA modeA;
    SCPTPIP_Tesmorin_M_QX21_CmdWrModeF modeF;
    SCPTPIP_Tesmorin_M_QX21_CmdWrModeH modeH;
    for (LONG ch : {0, 1}) {
        // The bases are 0x10 and 0x20, which makes all eight values distinct, 0x11 to 0x14 and
        // 0x21 to 0x24; a value in the wrong register cannot pass for the right one.
        const BYTE base = static_cast<BYTE>(0x10 * (ch + 1));
        level.m_btValue = base + 1;
        level.SetChanel(ch);
        modeA.m_btValue = base + 2;
        modeA.SetChanel(ch);
        modeF.m_btValue = base + 3;
        modeF.SetChanel(ch);
        modeH.m_btValue = base + 4;
        modeH.SetChanel(ch);
        for (LCPTPIPCommand* c : std::initializer_list<LCPTPIPCommand*>{&level, &modeA, &modeF, &modeH})
            ASSERT_TRUE(Run(*c, *dev21));
    }
    // This is a copy of the registers at this point; later writes do not show in it.
    const auto regs = qx21->State().regs;
    EXPECT_EQ(regs.at(0x00), 0x11u);
    EXPECT_EQ(regs.at(0x01), 0x21u);
    EXPECT_EQ(regs.at(0x31), 0x22u);
    EXPECT_EQ(regs.at(0x51), 0x23u);
    // Mode H lies at 0x41, below mode F at 0x51, although it is written after it.
    EXPECT_EQ(regs.at(0x41), 0x24u);

    SCPTPIP_Tesmorin_M_QX21_CmdRdPar par;
    SCPTPIP_Tesmorin_M_QX21_CmdRdMod mod;
    for (LONG ch : {0, 1}) {
        SCOPED_TRACE(ch);
        const BYTE base = static_cast<BYTE>(0x10 * (ch + 1));
        // For this read the channel field and the request argument are set separately; the
        // argument is the channel's level register, 0x00 or 0x01.
        par.m_nChanel = ch;
        par.SetArgument(0, static_cast<DWORD>(ch));
        mod.SetChanel(ch);
        ASSERT_TRUE(Run(par, *dev21));
        ASSERT_TRUE(Run(mod, *dev21));
        EXPECT_EQ(par.GetLevel(), base + 1);
        // The temperature has one register for the whole module, so both channels expect the same
        // -10.
        EXPECT_EQ(par.GetTemperature(), -10);
        EXPECT_EQ(mod.GetValue(mod.ModeA), base + 2);
        EXPECT_EQ(mod.GetValue(mod.ModeF), base + 3);
        EXPECT_EQ(mod.GetValue(mod.ModeH), base + 4);
    }

    SCPTPIP_Tesmorin_M_QX21_CmdRdHeat heat;
    ASSERT_TRUE(Run(heat, *dev21));
    EXPECT_TRUE(heat.HasHeater());

    // The adjustment reads both levels at once and writes one, echoed by the module.
    SCPTPIP_Adjust_CmdRdPar adj;
    ASSERT_TRUE(Run(adj, *dev21));
    EXPECT_EQ(adj.GetLevel(0), 0x11);
    EXPECT_EQ(adj.GetLevel(1), 0x21);
    EXPECT_EQ(adj.GetTemperature(), -10);
    SCPTPIP_Adjust_CmdWrLevel wr;
    wr.SetLevel(0x30, 1);
    ASSERT_TRUE(Run(wr, *dev21));
    EXPECT_EQ(wr.GetWrittenLevel(), 0x30);
    // The state is fetched again because the copy taken above still holds 0x21 for this register.
    EXPECT_EQ(qx21->State().regs.at(0x01), 0x30u);

    SCPTPIP_CmdTest test;
    ASSERT_TRUE(Run(test, *dev21));
    ASSERT_TRUE(Run(test, *dev21));
    // The same object is run twice, and both the module's counter and the subscriber's count of
    // code 0 have to reach 2.
    EXPECT_EQ(qx21->State().regs.at(sim::kRegTests), 2u);
    EXPECT_EQ(sub.Count(0, &test), 2u);
}
