// The simulated converter as the port sees it, through the hidapi calls.
#include <gtest/gtest.h>

#include <hidapi.h>

#include <chrono>
#include <cstring>

#include "tests/bus/BusTestKit.h"
#include "tests/sim/SimConverter.h"

namespace {

// The limit of a read whose reply is bound to come.
constexpr int kReplyLimitMs = bustest::kWaitLimitMs;

class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Hub::Get().Reset();
        conv = &sim::Hub::Get().AddConverter(12);
        conv->Plug();
        dev = &conv->AddDevice(0x05, 0x12345678, 38400, sim::Sum::Crc);
    }
    void TearDown() override { sim::Hub::Get().Reset(); }

    // An output report carrying a sealed request.
    static std::vector<uint8_t> Report(uint8_t speedCode, uint8_t lengths, sim::Bytes frame)
    {
        std::vector<uint8_t> r(65, 0);
        r[1] = 1;
        r[2] = speedCode;
        r[3] = lengths;
        sim::Seal(frame, sim::Sum::Crc);
        std::copy(frame.begin(), frame.end(), r.begin() + 4);
        return r;
    }

    // Writes the report and reads its reply into `in`: a read that gives up before `delay` has
    // passed since the write gets nothing, and the reply comes no sooner (a thread stalled past
    // the delay may find it at once).
    static void ExpectReplyNoSooner(hid_device* h, const std::vector<uint8_t>& out, std::chrono::milliseconds delay,
                                    uint8_t (&in)[64])
    {
        const sim::Clock::time_point written = sim::Clock::now();
        ASSERT_EQ(hid_write(h, out.data(), out.size()), 65);
        const int early = hid_read_timeout(h, in, 64, 0);
        if (sim::Clock::now() - written < delay) {
            EXPECT_EQ(early, 0);
        }
        ASSERT_EQ(early == 0 ? hid_read_timeout(h, in, 64, kReplyLimitMs) : early, 64);
        EXPECT_GE(sim::Clock::now() - written, delay);
    }

    sim::Converter* conv = nullptr;
    sim::Device* dev = nullptr;
};

}  // namespace

TEST_F(SimTest, EnumerationAndOpenBySerial)
{
    sim::Hub::Get().AddConverter(7);  // not plugged
    hid_device_info* list = hid_enumerate(0xFFF8, 0x0001);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::wstring(list->serial_number), L"0012");
    EXPECT_EQ(list->next, nullptr);
    hid_free_enumeration(list);
    EXPECT_EQ(hid_open(0xFFF8, 0x0001, L"0007"), nullptr);
    EXPECT_EQ(hid_open(0x1234, 0x0001, L"0012"), nullptr);
    hid_device* h = hid_open(0xFFF8, 0x0001, L"0012");
    ASSERT_NE(h, nullptr);
    hid_close(h);
}

TEST_F(SimTest, AnswersOnlyItsOwnSpeedChecksumAndAddress)
{
    hid_device* h = hid_open(0xFFF8, 0x0001, L"0012");
    ASSERT_NE(h, nullptr);
    dev->SetHandler(0x82, sim::RegisterReadHandler());
    dev->Edit([](sim::DeviceState& s) { s.regs[3] = 0x44; });
    struct Case {
        const char* name;
        uint8_t speedCode;
        uint8_t address;
        bool corrupt;
        bool answered;
    };
    const Case cases[] = {{"addressed", 0xE0, 0x05, false, true},
                          {"other speed", 0xF0, 0x05, false, false},
                          {"other address", 0xE0, 0x06, false, false},
                          {"bad checksum", 0xE0, 0x05, true, false}};
    for (const Case& c : cases) {
        auto out = Report(c.speedCode, 0x11, sim::MakeReply(8, c.address, 0xFF, 0x82, 3));
        if (c.corrupt)
            out[11] ^= 1;
        ASSERT_EQ(hid_write(h, out.data(), out.size()), 65);
        uint8_t in[64];
        ASSERT_EQ(hid_read_timeout(h, in, sizeof in, kReplyLimitMs), 64) << c.name;
        EXPECT_EQ((in[1] >> 4) != 0, c.answered) << c.name;
        if (c.answered) {
            sim::Bytes reply(in + 2, in + 10);
            EXPECT_TRUE(sim::CheckSealed(reply, sim::Sum::Crc));
            EXPECT_EQ(reply[2], 0x92);
            EXPECT_EQ(reply[4], 0x44);
        }
    }
    hid_close(h);
}

TEST_F(SimTest, ReadTimesOutWithZeroAndFailsWhenUnplugged)
{
    hid_device* h = hid_open(0xFFF8, 0x0001, L"0012");
    ASSERT_NE(h, nullptr);
    uint8_t in[64];
    EXPECT_EQ(hid_read_timeout(h, in, sizeof in, 0), 0);
    EXPECT_EQ(hid_read_timeout(h, in, sizeof in, 20), 0);
    conv->Unplug();
    EXPECT_EQ(hid_read_timeout(h, in, sizeof in, 20), -1);
    std::vector<uint8_t> out(65, 0);
    EXPECT_EQ(hid_write(h, out.data(), out.size()), -1);
    conv->Plug();  // an old handle stays dead
    EXPECT_EQ(hid_read_timeout(h, in, sizeof in, 0), -1);
    hid_close(h);
}

