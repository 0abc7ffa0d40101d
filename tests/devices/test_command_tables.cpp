// Every command family as a table: how the command is set up, the request bytes of each frame
// on the wire, the scripted replies, the notifications and the fields read afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "bus/devices/SCPTPIP_Adjust.h"
#include "bus/devices/SCPTPIP_CmdTest.h"
#include "bus/devices/SCPTPIP_Tesmorin_M_QX21.h"
#include "bus/devices/SCPTPIP_Tesmorin_M_QX42.h"
#include "tests/devices/DevicesTestKit.h"

using devtest::Bytes;
using devtest::Reply;

namespace {

// One command run: how to build it, what must go out, what comes back, and what the command must
// hold afterwards. The order of requests matters, since RunTable compares them with the frames by
// index.
struct Case {
    std::string what;
    bool qx42 = false;  // sent to the byte-sum device
    std::function<std::unique_ptr<LCPTPIPCommand>()> make;
    std::vector<Bytes> requests;  // bytes 2..6 of each frame sent
    std::deque<Reply> replies;
    std::function<std::vector<int>(LCPTPIPCommand&)> fields;
    std::vector<int> expected;
    std::string name;
};

// Builds a Case for command class C and hides the class behind LCPTPIPCommand, so that one table
// can mix classes. C has to be named at the call because setup and fields are lambdas or null.
template <class C>
Case Row(std::string what, std::function<void(C&)> setup, std::vector<Bytes> requests, std::deque<Reply> replies,
         std::function<std::vector<int>(C&)> fields, std::vector<int> expected, bool qx42 = false)
{
    Case c;
    c.what = std::move(what);
    c.qx42 = qx42;
    // Setup is captured by value, so the row can build its command later, when RunTable reaches
    // it.
    c.make = [setup] {
        auto cmd = std::make_unique<C>();
        if (setup)
            setup(*cmd);
        return cmd;
    };
    c.requests = std::move(requests);
    c.replies = std::move(replies);
    // The downcast holds because make builds a C for the same row. A null fields gives an empty
    // vector, which matches an empty expected list.
    c.fields = [fields](LCPTPIPCommand& cmd) { return fields ? fields(static_cast<C&>(cmd)) : std::vector<int>{}; };
    c.expected = std::move(expected);
    // Taken from a fresh command, so RunTable also shows that neither setup nor the run changes
    // the name.
    c.name = C().GetName();
    return c;
}

using QX21RdPar = SCPTPIP_Tesmorin_M_QX21_CmdRdPar;
using QX21RdMod = SCPTPIP_Tesmorin_M_QX21_CmdRdMod;
using QX21RdHeat = SCPTPIP_Tesmorin_M_QX21_CmdRdHeat;
using QX21WrLevel = SCPTPIP_Tesmorin_M_QX21_CmdWrLevel;
using QX21WrModeA = SCPTPIP_Tesmorin_M_QX21_CmdWrModeA;
using QX21WrModeF = SCPTPIP_Tesmorin_M_QX21_CmdWrModeF;
using QX21WrModeH = SCPTPIP_Tesmorin_M_QX21_CmdWrModeH;
using QX21Ext = SCPTPIP_Tesmorin_M_QX21_CmdExtControl;
using QX42Control = SCPTPIP_Tesmorin_M_QX42_CmdControl;

class CommandTables : public devtest::DevicesTest {
protected:
    // Runs each row on a new command and checks the notices, the frames, the script and the
    // fields. The ASSERT checks leave this function, so a row that fails one of them also ends the
    // rest of the table.
    void RunTable(const std::vector<Case>& cases)
    {
        // These are the request codes the tables below send to each device; a row with a new code
        // needs it added here.
        Scripted(*qx21, {0x01, 0x82, 0x83, 0x8F});
        Scripted(*qx42, {0x8E, 0x8F});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The script, the wire log and the notices are shared by all rows and are reset before
            // each run, or a row would be judged by what the previous one left.
            script.Set(c.replies);
            conv->ClearLog();
            sub.notes.clear();
            auto cmd = c.make();
            ASSERT_TRUE(Run(*cmd, c.qx42 ? *dev42 : *dev21));
            // The notices are 5 when queued, 0 when done and 6 when taken off the queue.
            EXPECT_EQ(sub.Codes(cmd.get()), (std::vector<WPARAM>{5, 0, 6}));
            const auto frames = Frames();
            // The loop indexes requests by frame, so the counts must agree. A command that ran
            // again after a rejected reply would send extra frames and fail here.
            ASSERT_EQ(frames.size(), c.requests.size());
            for (size_t i = 0; i < frames.size(); ++i) {
                EXPECT_EQ(frames[i][0], c.qx42 ? devtest::kQX42Address : devtest::kQX21Address);
                EXPECT_EQ(frames[i][1], 0xFF);
                // The five bytes are the request code and its four value bytes, low byte first.
                // The address, the 0xFF and the checksum are checked separately, so rows need not
                // spell them out.
                EXPECT_EQ(Bytes(frames[i].begin() + 2, frames[i].begin() + 7), c.requests[i]) << "frame " << i;
                EXPECT_TRUE(sim::CheckSealed(frames[i], c.qx42 ? sim::Sum::Byte : sim::Sum::Crc)) << "frame " << i;
            }
            // A reply left over would mean the command asked for less than the row scripted.
            EXPECT_EQ(script.Left(), 0u);
            EXPECT_EQ(c.fields(*cmd), c.expected);
            EXPECT_EQ(cmd->GetName(), c.name);
        }
    }
};

}  // namespace

