// Table runners for the command sets of a device family: one simulated device of the family on
// the test port, with its register model behind scripted replies, and
//  - RunRows: per row, how the command is set up, the request bytes 2..6 of every frame on the
//    wire, the scripted replies, the notices and the fields read afterwards;
//  - RunChecks: per read, which frames' reply codes are checked: a wrong code in each frame in
//    turn either runs the command again (checked) or is taken as it is (not checked).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/devices/DevicesTestKit.h"

namespace famtest {

using devtest::Reply;
using sim::Bytes;

using Fields = std::vector<long>;

// The simulated device of a family and the codes its model answers.
struct Model {
    const char* type;
    BYTE address;
    DWORD serial;
    sim::Sum sum;
    std::function<sim::Handler(uint8_t)> handler;
    std::vector<BYTE> codes;
};

struct Row {
    std::string what;
    std::function<std::unique_ptr<LCPTPIPCommand>()> make;
    std::vector<Bytes> requests;  // bytes 2..6 of each frame sent, in order
    std::deque<Reply> replies;    // scripted; the model answers once they are used up
    std::function<Fields(LCPTPIPCommand&)> fields;
    Fields expected;
    std::vector<WPARAM> codes{5, 0, 6};
};

template <class C>
Row Make(std::string what, std::function<void(C&)> setup, std::vector<Bytes> requests, std::deque<Reply> replies,
         std::function<Fields(C&)> fields = nullptr, Fields expected = {}, std::vector<WPARAM> codes = {5, 0, 6})
{
    Row r;
    r.what = std::move(what);
    r.make = [setup] {
        auto cmd = std::make_unique<C>();
        if (setup)
            setup(*cmd);
        return cmd;
    };
    r.requests = std::move(requests);
    r.replies = std::move(replies);
    r.fields = [fields](LCPTPIPCommand& cmd) { return fields ? fields(static_cast<C&>(cmd)) : Fields{}; };
    r.expected = std::move(expected);
    r.codes = std::move(codes);
    return r;
}

struct Check {
    std::string what;
    std::function<std::unique_ptr<LCPTPIPCommand>()> make;
    std::vector<BYTE> replyCodes;  // the code each frame's reply carries when it is right
    std::vector<bool> checked;     // frames whose wrong code runs the command again
    std::function<Fields(LCPTPIPCommand&)> fields;
};

template <class C>
Check MakeCheck(std::string what, std::function<void(C&)> setup, std::vector<BYTE> replyCodes,
                std::vector<bool> checked, std::function<Fields(C&)> fields = nullptr)
{
    Check k;
    k.what = std::move(what);
    k.make = [setup] {
        auto cmd = std::make_unique<C>();
        if (setup)
            setup(*cmd);
        return cmd;
    };
    k.replyCodes = std::move(replyCodes);
    k.checked = std::move(checked);
    k.fields = [fields](LCPTPIPCommand& cmd) { return fields ? fields(static_cast<C&>(cmd)) : Fields{}; };
    return k;
}

// The request bytes 0..7 of a frame as the command holds them.
inline Bytes RequestOf(LCPTPIPCommand& c, DWORD frame)
{
    const LCPTPIPPacket& p = c.GetFrame(frame)->GetRequestPacket();
    return Bytes(p.GetBytes(), p.GetBytes() + p.GetLength());
}

class FamilyTest : public devtest::DevicesTest {
protected:
    // Puts the family's device on the converter; call from SetUp after DevicesTest::SetUp.
    void Attach(const Model& m)
    {
        model = m;
        device = &conv->AddDevice(m.address, m.serial, 38400, m.sum);
        for (BYTE code : m.codes)
            script.Install(*device, code, m.handler(code));
        dev = std::make_unique<LCPTPIPDevice>(nullptr, devtest::kPort, m.address, m.serial, 38400, m.type);
    }

    void RunRows(const std::vector<Row>& rows)
    {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.what);
            script.Set(r.replies);
            conv->ClearLog();
            sub.notes.clear();
            auto cmd = r.make();
            ASSERT_TRUE(Run(*cmd, *dev));
            EXPECT_EQ(sub.Codes(cmd.get()), r.codes);
            const auto frames = Frames();
            ASSERT_EQ(frames.size(), r.requests.size());
            for (size_t i = 0; i < frames.size(); ++i) {
                EXPECT_EQ(frames[i][0], model.address) << "frame " << i;
                EXPECT_EQ(frames[i][1], 0xFF) << "frame " << i;
                EXPECT_EQ(Bytes(frames[i].begin() + 2, frames[i].begin() + 7), r.requests[i]) << "frame " << i;
                EXPECT_TRUE(sim::CheckSealed(frames[i], model.sum)) << "frame " << i;
            }
            EXPECT_EQ(script.Left(), 0u);
            EXPECT_EQ(r.fields(*cmd), r.expected);
        }
    }

    // Each frame in turn answers with a wrong code (the right one + 1) and bytes 3..6 all 0x11;
    // a checked frame makes the command run again, answered right with bytes 3..6 all 0x22. The
    // low byte of every field then shows which run filled it.
    void RunChecks(const std::vector<Check>& checks)
    {
        for (const Check& k : checks) {
            ASSERT_EQ(k.replyCodes.size(), k.checked.size()) << k.what;
            const size_t n = k.replyCodes.size();
            for (size_t wrong = 0; wrong < n; ++wrong) {
                SCOPED_TRACE(k.what + ", wrong code in reply " + std::to_string(wrong + 1));
                std::deque<Reply> replies;
                for (size_t i = 0; i < n; ++i)
                    replies.push_back({static_cast<BYTE>(k.replyCodes[i] + (i == wrong ? 1 : 0)), 0x11111111});
                if (k.checked[wrong])
                    for (size_t i = 0; i < n; ++i)
                        replies.push_back({k.replyCodes[i], 0x22222222});
                script.Set(replies);
                conv->ClearLog();
                sub.notes.clear();
                auto cmd = k.make();
                ASSERT_TRUE(Run(*cmd, *dev));
                EXPECT_EQ(sub.Codes(cmd.get()), (std::vector<WPARAM>{5, 0, 6}));
                EXPECT_EQ(Frames().size(), k.checked[wrong] ? 2 * n : n);
                EXPECT_EQ(script.Left(), 0u);
                for (long f : k.fields(*cmd))
                    EXPECT_EQ(f & 0xFF, k.checked[wrong] ? 0x22 : 0x11);
            }
        }
    }

    Model model{};
    sim::Device* device = nullptr;
    std::unique_ptr<LCPTPIPDevice> dev;
};

// Display names: what GetName gives and what it must be.
struct Name {
    std::string got;
    const char* want;
};

}  // namespace famtest
