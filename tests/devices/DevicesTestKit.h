// A port on a simulated converter with one CRC device ("Тесморин-М QX21") and one byte-sum
// device ("Тесморин-М QX42", serial below 0x10000) carrying the register models of their
// command sets, scripted replies, and a runner that queues a command and waits for it to leave.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>

#include "tests/bus/BusTestKit.h"
#include "tests/sim/SimCommandSets.h"

namespace devtest {

using sim::Bytes;

constexpr DWORD kPort = 2;
constexpr BYTE kQX21Address = 0x07;
constexpr DWORD kQX21Serial = 0x00A1B4C5;
constexpr BYTE kQX42Address = 0x09;
constexpr DWORD kQX42Serial = 0x00001234;
inline const char* const kQX21Type = "Тесморин-М QX21";
inline const char* const kQX42Type = "Тесморин-М QX42";

// A reply the scripted device gives instead of its register model: code and bytes 3..6; code 0
// is no reply at all.
struct Reply {
    BYTE code;
    DWORD value;
};

// Replies handed out in order to the requests of the codes they were installed for; when the
// script is empty the register model answers.
class Script {
public:
    void Set(std::deque<Reply> replies)
    {
        std::lock_guard<std::mutex> lock(m_mx);
        m_replies = std::move(replies);
    }
    size_t Left() const
    {
        std::lock_guard<std::mutex> lock(m_mx);
        return m_replies.size();
    }
    // Wraps the device's handler of this code.
    void Install(sim::Device& device, BYTE code, sim::Handler model)
    {
        device.SetHandler(code, [this, model](sim::DeviceState& s, const Bytes& rq, size_t n) -> std::optional<Bytes> {
            {
                std::lock_guard<std::mutex> lock(m_mx);
                if (!m_replies.empty()) {
                    const Reply r = m_replies.front();
                    m_replies.pop_front();
                    if (r.code == 0)
                        return std::nullopt;
                    return sim::MakeReply(n, s.address, rq[1], r.code, r.value);
                }
            }
            return model ? model(s, rq, n) : std::nullopt;
        });
    }

private:
    mutable std::mutex m_mx;
    std::deque<Reply> m_replies;
};

class DevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bustest::App();
        sim::Hub::Get().Reset();
        conv = &sim::Hub::Get().AddConverter(kPort);
        conv->Plug();
        qx21 = &conv->AddDevice(kQX21Address, kQX21Serial, 38400, sim::Sum::Crc);
        sim::InstallQX21(*qx21);
        qx42 = &conv->AddDevice(kQX42Address, kQX42Serial, 19200, sim::Sum::Byte);
        sim::InstallQX42(*qx42);
        port = std::make_unique<LCPTPIPPort>(kPort, wnd.GetSafeHwnd(), bustest::kPortMessage);
        wnd.port = port.get();
        dev21 = std::make_unique<LCPTPIPDevice>(nullptr, kPort, kQX21Address, kQX21Serial, 38400, kQX21Type);
        dev42 = std::make_unique<LCPTPIPDevice>(nullptr, kPort, kQX42Address, kQX42Serial, 19200, kQX42Type);
        ASSERT_EQ(port->StartThreads(), 0);
    }
    void TearDown() override
    {
        sub.hook = nullptr;  // it may hold references into the finished test body
        port->StopThreads();
        bustest::Drain();
        wnd.port = nullptr;
        EXPECT_TRUE(conv->Errors().empty());
    }

    // Scripted replies for the given codes (the register model answers when the script is empty).
    void Scripted(sim::Device& device, std::initializer_list<BYTE> codes)
    {
        for (BYTE code : codes)
            script.Install(device, code, &device == qx42 ? sim::QX42Handler(code) : sim::QX21Handler(code));
    }

    bool Queue(LCPTPIPCommand& c, LCPTPIPDevice& d, LONG priority = 2)
    {
        if (c.GetSubscribers().GetCount() == 0)
            subs.Add(c.GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
        d.AddCommand(&c);
        return c.Start(port.get(), priority);
    }
    // Queues a one-shot command and waits until it has left the port.
    ::testing::AssertionResult Run(LCPTPIPCommand& c, LCPTPIPDevice& d)
    {
        const size_t before = sub.Count(LCPTPIPCommand::CodeDequeued, &c);
        if (!Queue(c, d))
            return ::testing::AssertionFailure() << "start refused";
        if (!bustest::PumpUntil([&] { return sub.Count(LCPTPIPCommand::CodeDequeued, &c) > before; }))
            return ::testing::AssertionFailure() << "no dequeue notice";
        return ::testing::AssertionSuccess();
    }
    // Request frames on the wire (8 bytes each), oldest first.
    std::vector<Bytes> Frames() const
    {
        std::vector<Bytes> out;
        for (const auto& s : conv->Requests())
            out.push_back(s.frame);
        return out;
    }

    sim::Converter* conv = nullptr;
    sim::Device* qx21 = nullptr;
    sim::Device* qx42 = nullptr;
    bustest::PortWnd wnd;
    bustest::SubWnd sub;
    bustest::Subscriptions subs;
    Script script;
    std::unique_ptr<LCPTPIPPort> port;
    std::unique_ptr<LCPTPIPDevice> dev21;
    std::unique_ptr<LCPTPIPDevice> dev42;
};

// One record taken from an analog command's buffer: a lost count, or samples.
struct AnalogRecord {
    DWORD lost = 0;
    Bytes samples;
};

// A stream in which every reply gave a lost record of `lost` and `perReply` samples whose values run on
// across the lost ones. Replies the reader had to drop (`dropped`: a machine too busy to empty the
// buffer in time) break the order; then only the records themselves are checked.
inline void CheckAnalogStream(const std::vector<AnalogRecord>& records, DWORD lost, size_t perReply, bool dropped)
{
    ASSERT_GE(records.size(), 2u);
    int expected = -1;
    for (size_t i = 0; i < records.size(); ++i) {
        const AnalogRecord& r = records[i];
        if (r.samples.empty()) {
            ASSERT_EQ(r.lost, lost) << i;
            ASSERT_TRUE(dropped || i % 2 == 0) << i;
            continue;
        }
        ASSERT_EQ(r.samples.size(), perReply) << i;
        if (dropped)
            continue;
        ASSERT_EQ(i % 2, 1u) << i;
        for (BYTE v : r.samples) {
            if (expected >= 0) {
                ASSERT_EQ(v, static_cast<BYTE>(expected)) << i;
            }
            expected = static_cast<BYTE>(v + 1);
        }
        expected = static_cast<BYTE>(expected + static_cast<int>(lost));
    }
}

}  // namespace devtest