TEST(CommandPattern, CommandsAreNotCopyable)
{
    // A copied command would carry a frame list that points into the object it was copied from, so
    // copying is ruled out at compile time.
    static_assert(!std::is_copy_constructible_v<QX21RdMod> && !std::is_copy_assignable_v<QX21RdMod>);
    static_assert(!std::is_copy_constructible_v<QX42Control> && !std::is_move_constructible_v<QX42Control>);
    static_assert(!std::is_copy_constructible_v<SCPTPIP_Tesmorin_M_QX21_CmdRdAnalog>);
    // The frame list points at the command's own frames, in sending order.
    QX21RdMod mod;
    ASSERT_EQ(mod.GetFrameCount(), 3u);
    // Addresses are compared as char pointers to show that the frames lie inside the command
    // object, between its start and its end.
    for (DWORD i = 0; i < 3; ++i)
        EXPECT_GE(reinterpret_cast<const char*>(mod.GetFrame(i)), reinterpret_cast<const char*>(&mod));
    EXPECT_LT(reinterpret_cast<const char*>(mod.GetFrame(2)), reinterpret_cast<const char*>(&mod + 1));
}

TEST(CommandPattern, RequestBytesAfterConstructionAndDisplayNames)
{
    // The full request of a frame once the port has filled the line byte and the checksum,
    // pinned for a CRC and a byte-sum device.
    SCPTPIP_CmdTest test;
    LCPTPIPFrame& f = *test.GetFrame(0);
    f.GetRequestPacket()[0] = 0x07;
    f.GetRequestPacket()[1] = 0xFF;
    f.SetCheckSum();
    EXPECT_EQ(Bytes(f.GetRequestPacket().GetBytes(), f.GetRequestPacket().GetBytes() + 8),
              (Bytes{0x07, 0xFF, 0x01, 0x7F, 0x00, 0x00, 0x00, 0x1A}));
    // Fills in the address and the 0xFF before the checksum, which covers them, and returns the
    // eight request bytes.
    auto sealed = [](LCPTPIPFrame& g, BYTE address) {
        g.GetRequestPacket()[0] = address;
        g.GetRequestPacket()[1] = 0xFF;
        g.SetCheckSum();
        return Bytes(g.GetRequestPacket().GetBytes(), g.GetRequestPacket().GetBytes() + 8);
    };
    SCPTPIP_Adjust_CmdWrLevel level;
    level.SetLevel(0x21, 1);
    EXPECT_EQ(sealed(*level.GetFrame(0), 0x07), (Bytes{0x07, 0xFF, 0x83, 0x01, 0x21, 0x00, 0x00, 0xD0}));
    QX21RdPar par;
    EXPECT_EQ(sealed(*par.GetFrame(0), 0x07), (Bytes{0x07, 0xFF, 0x82, 0x00, 0x00, 0x00, 0x00, 0xAD}));
    EXPECT_EQ(sealed(*par.GetFrame(1), 0x07), (Bytes{0x07, 0xFF, 0x82, 0x90, 0x00, 0x00, 0x00, 0x4C}));
    QX42Control control;
    for (DWORD i = 0; i < 2; ++i) {
        LCPTPIPFrame& g = *control.GetFrame(i);
        // The protocol has to be set before SetCheckSum, as it selects the kind of sum. For frame
        // 0 the sum is 09 + FF + 8F + AA = 0x241, of which the low byte 0x41 is sent; frame 1
        // gives 0x196 and so 0x96.
        g.SetProtocol(LCPTPIPFrame::ProtocolByteSum);
        g.GetRequestPacket()[0] = 0x09;
        g.GetRequestPacket()[1] = 0xFF;
        g.SetCheckSum();
    }
    EXPECT_EQ(Bytes(control.GetFrame(0)->GetRequestPacket().GetBytes(), control.GetFrame(0)->GetRequestPacket().GetBytes() + 8),
              (Bytes{0x09, 0xFF, 0x8F, 0xAA, 0x00, 0x00, 0x00, 0x41}));
    EXPECT_EQ(Bytes(control.GetFrame(1)->GetRequestPacket().GetBytes(), control.GetFrame(1)->GetRequestPacket().GetBytes() + 8),
              (Bytes{0x09, 0xFF, 0x8E, 0x00, 0x00, 0x00, 0x00, 0x96}));

    struct Name {
        std::string got;
        const char* want;
    };
    // Each name is read from a temporary command and kept in a std::string, so it outlives that
    // command. Different commands may share a name.
    const Name names[] = {
        {SCPTPIP_CmdTest().GetName(), "Тест канала"},
        {SCPTPIP_Adjust_CmdRdPar().GetName(), ""},
        {SCPTPIP_Adjust_CmdWrLevel().GetName(), ""},
        {QX21RdPar().GetName(), "Чтение параметров"},
        {QX21RdMod().GetName(), "Чтение значений режимов F, A и H"},
        {QX21RdHeat().GetName(), "Чтение параметров"},
        {QX21WrLevel().GetName(), "Регулировка чувствительности"},
        {QX21WrModeA().GetName(), "Регулировка режима A"},
        {QX21WrModeF().GetName(), "Регулировка центра коридора исправности"},
        {QX21WrModeH().GetName(), "Регулировка режима H"},
        {SCPTPIP_Tesmorin_M_QX21_CmdRdAnalog().GetName(), "Чтение аналогового сигнала"},
        {QX21Ext().GetName(), "Управление выходным каналом"},
        {QX42Control().GetName(), "Управление выходным каналом"},
    };
    for (const Name& n : names)
        EXPECT_EQ(n.got, n.want);
}

