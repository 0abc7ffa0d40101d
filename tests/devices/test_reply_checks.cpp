// Reply code checks: a reply of another kind runs the command again from its first frame with
// no field changed and no notice; the third such reply in a row fails the command with code 3.
#include <gtest/gtest.h>

#include "bus/devices/SCPTPIP_Tesmorin_M_QX21.h"
#include "bus/devices/SCPTPIP_Tesmorin_M_QX42.h"
#include "tests/devices/DevicesTestKit.h"

using devtest::Bytes;
using devtest::Reply;

namespace {

class ReplyChecks : public devtest::DevicesTest {
protected:
    void SetUp() override
    {
        DevicesTest::SetUp();
        Scripted(*qx21, {0x82, 0x8F});
        Scripted(*qx42, {0x8E, 0x8F});
    }
    // (code, byte 3) of every request sent.
    std::vector<std::pair<BYTE, BYTE>> Sent() const
    {
        std::vector<std::pair<BYTE, BYTE>> out;
        for (const Bytes& f : Frames())
            out.push_back({f[2], f[3]});
        return out;
    }
};

}  // namespace

TEST_F(ReplyChecks, MismatchRunsTheWholeCommandAgain)
{
    SCPTPIP_Tesmorin_M_QX21_CmdRdPar c;
    // First run: the second reply is of another kind; second run: both match.
    script.Set({{0x92, 0x1100}, {0x93, 0xF690}, {0x92, 0x2200}, {0x92, 0xF690}});
    DWORD resultAtDone = 1;
    sub.hook = [&](UINT, WPARAM code, LPARAM) -> LRESULT {
        if (code == 0)
            resultAtDone = c.GetResult();
        return 0;
    };
    ASSERT_TRUE(Run(c, *dev21));
    EXPECT_EQ(Sent(), (std::vector<std::pair<BYTE, BYTE>>{{0x82, 0x00}, {0x82, 0x90}, {0x82, 0x00}, {0x82, 0x90}}));
    EXPECT_EQ(sub.Codes(&c), (std::vector<WPARAM>{5, 0, 6}));
    EXPECT_EQ(resultAtDone, 0u);
    EXPECT_EQ(c.GetLevel(), 0x22);
    EXPECT_EQ(c.GetTemperature(), -10);
    EXPECT_EQ(c.GetMismatches(), 0u);
}