TEST_F(SimTest, MalformedOutputReportsAreReported)
{
    sim::Hub::Get().SetReportFaults(false);
    hid_device* h = hid_open(0xFFF8, 0x0001, L"0012");
    ASSERT_NE(h, nullptr);
    auto good = Report(0xE0, 0x11, sim::MakeReply(8, 5, 0xFF, 0x8C, 0));
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 64));  // 64 bytes
    bad.push_back(good);
    bad.back()[0] = 1;  // report id
    bad.push_back(good);
    bad.back()[2] = 0x12;  // no such speed code
    bad.push_back(good);
    bad.back()[3] = 0x31;  // no such reply length
    bad.push_back(good);
    bad.back()[24] = 0x05;  // control byte without its high nibble
    bad.push_back(good);
    bad.back()[40] = 1;  // stray byte
    for (const auto& r : bad)
        hid_write(h, r.data(), r.size());
    EXPECT_EQ(conv->Errors().size(), bad.size());
    hid_write(h, good.data(), good.size());
    EXPECT_EQ(conv->Errors().size(), bad.size());
    hid_close(h);
}

TEST_F(SimTest, GateHoldsRepliesUntilReleased)
{
    hid_device* h = hid_open(0xFFF8, 0x0001, L"0012");
    ASSERT_NE(h, nullptr);
    conv->SetGate(true);
    auto out = Report(0xE0, 0x11, sim::MakeReply(8, 0, 0, 0xE1, 0x12345678));
    hid_write(h, out.data(), out.size());
    uint8_t in[64];
    EXPECT_EQ(hid_read_timeout(h, in, sizeof in, 0), 0);
    EXPECT_EQ(conv->Held(), 1u);
    conv->Release();
    ASSERT_EQ(hid_read_timeout(h, in, sizeof in, 0), 64);
    EXPECT_EQ(in[4], 0xF1);
    EXPECT_EQ(in[3], 0x05);  // E1 answered with the device's address in byte 1
    const auto log = conv->Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].out);
    EXPECT_FALSE(log[1].out);
    hid_close(h);
}

TEST_F(SimTest, LatencyAndInjectedFaults)
{
    hid_device* h = hid_open(0xFFF8, 0x0001, L"0012");
    ASSERT_NE(h, nullptr);
    dev->SetHandler(0x82, sim::RegisterReadHandler());
    auto out = Report(0xE0, 0x11, sim::MakeReply(8, 0x05, 0xFF, 0x82, 3));
    uint8_t in[64];

    // The reply comes after the latency; a read that gives up earlier gets nothing.
    conv->SetLatency(std::chrono::milliseconds(200));
    ExpectReplyNoSooner(h, out, std::chrono::milliseconds(200), in);
    conv->SetLatency(std::chrono::microseconds(0));

    dev->InjectFault(sim::Fault::WrongCode);
    dev->InjectFault(sim::Fault::BadChecksum);
    dev->InjectFault(sim::Fault::NoReply);
    hid_write(h, out.data(), out.size());
    ASSERT_EQ(hid_read_timeout(h, in, sizeof in, kReplyLimitMs), 64);
    EXPECT_EQ(in[4], 0x93);
    EXPECT_TRUE(sim::CheckSealed(sim::Bytes(in + 2, in + 10), sim::Sum::Crc));
    hid_write(h, out.data(), out.size());
    ASSERT_EQ(hid_read_timeout(h, in, sizeof in, kReplyLimitMs), 64);
    EXPECT_EQ(in[4], 0x92);
    EXPECT_FALSE(sim::CheckSealed(sim::Bytes(in + 2, in + 10), sim::Sum::Crc));
    hid_write(h, out.data(), out.size());
    ASSERT_EQ(hid_read_timeout(h, in, sizeof in, kReplyLimitMs), 64);
    EXPECT_EQ(in[1], 0x00);  // the converter reports no reply

    // A late reply comes after the device's late delay.
    dev->Edit([](sim::DeviceState& st) { st.lateDelay = std::chrono::milliseconds(200); });
    dev->InjectFault(sim::Fault::LateReply);
    ExpectReplyNoSooner(h, out, std::chrono::milliseconds(200), in);
    EXPECT_EQ(in[4], 0x92);

    // A power cycle puts a CRC device back at 4800 baud.
    dev->InjectFault(sim::Fault::PowerCycle);
    hid_write(h, out.data(), out.size());
    ASSERT_EQ(hid_read_timeout(h, in, sizeof in, kReplyLimitMs), 64);
    EXPECT_EQ(in[1], 0x00);
    EXPECT_EQ(dev->State().speed, 4800u);
    hid_close(h);
}