TEST_F(CommandTables, SharedCommands)
{
    using Test = SCPTPIP_CmdTest;
    using AdjRd = SCPTPIP_Adjust_CmdRdPar;
    using AdjWr = SCPTPIP_Adjust_CmdWrLevel;
    // A reply is a code and a 32-bit value whose low byte goes into byte 3. Byte 3 repeats the
    // parameter and byte 4 carries the result: 0x1401 is parameter 0x01 with 0x14 = 20, and 0xFB90
    // is parameter 0x90 with 0xFB, read as signed -5. The written level is answered as 0x22 for a
    // request of 0x21, which shows that GetWrittenLevel reads the reply.
    RunTable({
        Row<Test>("channel test", nullptr, {{0x01, 0x7F, 0, 0, 0}}, {{0x11, 0x7F}}, nullptr, {}),
        Row<Test>("channel test, any reply code", nullptr, {{0x01, 0x7F, 0, 0, 0}}, {{0x55, 0}}, nullptr, {}),
        Row<AdjRd>("adjustment read", nullptr, {{0x82, 0x00, 0, 0, 0}, {0x82, 0x01, 0, 0, 0}, {0x82, 0x90, 0, 0, 0}},
                   {{0x92, 0x0A00}, {0x92, 0x1401}, {0x92, 0xFB90}},
                   [](AdjRd& c) { return std::vector<int>{c.GetLevel(0), c.GetLevel(1), c.GetTemperature()}; },
                   {10, 20, -5}),
        Row<AdjWr>("adjustment level, channel 1", [](AdjWr& c) { c.SetLevel(0x21, 1); }, {{0x83, 0x01, 0x21, 0, 0}},
                   {{0x93, 0x2201}}, [](AdjWr& c) { return std::vector<int>{c.GetWrittenLevel()}; }, {0x22}),
        Row<AdjWr>("adjustment level, channel 2 keeps the request",
                   [](AdjWr& c) {
                       // The first call puts channel 0 and 0x21 into the request. Channel 2 is
                       // outside what the request accepts, so the second call leaves both bytes
                       // alone and 0x40 is never sent.
                       c.SetLevel(0x21, 0);
                       c.SetLevel(0x40, 2);
                   },
                   {{0x83, 0x00, 0x21, 0, 0}}, {{0x55, 0x3300}},
                   [](AdjWr& c) { return std::vector<int>{c.GetWrittenLevel()}; }, {0x33}),
    });
}

