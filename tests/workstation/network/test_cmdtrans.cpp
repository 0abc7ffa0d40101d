// The station packet transport: the bytes of every message on the wire, queueing while a packet is
// in flight, and the receive side on every kind of fragmentation and damage.
#include <gtest/gtest.h>

#include <random>

#include "FakeTrans.h"

namespace {

struct WireCase {
    std::vector<std::string> words;  // one Send
    const char* hex;
};

// Packet bytes as a peer written from the format alone builds them (u32 L, u32 N, CP1251 strings).
const WireCase kWire[] = {
    {{"HSQuestion", "ПОСТ-1", "10", "Пост 2", "3", "AddSegment", "Пост 2: зона 1"},
     "3c0000000700000048535175657374696f6e00cfced1d22d3100313000cfeef1f220320033004164645365676d656e7400cfeef1f220323a20e7"
     "eeede0203100"},
    {{"HSQuestion", "ПОСТ-1", "10", "", ""}, "1b0000000500000048535175657374696f6e00cfced1d22d31003130000000"},
    {{"HSAnswer", "Пост 2", "3"}, "16000000030000004853416e7377657200cfeef1f22032003300"},
    {{"AddSegment", "Пост 2: зона 1"}, "1e000000020000004164645365676d656e7400cfeef1f220323a20e7eeede0203100"},
    {{"DelSegment", "Север: зона 1"}, "1d0000000200000044656c5365676d656e7400d1e5e2e5f03a20e7eeede0203100"},
    {{"SegmentStateSet", "Север: зона 1", "On"},
     "25000000030000005365676d656e74537461746553657400d1e5e2e5f03a20e7eeede02031004f6e00"},
    {{"SegmentStateChange", "Север: зона 1", "Alarm", "In", "3"},
     "30000000050000005365676d656e7453746174654368616e676500d1e5e2e5f03a20e7eeede0203100416c61726d00496e003300"},
    {{"InvalidSegmentName", "Нет"}, "1b00000002000000496e76616c69645365676d656e744e616d6500cde5f200"},
    {{"ConnectAcknowlege", "1"}, "1800000002000000436f6e6e65637441636b6e6f776c656765003100"},
    {{"SetMaster", "ПОСТ-1", "10", "1", "Пост 2"},
     "21000000050000005365744d617374657200cfced1d22d31003130003100cfeef1f2203200"},
    {{"DenyMaster", "Пост 2", "0"}, "180000000300000044656e794d617374657200cfeef1f22032003000"},
};

LCASTR Message(const std::vector<std::string>& words)
{
    std::string block;
    for (const auto& w : words)
        block += w + '\0';
    LCASTR m(2048);
    m.InsStr(0, block.data(), static_cast<DWORD>(words.size()));
    return m;
}

std::string Packet(const std::vector<std::string>& words)
{
    std::string body;
    for (const auto& w : words)
        body += w + '\0';
    auto u32 = [](DWORD v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    return u32(static_cast<DWORD>(body.size() + 4)) + u32(static_cast<DWORD>(words.size())) + body;
}

}  // namespace

TEST(CmdTrans, EveryMessageHasItsExactBytesAndReadsBack)
{
    for (const WireCase& c : kWire) {
        SCOPED_TRACE(c.words[0]);
        FakeTrans out;
        ASSERT_TRUE(out.Send(Message(c.words)));
        EXPECT_EQ(Hex(out.m_Out), c.hex);
        EXPECT_FALSE(out.IsSending());
        EXPECT_EQ(out.GetQueuedCount(), 0u);

        FakeTrans in;
        in.Feed(Unhex(c.hex));
        ASSERT_TRUE(in.Receive());
        ASSERT_EQ(in.m_Packets.size(), 1u);
        EXPECT_EQ(in.m_Packets[0], c.words);
    }
}

TEST(CmdTrans, MessagesQueuedDuringAPacketLeaveTogetherAfterIt)
{
    FakeTrans t;
    t.m_nRoom = 5;  // the first packet stays in flight
    t.Send({"ConnectAcknowlege", "1"});
    EXPECT_TRUE(t.IsSending());
    t.Send({"AddSegment", "A"});
    t.Send({"AddSegment", "B"});
    EXPECT_EQ(t.m_nBefore, 1);
    t.m_nRoom = -1;
    t.SendQueued();  // the socket's send notice
    EXPECT_EQ(Hex(t.m_Out), Hex(Packet({"ConnectAcknowlege", "1"}) + Packet({"AddSegment", "A", "AddSegment", "B"})));
    EXPECT_EQ(t.m_nBefore, 2);
    EXPECT_EQ(t.m_nEmpty, 1);
    EXPECT_FALSE(t.IsSending());

    // An empty message while idle only reports the empty queue.
    LCASTR none(2048);
    t.Send(none);
    EXPECT_EQ(t.m_nEmpty, 2);
}

TEST(CmdTrans, SendFailuresAndLimits)
{
    FakeTrans t;
    t.m_nError = WSAECONNRESET;
    t.Send({"ConnectAcknowlege", "1"});
    ASSERT_EQ(t.m_Closed.size(), 1u);
    EXPECT_EQ(t.m_Closed[0], "-1=Send():10054");

    // A message that could not fit into a packet is refused; packets hold whole messages only and
    // never exceed 65536 bytes after the length.
    FakeTrans big;
    EXPECT_FALSE(big.Send({std::string(65536, 'x')}));
    EXPECT_EQ(big.GetQueuedCount(), 0u);
    big.m_nRoom = 0;
    const std::string part(30000, 'y');
    big.Send({"first"});
    for (int i = 0; i < 3; ++i)
        big.Send({"AddSegment", part});
    big.m_nRoom = -1;
    big.SendQueued();
    FakeTrans back;
    back.Feed(big.m_Out);
    ASSERT_TRUE(back.Receive());
    ASSERT_EQ(back.m_Packets.size(), 3u);  // "first", then two messages, then the third
    EXPECT_EQ(back.m_Packets[1].size(), 4u);
    EXPECT_EQ(back.m_Packets[2].size(), 2u);
    EXPECT_LE(big.m_Out.size(), 3u * 65540u);
}

TEST(CmdTrans, APeerThatDoesNotReadGetsABoundedQueue)
{
    // Messages keep coming for a peer that takes nothing: each is appended in constant time (a walk
    // over the queue for each would take seconds here) until the bound, where the transport asks
    // for the close with its own reason and queues nothing more.
    FakeTrans t;
    t.m_nRoom = 0;
    const std::vector<std::string> report = {"SegmentStateChange", "Пост 1: зона 1", "Alarm", "In", "3"};
    DWORD bytes = 0;
    for (const std::string& w : report)
        bytes += static_cast<DWORD>(w.size()) + 1;
    DWORD queued = 0;
    for (int i = 0; i < 48000 && t.m_Closed.empty(); ++i)
        queued += t.Send({report[0], report[1], report[2], report[3], report[4]}) ? 1 : 0;
    EXPECT_EQ(t.m_Closed, std::vector<std::string>{"Переполнение очереди передачи: 1048576 байт"});
    EXPECT_EQ(queued, SCCmdTrans::kMaxQueued / bytes);
    EXPECT_EQ(t.GetQueuedBytes(), queued * bytes);
    EXPECT_EQ(t.GetQueuedCount(), queued * 5);

    // Whatever was queued leaves whole and in order once the peer reads again.
    t.m_nRoom = -1;
    t.SendQueued();
    FakeTrans back;
    back.Feed(t.m_Out);
    ASSERT_TRUE(back.Receive());
    size_t strings = 0;
    for (const auto& p : back.m_Packets) {
        ASSERT_EQ(p.size() % 5, 0u);
        for (auto m = p.begin(); m != p.end(); m += 5)
            ASSERT_EQ(std::vector<std::string>(m, m + 5), report);
        strings += p.size();
    }
    EXPECT_EQ(strings, queued * 5u);
    EXPECT_EQ(t.GetQueuedCount(), 0u);
}

namespace {

struct ReceiveCase {
    const char* name;
    std::string bytes;
    bool byteMode;
    bool endOfStream;
    bool ok;
    const char* reason;     // when not ok
    size_t packets;         // delivered
    DWORD dropped;
};

std::string Header(DWORD v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

}  // namespace

TEST(CmdTrans, ReceiveCases)
{
    const std::string ack = Packet({"ConnectAcknowlege", "7"});
    const ReceiveCase cases[] = {
        {"one byte at a time", ack + ack, true, false, true, "", 2, 0},
        {"empty header then a packet", Header(0) + ack, false, false, true, "", 1, 0},
        {"65536 is still taken", Header(65536) + Header(1) + std::string(65531, 'z') + '\0', false, false, true, "", 1, 0},
        {"65537 closes", Header(65537) + ack, false, false, false, "Разм.пак.:65537", 0, 0},
        {"largest length closes", Header(0xFFFFFFFF), false, false, false, "Разм.пак.:-1", 0, 0},
        {"short body is dropped", Header(2) + "ab" + ack, false, false, true, "", 1, 1},
        {"count beyond the body is dropped", Header(8) + Header(3) + std::string("a\0b\0", 4) + ack, false, false, true, "", 1, 1},
        {"string running past the body is dropped", Header(8) + Header(1) + "abcd" + ack, false, false, true, "", 1, 1},
        {"end of stream", ack, false, true, false, "0=Receive():0", 1, 0},
        {"end of stream inside a body", ack.substr(0, 10), true, true, false, "0=Receive():0", 0, 0},
        {"a cut packet waits for the rest", ack.substr(0, 6), false, false, true, "", 0, 0},
    };
    for (const ReceiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTrans t;
        t.m_bByteMode = c.byteMode;
        t.Feed(c.bytes);
        if (c.endOfStream)
            t.EndOfStream();
        EXPECT_EQ(t.Receive(), c.ok);
        if (!c.ok) {
            ASSERT_EQ(t.m_Closed.size(), 1u);
            EXPECT_EQ(t.m_Closed[0], c.reason);
        }
        EXPECT_EQ(t.m_Packets.size(), c.packets);
        EXPECT_EQ(t.GetDroppedCount(), c.dropped);
    }
}

TEST(CmdTrans, PositionIsKeptBetweenCallsAndResetClearsIt)
{
    const std::string p = Packet({"HSAnswer", "Пост 2", "3"});
    FakeTrans t;
    for (char c : p) {
        EXPECT_TRUE(t.m_Packets.empty());
        t.Feed(std::string(1, c));
        EXPECT_TRUE(t.Receive());
    }
    ASSERT_EQ(t.m_Packets.size(), 1u);
    EXPECT_EQ(t.m_nData, static_cast<int>(p.size()));

    // A half-read packet is forgotten on reset: the next connection starts with a header.
    t.Feed(p.substr(0, 7));
    t.Receive();
    t.ResetReceive();
    t.Feed(p);
    t.Receive();
    ASSERT_EQ(t.m_Packets.size(), 2u);
    EXPECT_EQ(t.m_Packets[1], (std::vector<std::string>{"HSAnswer", "Пост 2", "3"}));
}

TEST(CmdTrans, RandomAndMutatedPacketsNeverReadOutOfBounds)
{
    std::mt19937 rng(28);
    const std::string seeds[] = {Unhex(kWire[0].hex), Unhex(kWire[6].hex), Unhex(kWire[9].hex)};
    size_t packets = 0, closes = 0;
    for (int i = 0; i < 10000; ++i) {
        std::string bytes;
        if (i % 2) {
            bytes = seeds[rng() % 3];
            for (int m = 1 + rng() % 4; m-- > 0;) {
                const size_t at = rng() % bytes.size();
                switch (rng() % 3) {
                case 0: bytes[at] = static_cast<char>(rng()); break;
                case 1: bytes.erase(at, 1 + rng() % 8); break;
                default: bytes.insert(at, std::string(1 + rng() % 8, static_cast<char>(rng()))); break;
                }
                if (bytes.empty())
                    bytes = 'x';
            }
        } else {
            bytes.resize(rng() % 64);
            for (char& c : bytes)
                c = static_cast<char>(rng());
            if (bytes.size() >= 4 && rng() % 2)
                bytes.replace(0, 4, Header(static_cast<DWORD>(bytes.size() - 4)));
        }
        FakeTrans t;
        t.m_bByteMode = rng() % 4 == 0;
        t.Feed(bytes);
        if (rng() % 2)
            t.EndOfStream();
        if (!t.Receive())
            ++closes;
        for (const auto& words : t.m_Packets)
            for (const auto& w : words)
                EXPECT_LE(w.size(), bytes.size());
        packets += t.m_Packets.size();
    }
    // Both outcomes occur: the sweep reaches well-formed packets and closes alike.
    EXPECT_GT(packets, 100u);
    EXPECT_GT(closes, 100u);
}
