// Command families as tables: simulated CRC devices of the family's types on the test port, and
// a runner that builds each row's command, runs it end to end against scripted replies (the
// device's register model answers once the script is used up), and compares the request bytes
// of every frame on the wire, the notices and the fields read afterwards.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/devices/DevicesTestKit.h"

namespace famtable {

using devtest::Bytes;
using devtest::Reply;

struct Case {
    std::string what;
    std::string type;  // type name of the target device
    std::function<std::unique_ptr<LCPTPIPCommand>()> make;
    std::vector<Bytes> requests;  // bytes 2..6 of every frame sent, in order
    std::deque<Reply> replies;
    std::function<std::vector<int>(LCPTPIPCommand&)> fields;
    std::vector<int> expected;
};

template <class C>
Case Row(std::string what, std::string type, std::function<void(C&)> setup, std::vector<Bytes> requests,
         std::deque<Reply> replies, std::function<std::vector<int>(C&)> fields = nullptr, std::vector<int> expected = {})
{
    Case c;
    c.what = std::move(what);
    c.type = std::move(type);
    c.make = [setup] {
        auto cmd = std::make_unique<C>();
        if (setup)
            setup(*cmd);
        return cmd;
    };
    c.requests = std::move(requests);
    c.replies = std::move(replies);
    c.fields = [fields](LCPTPIPCommand& cmd) { return fields ? fields(static_cast<C&>(cmd)) : std::vector<int>{}; };
    c.expected = std::move(expected);
    return c;
}

class FamilyTableTest : public devtest::DevicesTest {
protected:
    using Model = sim::Handler (*)(uint8_t);

    struct Target {
        std::string type;
        BYTE address;
        sim::Device* sim;
        Model model;
        std::unique_ptr<LCPTPIPDevice> dev;
    };

    // A CRC device of the type on the port's converter, answered by its register model.
    Target& AddTarget(const std::string& type, BYTE address, DWORD serial, void (*install)(sim::Device&), Model model)
    {
        auto t = std::make_unique<Target>();
        t->type = type;
        t->address = address;
        t->sim = &conv->AddDevice(address, serial, 38400, sim::Sum::Crc);
        install(*t->sim);
        t->model = model;
        t->dev = std::make_unique<LCPTPIPDevice>(nullptr, devtest::kPort, address, serial, 38400, type.c_str());
        targets.push_back(std::move(t));
        return *targets.back();
    }
    Target& Find(const std::string& type)
    {
        for (auto& t : targets)
            if (t->type == type)
                return *t;
        throw std::invalid_argument("no device " + type);  // a row names a type the test did not add
    }
    // Scripted replies for the parameter and analog codes of every target.
    void ScriptTargets()
    {
        for (auto& t : targets)
            for (BYTE code : {0x82, 0x83, 0x25})
                script.Install(*t->sim, code, t->model(code));
    }

    void RunTable(const std::vector<Case>& cases)
    {
        ScriptTargets();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Target& t = Find(c.type);
            script.Set(c.replies);
            conv->ClearLog();
            sub.notes.clear();
            auto cmd = c.make();
            ASSERT_TRUE(Run(*cmd, *t.dev));
            EXPECT_EQ(sub.Codes(cmd.get()), (std::vector<WPARAM>{5, 0, 6}));
            const auto frames = Frames();
            ASSERT_EQ(frames.size(), c.requests.size());
            for (size_t i = 0; i < frames.size(); ++i) {
                EXPECT_EQ(frames[i][0], t.address) << "frame " << i;
                EXPECT_EQ(frames[i][1], 0xFF) << "frame " << i;
                EXPECT_EQ(Bytes(frames[i].begin() + 2, frames[i].begin() + 7), c.requests[i]) << "frame " << i;
                EXPECT_TRUE(sim::CheckSealed(frames[i], sim::Sum::Crc)) << "frame " << i;
            }
            EXPECT_EQ(script.Left(), 0u);
            EXPECT_EQ(c.fields(*cmd), c.expected);
        }
    }

    std::vector<std::unique_ptr<Target>> targets;
};

// Display names, one row per class.
struct Name {
    std::string got;
    const char* want;
};

}  // namespace famtable