TEST_F(CommandTables, QX21Commands)
{
    // The level is unsigned and the temperature signed: 0xFF stays 255, while 0xF6 becomes -10. In
    // the heater rows only byte 4 counts: 0x0001E0 has 1 there, but 0x0100E0 has 0 there and its 1
    // in byte 5, so it means no heater.
    RunTable({
        Row<QX21RdPar>("parameters, channel 0", nullptr, {{0x82, 0x00, 0, 0, 0}, {0x82, 0x90, 0, 0, 0}},
                       {{0x92, 0x3300}, {0x92, 0xF690}},
                       [](QX21RdPar& c) { return std::vector<int>{c.GetLevel(), c.GetTemperature()}; }, {0x33, -10}),
        Row<QX21RdPar>("parameters, channel 1",
                       [](QX21RdPar& c) {
                           c.m_nChanel = 1;
                           // Sets the value of frame 0 alone; the temperature request 0x90 has no
                           // channel in it.
                           c.SetArgument(0, 1);
                       },
                       {{0x82, 0x01, 0, 0, 0}, {0x82, 0x90, 0, 0, 0}}, {{0x92, 0xFF01}, {0x92, 0x7F90}},
                       [](QX21RdPar& c) { return std::vector<int>{c.GetLevel(), c.GetTemperature()}; }, {0xFF, 127}),
        Row<QX21RdMod>("modes, channel 1", [](QX21RdMod& c) { c.SetChanel(1); },
                       {{0x82, 0x51, 0, 0, 0}, {0x82, 0x31, 0, 0, 0}, {0x82, 0x41, 0, 0, 0}},
                       {{0x92, 0x0551}, {0x92, 0x0631}, {0x92, 0x0741}},
                       [](QX21RdMod& c) {
                           // The channel is the low digit of each parameter: 0x51, 0x31 and 0x41
                           // for modes F, A and H on channel 1. GetValue takes byte 4 of the
                           // matching reply, so 0x0551 gives 5.
                           return std::vector<int>{c.GetValue(c.ModeF), c.GetValue(c.ModeA), c.GetValue(c.ModeH), c.m_nChanel};
                       },
                       {5, 6, 7, 1}),
        Row<QX21RdMod>("modes, channel 2 keeps channel 1's frames",
                       [](QX21RdMod& c) {
                           // A valid channel first, then one the frames do not take: m_nChanel
                           // becomes 2, yet all three requests still ask for channel 1.
                           c.SetChanel(1);
                           c.SetChanel(2);
                       },
                       {{0x82, 0x51, 0, 0, 0}, {0x82, 0x31, 0, 0, 0}, {0x82, 0x41, 0, 0, 0}},
                       {{0x92, 0x0151}, {0x92, 0x0231}, {0x92, 0x0341}},
                       [](QX21RdMod& c) {
                           return std::vector<int>{c.GetValue(c.ModeF), c.GetValue(c.ModeA), c.GetValue(c.ModeH), c.m_nChanel};
                       },
                       {1, 2, 3, 2}),
        Row<QX21RdHeat>("heater", nullptr, {{0x82, 0xE0, 0, 0, 0}}, {{0x92, 0x0001E0}},
                        [](QX21RdHeat& c) { return std::vector<int>{c.GetValue(0), c.HasHeater()}; }, {1, 1}),
        Row<QX21RdHeat>("no heater", nullptr, {{0x82, 0xE0, 0, 0, 0}}, {{0x92, 0x0100E0}},
                        [](QX21RdHeat& c) { return std::vector<int>{c.GetValue(0), c.HasHeater()}; }, {0, 0}),
        Row<QX21WrLevel>("level 0x21, channel 1",
                         [](QX21WrLevel& c) {
                             // The value must be set before SetChanel, because that call is what
                             // copies it into the request together with the channel.
                             c.m_btValue = 0x21;
                             c.SetChanel(1);
                         },
                         {{0x83, 0x01, 0x21, 0, 0}}, {{0x93, 0x2101}}, nullptr, {}),
        Row<QX21WrLevel>("level without a value writes 0", nullptr, {{0x83, 0x00, 0x00, 0, 0}}, {{0x93, 0}}, nullptr, {}),
        Row<QX21WrModeA>("mode A 2, channel 1",
                         [](QX21WrModeA& c) {
                             // Parameter 0x31 is the mode A base 0x30 plus channel 1.
                             c.m_btValue = 2;
                             c.SetChanel(1);
                         },
                         {{0x83, 0x31, 0x02, 0, 0}}, {{0x93, 0x0231}}, nullptr, {}),
        Row<QX21WrModeF>("mode F 9, channel 0",
                         [](QX21WrModeF& c) {
                             // Mode F starts at 0x50. The reply code 0x77 is not the usual 0x93,
                             // and the single expected frame shows that the write is not repeated
                             // for it.
                             c.m_btValue = 9;
                             c.SetChanel(0);
                         },
                         {{0x83, 0x50, 0x09, 0, 0}}, {{0x77, 0}}, nullptr, {}),
        Row<QX21WrModeH>("mode H 3, channel 1, then channel 5",
                         [](QX21WrModeH& c) {
                             // SetChanel(1) puts 0x41 and 3 into the request. The later value 4
                             // and channel 5 reach only the fields, since SetChanel(5) does not
                             // touch the request, so the wire still carries 3.
                             c.m_btValue = 3;
                             c.SetChanel(1);
                             c.m_btValue = 4;
                             c.SetChanel(5);
                         },
                         {{0x83, 0x41, 0x03, 0, 0}}, {{0x93, 0x0341}},
                         [](QX21WrModeH& c) { return std::vector<int>{c.m_nChanel, c.m_btValue}; }, {5, 4}),
        Row<QX21Ext>("outputs 0 on and 15 off",
                     [](QX21Ext& c) {
                         // Each output has two bits at twice its number: 3 for on (state 0) and 2
                         // for off (state 1). Output 0 gives 0x00000003 and output 15 gives 2 <<
                         // 30 = 0x80000000; together they go out as 03 00 00 80.
                         c.SetOutput(0, 0);
                         c.SetOutput(15, 1);
                     },
                     {{0x8F, 0x03, 0x00, 0x00, 0x80}}, {{0x9F, 0x80000003}},
                     [](QX21Ext& c) { return std::vector<int>{static_cast<int>(c.m_dwMask), static_cast<int>(c.GetArgument(0))}; },
                     {0, static_cast<int>(0x80000003)}),
    });
}

