// The output masks of the QX42 output control and the QX21 extended output control through
// SetOutput sequences, and both commands end to end against the modules' register models.
#include <gtest/gtest.h>

#include "bus/devices/SCPTPIP_Tesmorin_M_QX21.h"
#include "bus/devices/SCPTPIP_Tesmorin_M_QX42.h"
#include "tests/devices/DevicesTestKit.h"

using devtest::Bytes;

namespace {

struct Step {
    DWORD output;
    LONG code;
    DWORD mask;      // the mask after the call
    DWORD argument;  // request bytes 3..6 of the mask's frame after the call
};

Bytes RequestOf(const LCPTPIPFrame& f)
{
    const LCPTPIPPacket& p = f.GetRequestPacket();
    return Bytes(p.GetBytes(), p.GetBytes() + p.GetLength());
}

}  // namespace

TEST(OutputMasks, QX42SetOutputSequences)
{
    const std::vector<std::vector<Step>> sequences = {
        {{2, 2, 0x10, 0x10}, {2, 0, 0x30, 0x30}, {2, 5, 0x00, 0x00}},
        {{0, 0, 0x03, 0x03}, {1, 1, 0x0B, 0x0B}, {3, 0, 0xCB, 0xCB}, {0, -1, 0xC8, 0xC8}, {3, 2, 0x48, 0x48}},
        {{3, 1, 0x80, 0x80}, {4, 0, 0x80, 0x80}, {0xFFFFFFFF, 0, 0x80, 0x80}},
    };
    for (const auto& steps : sequences) {
        SCPTPIP_Tesmorin_M_QX42_CmdControl c;
        for (const Step& s : steps) {
            SCOPED_TRACE(testing::Message() << "output " << s.output << " code " << s.code);
            c.SetOutput(s.output, s.code);
            EXPECT_EQ(c.m_btRelayMask, s.mask);
            EXPECT_EQ(c.GetArgument(1), s.argument);
        }
        EXPECT_EQ(c.m_btControlMask, 0xAA);
        EXPECT_EQ(c.GetArgument(0), 0xAAu);
    }
    // An output above 3 still rewrites frame 2 from the mask; the checksum is left to the port.
    SCPTPIP_Tesmorin_M_QX42_CmdControl c;
    c.SetOutput(1, 0);
    c.SetArgument(1, 0xDEAD);
    const BYTE sum = c.GetFrame(1)->GetRequestPacket()[7];
    c.SetOutput(4, 0);
    EXPECT_EQ(c.m_btRelayMask, 0x0C);
    EXPECT_EQ(RequestOf(*c.GetFrame(1)), (Bytes{0x00, 0x00, 0x8E, 0x0C, 0x00, 0x00, 0x00, sum}));
    // Bound outputs go into the output-control mask: outputs 0 and 2 of a fresh command give 0xBB.
    SCPTPIP_Tesmorin_M_QX42_CmdControl d;
    d.SetControlled(0);
    d.SetControlled(2);
    d.SetControlled(4);
    EXPECT_EQ(d.m_btControlMask, 0xBB);
    EXPECT_EQ(d.GetArgument(0), 0xBBu);
}

TEST(OutputMasks, QX21ExtControlSetOutputSequences)
{
    const std::vector<Step> steps = {
        {3, 0, 0xC0, 0xC0},           {3, 1, 0x80, 0x80},
        {3, 2, 0x00, 0x00},           {16, 0, 0x00, 0x00},
        {15, 0, 0xC0000000, 0xC0000000}, {0, 1, 0xC0000002, 0xC0000002},
        {7, 0, 0xC000C002, 0xC000C002}, {15, -3, 0x0000C002, 0x0000C002},
    };
    SCPTPIP_Tesmorin_M_QX21_CmdExtControl c;
    c.GetFrame(0)->GetRequestPacket()[0] = 0x07;
    c.GetFrame(0)->GetRequestPacket()[1] = 0xFF;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "output " << s.output << " code " << s.code);
        c.SetArgument(0, 0x12345678);  // every call rewrites the argument, also for output 16
        c.SetOutput(s.output, s.code);
        EXPECT_EQ(c.m_dwMask, s.mask);
        EXPECT_EQ(c.GetArgument(0), s.argument);
        // The request carries a fresh checksum.
        EXPECT_TRUE(sim::CheckSealed(RequestOf(*c.GetFrame(0)), sim::Sum::Crc));
    }
}

using OutputModules = devtest::DevicesTest;

TEST_F(OutputModules, ControlsReachTheModules)
{
    // QX42 (byte sum): the module takes both masks and returns its output-control mask.
    SCPTPIP_Tesmorin_M_QX42_CmdControl q;
    q.SetControlled(1);
    q.SetOutput(1, 0);
    q.SetOutput(3, 1);
    ASSERT_TRUE(Run(q, *dev42));
    EXPECT_EQ(sub.Codes(&q), (std::vector<WPARAM>{5, 0, 6}));
    EXPECT_EQ(qx42->State().regs.at(sim::kRegControl), 0xAEu);
    EXPECT_EQ(qx42->State().regs.at(sim::kRegRelays), 0x8Cu);
    EXPECT_EQ(q.m_btControlMask, 0xAE);
    for (const Bytes& f : Frames())
        EXPECT_TRUE(sim::CheckSealed(f, sim::Sum::Byte));
    // The next update starts from the relay bits sent last.
    q.SetOutput(3, 0);
    ASSERT_TRUE(Run(q, *dev42));
    EXPECT_EQ(qx42->State().regs.at(sim::kRegRelays), 0xCCu);

    // QX21 (CRC): the mask reaches the module; after the reply the field is empty while the
    // request still carries the mask sent.
    SCPTPIP_Tesmorin_M_QX21_CmdExtControl e;
    e.SetOutput(0, 0);
    e.SetOutput(9, 1);
    ASSERT_TRUE(Run(e, *dev21));
    EXPECT_EQ(sub.Codes(&e), (std::vector<WPARAM>{5, 0, 6}));
    EXPECT_EQ(qx21->State().regs.at(sim::kRegOutputs), 0x00080003u);
    EXPECT_EQ(e.m_dwMask, 0u);
    EXPECT_EQ(e.GetArgument(0), 0x00080003u);
}