TEST_F(ReplyChecks, ThirdMismatchInARowFailsWithCodeThree)
{
    struct Case {
        const char* what;
        std::deque<Reply> replies;
        std::vector<WPARAM> codes;
        size_t frames;
    };
    const Case cases[] = {
        {"two mismatches, then a match", {{0x93, 0}, {0x92, 0}, {0x92, 0}, {0x93, 0}, {0x92, 0x0500}, {0x92, 0x0790}},
         {5, 0, 6}, 6},
        {"three mismatches", {{0x93, 0}, {0x92, 0}, {0x92, 0}, {0x93, 0}, {0x92, 0}, {0x36, 0}}, {5, 3, 6}, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SCPTPIP_Tesmorin_M_QX21_CmdRdPar c;
        c.m_abValue = {0x44, 0x01};
        script.Set(k.replies);
        conv->ClearLog();
        sub.notes.clear();
        DWORD resultAtCode3 = 0;
        sub.hook = [&](UINT, WPARAM code, LPARAM) -> LRESULT {
            if (code == 3)
                resultAtCode3 = c.GetResult();
            return 0;
        };
        ASSERT_TRUE(Run(c, *dev21));
        EXPECT_EQ(sub.Codes(&c), k.codes);
        EXPECT_EQ(Frames().size(), k.frames);
        EXPECT_EQ(script.Left(), 0u);
        if (k.codes[1] == 3) {
            EXPECT_EQ(resultAtCode3, SCPTPIPDeviceCmd::ResultBadReply);
            EXPECT_EQ(c.GetResult(), SCPTPIPDeviceCmd::ResultBadReply);
            EXPECT_EQ(c.GetLevel(), 0x44);  // no field changed by a reply of another kind
            EXPECT_EQ(c.GetTemperature(), 1);
        } else {
            EXPECT_EQ(c.GetLevel(), 0x05);
            EXPECT_EQ(c.GetTemperature(), 7);
        }
        sub.hook = nullptr;
    }
    // The count starts again with every start: a run that ends in a time-out after one
    // mismatch does not count towards the next run.
    SCPTPIP_Tesmorin_M_QX21_CmdRdMod m;
    script.Set({{0x92, 0}, {0x92, 0}, {0x91, 0}, {0, 0}});
    sub.notes.clear();
    ASSERT_TRUE(Run(m, *dev21));
    EXPECT_EQ(sub.Codes(&m), (std::vector<WPARAM>{5, 3, 6}));
    EXPECT_EQ(m.GetResult(), LCPTPIPCommand::ResultTimeout);
    EXPECT_EQ(m.GetMismatches(), 1u);
    script.Set({{0x90, 0}, {0x92, 0}, {0x92, 0}, {0x92, 0}, {0x93, 0}, {0x92, 0}});
    sub.notes.clear();
    ASSERT_TRUE(Run(m, *dev21));
    EXPECT_EQ(sub.Codes(&m), (std::vector<WPARAM>{5, 0, 6}));
}

TEST_F(ReplyChecks, OutputControlsCheckTheirReplies)
{
    // QX42: the output-control mask is taken from reply 1 before reply 2 is checked.
    SCPTPIP_Tesmorin_M_QX42_CmdControl q;
    script.Set({{0x9F, 0x5A}, {0x9D, 0}, {0x9F, 0x5A}, {0x9D, 0}, {0x9F, 0x5A}, {0x9D, 0}});
    ASSERT_TRUE(Run(q, *dev42));
    EXPECT_EQ(sub.Codes(&q), (std::vector<WPARAM>{5, 3, 6}));
    EXPECT_EQ(q.m_btControlMask, 0x5A);
    EXPECT_EQ(q.m_btRelayMask, 0x00);
    // A reply 1 of another kind leaves the mask alone.
    SCPTPIP_Tesmorin_M_QX42_CmdControl r;
    script.Set({{0x9E, 0x11}, {0x9E, 0}, {0x9F, 0x66}, {0x9E, 0}});
    ASSERT_TRUE(Run(r, *dev42));
    EXPECT_EQ(sub.Codes(&r), (std::vector<WPARAM>{5, 0, 6}));
    EXPECT_EQ(r.m_btControlMask, 0x66);

    // QX21: the mask is emptied only by a 0x9F reply.
    SCPTPIP_Tesmorin_M_QX21_CmdExtControl e;
    e.SetOutput(1, 0);
    script.Set({{0x9E, 0}, {0x9E, 0}, {0x9E, 0}});
    ASSERT_TRUE(Run(e, *dev21));
    EXPECT_EQ(sub.Codes(&e), (std::vector<WPARAM>{5, 3, 6}));
    EXPECT_EQ(e.m_dwMask, 0x0Cu);
}

TEST_F(ReplyChecks, CyclicReadKeepsRunningAfterItsFailure)
{
    // A cyclic read whose device only answers with another code is told code 3 every third run
    // and stays queued until it is aborted.
    SCPTPIP_Tesmorin_M_QX21_CmdRdHeat h;
    qx21->SetHandler(0x82, [](sim::DeviceState& s, const Bytes& rq, size_t n) -> std::optional<Bytes> {
        return sim::MakeReply(n, s.address, rq[1], 0x93, rq[3]);
    });
    ASSERT_TRUE(Queue(h, *dev21, 3));
    ASSERT_TRUE(bustest::PumpUntil([&] { return sub.Count(3, &h) >= 3; }));
    EXPECT_EQ(sub.Count(0, &h), 0u);
    EXPECT_EQ(sub.Count(6, &h), 0u);
    h.RequestAbort();
    ASSERT_TRUE(bustest::PumpUntil([&] { return sub.Count(6, &h) == 1; }));
    EXPECT_EQ(sub.Count(1, &h), 1u);
}