TEST_F(CommandTables, QX42Commands)
{
    // The trailing true sends the row to the byte-sum device. The fresh command sends 0xAA but is
    // answered with 0x5A, so the field read afterwards must come from the reply.
    RunTable({
        Row<QX42Control>("fresh command", nullptr, {{0x8F, 0xAA, 0, 0, 0}, {0x8E, 0x00, 0, 0, 0}},
                         {{0x9F, 0x5A}, {0x9E, 0x00}},
                         [](QX42Control& c) { return std::vector<int>{c.m_btControlMask, c.m_btRelayMask}; }, {0x5A, 0x00},
                         true),
        Row<QX42Control>("outputs 0 and 2 bound, 0 on, 2 off",
                         [](QX42Control& c) {
                             // Every output has two bits in each mask. Binding sets the low bit of
                             // its pair in 0xAA, so outputs 0 and 2 make 10111011 = 0xBB. In the
                             // relay mask on is 3 and off is 2: 3 for output 0 plus 2 << 4 for
                             // output 2 is 0x23.
                             c.SetControlled(0);
                             c.SetControlled(2);
                             c.SetOutput(0, 0);
                             c.SetOutput(2, 1);
                         },
                         {{0x8F, 0xBB, 0, 0, 0}, {0x8E, 0x23, 0, 0, 0}}, {{0x9F, 0xBB}, {0x9E, 0x23}},
                         [](QX42Control& c) { return std::vector<int>{c.m_btControlMask, c.m_btRelayMask}; }, {0xBB, 0x23},
                         true),
    });
}

namespace {
// A row of the kind other families use: a channel-dependent frame with a three-byte value whose
// reply code is not checked, and a checked one-byte frame.
inline constexpr SCPTPIPCmdRow kWideRead{
    "Чтение параметров", 2, {{0x82, 0x10, FramePerChanel, 0, 3}, {0x82, 0x81, FrameCheck, 3}}};
// The row table alone defines the command; the class adds no code of its own.
class WideRead final : public SCPTPIPCmdRd<kWideRead> {};
}  // namespace

TEST_F(CommandTables, RowsWithWideValuesAndSelectedChecks)
{
    // Three fields from the wide frame and one from the second.
    static_assert(WideRead::kFields == 4);
    // Channel 1 turns parameter 0x10 into 0x11 and leaves 0x81 as it is. The wide reply may carry
    // 0x99 because its frame lacks FrameCheck, while the second must answer 0x82 with 0x92.
    RunTable({
        Row<WideRead>("channel 1", [](WideRead& c) { c.SetChanel(1); }, {{0x82, 0x11, 0, 0, 0}, {0x82, 0x81, 0, 0, 0}},
                      {{0x99, 0x33221111}, {0x92, 0x0581}},
                      [](WideRead& c) {
                          // Reply 0x33221111 holds the parameter 0x11 in byte 3 and then 0x11,
                          // 0x22 and 0x33 in bytes 4..6, which fill fields 0 to 2. Field 3 is byte
                          // 4 of the second reply.
                          return std::vector<int>{c.GetValue(0), c.GetValue(1), c.GetValue(2), c.GetValue(3)};
                      },
                      {0x11, 0x22, 0x33, 0x05}),
    });
}
