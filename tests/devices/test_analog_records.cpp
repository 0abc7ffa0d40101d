// The record buffer of the analog read base and the QX21 analog reply parser, without a port.
#include <gtest/gtest.h>

#include "bus/core/SCPTPIP_CmdRdAnalog.h"
#include "bus/devices/SCPTPIP_Tesmorin_M_QX21.h"
#include "tests/bus/BusTestKit.h"

using Bytes = std::vector<BYTE>;

namespace {

// Sets the parse fields the way a device type's parser does.
class Probe : public SCPTPIP_CmdRdAnalog {
public:
    // Appending is driven directly through Append below, so reply parsing is stubbed out.
    bool ParseAnalogReply() override { return false; }
    // Loads the four fields that AppendRecords works from and passes its result on, so a test can
    // fill the buffer with no reply packet at all.
    bool Append(const BYTE* source, DWORD length, BYTE samples, DWORD lost)
    {
        m_pSource = source;
        m_dwSourceLength = length;
        m_btSampleCount = samples;
        m_dwLostCount = lost;
        return AppendRecords();
    }
    Bytes Records() const { return Bytes(GetBuffer(), GetBuffer() + GetFill()); }
};

}  // namespace

TEST(AnalogRecords, AppendedBytes)
{
    const BYTE s[] = {0x10, 0x20, 0x30, 0x40};
    struct Case {
        const char* what;
        const BYTE* source;
        DWORD length;
        BYTE samples;
        DWORD lost;
        bool result;
        Bytes bytes;
    };
    // A lost record is 0x02 and a four-byte count, low byte first; a samples record is 0x01, a
    // one-byte count and the samples. The lost record comes first, and a count of zero gives no
    // record. Samples the source cannot supply are stored as 0xFF, so the stored length always
    // matches the count: 4 samples from 2 source bytes give 10 20 FF FF.
    const Case cases[] = {
        {"lost 7 and 3 samples", s, 4, 3, 7, true, {0x02, 0x07, 0x00, 0x00, 0x00, 0x01, 0x03, 0x10, 0x20, 0x30}},
        {"4 samples from a source of 2", s, 2, 4, 0, true, {0x01, 0x04, 0x10, 0x20, 0xFF, 0xFF}},
        {"samples without a source", nullptr, 4, 2, 0, true, {0x01, 0x02, 0xFF, 0xFF}},
        {"a wide lost count", s, 4, 0, 0x01020304, true, {0x02, 0x04, 0x03, 0x02, 0x01}},
        {"nothing", s, 4, 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe p;
        EXPECT_EQ(p.Append(c.source, c.length, c.samples, c.lost), c.result);
        EXPECT_EQ(p.Records(), c.bytes);
    }
}

TEST(AnalogRecords, FullBuffer)
{
    const BYTE s[] = {1, 2};
    Probe p;
    p.SetFill(4090);
    // The lost record (5 bytes) fits, the samples record of 2 (4 bytes) does not.
    EXPECT_FALSE(p.Append(s, 2, 2, 9));
    // 4090 + 5 = 4095, and the samples record would have ended at 4099, past 4096. A false result
    // therefore does not mean that nothing was stored.
    EXPECT_EQ(p.GetFill(), 4095u);
    EXPECT_EQ(p.GetBuffer()[4090], 0x02);
    EXPECT_FALSE(p.Append(s, 2, 0, 1));
    EXPECT_EQ(p.GetFill(), 4095u);
    // A record that ends exactly at the end of the buffer fits.
    p.SetFill(4092);
    EXPECT_TRUE(p.Append(s, 2, 2, 0));
    EXPECT_EQ(p.GetFill(), 4096u);
    // Even one sample needs three bytes: type, count and the sample itself.
    EXPECT_FALSE(p.Append(s, 2, 1, 0));
    // A fill beyond the buffer is clamped to its size.
    p.SetFill(70000);
    EXPECT_EQ(p.GetFill(), SCPTPIP_CmdRdAnalog::kBufferSize);
}

TEST(AnalogRecords, ReadingRecordsBack)
{
    const BYTE s[] = {0xA, 0xB, 0xC};
    Probe p;
    ASSERT_TRUE(p.Append(s, 3, 3, 7));
    SCPTPIP_CmdRdAnalog::Cursor cur;
    ASSERT_TRUE(p.ReadNextRecord(cur));
    // For a lost record, value is the lost count and pointer stays null, which is how a reader
    // tells the two kinds apart.
    EXPECT_EQ(cur.value, 7u);
    EXPECT_EQ(cur.pointer, nullptr);
    EXPECT_EQ(cur.position, 5u);
    ASSERT_TRUE(p.ReadNextRecord(cur));
    EXPECT_EQ(cur.value, 3u);
    ASSERT_NE(cur.pointer, nullptr);
    // For a samples record, value is the number of bytes that can be read at pointer.
    EXPECT_EQ(Bytes(cur.pointer, cur.pointer + 3), (Bytes{0xA, 0xB, 0xC}));
    EXPECT_EQ(cur.position, 10u);
    EXPECT_FALSE(p.ReadNextRecord(cur));

    // Records cut by the fill, and an unknown type, end the reading.
    struct Cut {
        const char* what;
        DWORD fill;
        DWORD start;
    };
    // The buffer still holds a lost record at 0..4 and a samples record at 5..9. Fill 6 leaves
    // only the type byte at 5, fill 9 cuts off the last sample, and start 2 lands on a zero byte
    // inside the lost count, which is no record type.
    const Cut cuts[] = {
        {"lost record cut", 3, 0},
        {"samples record without its count", 6, 5},
        {"samples record cut", 9, 5},
        {"unknown type", 10, 2},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        p.SetFill(c.fill);
        SCPTPIP_CmdRdAnalog::Cursor k;
        k.position = c.start;
        EXPECT_FALSE(p.ReadNextRecord(k));
        // A failed read must leave the cursor where it was.
        EXPECT_EQ(k.position, c.start);
    }
}

TEST(AnalogRecords, LockLivesWhileQueued)
{
    bustest::App();
    bustest::SubWnd sub;
    bustest::Subscriptions subs;
    Probe p;
    subs.Add(p.GetSubscribers(), sub.GetSafeHwnd(), bustest::kCommandMessage);
    EXPECT_TRUE(p.TestFlags(LCPTPIPCommand::FlagStreaming));
    EXPECT_FALSE(p.HasLock());
    const BYTE s[] = {1};
    // Put three bytes in before queueing, so that the zero fill below proves the buffer was
    // emptied.
    p.Append(s, 1, 1, 0);
    p.OnQueued();
    EXPECT_EQ(p.GetQueueCount(), 1);
    EXPECT_TRUE(p.HasLock());
    EXPECT_EQ(p.GetFill(), 0u);  // the first queueing empties the buffer
    // A start that failed after its queued notice: the next one first closes it with code 6.
    p.Append(s, 1, 1, 0);
    p.OnQueued();
    // The count stays at 1 because the earlier queueing was closed before the new one was counted.
    EXPECT_EQ(p.GetQueueCount(), 1);
    EXPECT_TRUE(p.HasLock());
    EXPECT_EQ(p.GetFill(), 0u);
    p.OnDequeued();
    EXPECT_EQ(p.GetQueueCount(), 0);
    EXPECT_FALSE(p.HasLock());
    // Without a lock neither the parser nor the subscribers run.
    p.SetFlags(LCPTPIPCommand::FlagNewData);
    EXPECT_FALSE(p.OnReply());
    // Codes 5 and 6 come in pairs, one pair for each OnQueued, and no code 0 appears for the reply
    // handled without a lock.
    EXPECT_EQ(sub.Codes(), (std::vector<WPARAM>{5, 6, 5, 6}));
}

TEST(AnalogRecords, QX21AnalogReplies)
{
    // Reply bytes 3..12 carry r3..r12 = 0x30..0x39.
    auto reply = [](BYTE code, BYTE n, BYTE status) {
        // Byte 2 is the reply code, byte 13 the status and byte 14 the sample count.
        Bytes r(16, 0);
        r[2] = code;
        for (BYTE i = 0; i < 10; ++i)
            r[3 + i] = static_cast<BYTE>(0x30 + i);
        r[13] = status;
        r[14] = n;
        return r;
    };
    struct Case {
        const char* what;
        Bytes reply;
        bool result;
        Bytes records;
        BYTE status;
    };
    // Samples are stored from the highest reply byte down to byte 3. A reply has room for ten, so
    // a count of 12 gives a lost record of 12 - 10 = 2 and ten samples. The status is taken even
    // when there are no samples, but a reply with another code changes neither the records nor the
    // status.
    const Case cases[] = {
        {"3 samples, last is byte 3", reply(0x35, 3, 0x44), true, {0x01, 0x03, 0x32, 0x31, 0x30}, 0x44},
        {"12 samples: 2 lost", reply(0x35, 12, 0x01), true,
         {0x02, 0x02, 0x00, 0x00, 0x00, 0x01, 0x0A, 0x39, 0x38, 0x37, 0x36, 0x35, 0x34, 0x33, 0x32, 0x31, 0x30}, 0x01},
        {"no samples", reply(0x35, 0, 0x07), false, {}, 0x07},
        {"another code", reply(0x36, 3, 0x09), false, {}, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCPTPIP_Tesmorin_M_QX21_CmdRdAnalog a;
        LCPTPIPPacket& r = a.GetFrame(0)->GetReplyPacket();
        // The copy below writes 16 bytes into the packet, so its length must be known first.
        ASSERT_EQ(r.GetLength(), 16u);
        std::copy(c.reply.begin(), c.reply.end(), r.GetBytes());
        EXPECT_EQ(a.ParseAnalogReply(), c.result);
        EXPECT_EQ(Bytes(a.GetBuffer(), a.GetBuffer() + a.GetFill()), c.records);
        EXPECT_EQ(a.m_btStatus, c.status);
    }
    // The channel goes into the request for channels 0 and 1 only.
    SCPTPIP_Tesmorin_M_QX21_CmdRdAnalog a;
    const LCPTPIPPacket& rq = a.GetFrame(0)->GetRequestPacket();
    EXPECT_EQ(Bytes(rq.GetBytes() + 2, rq.GetBytes() + 7), (Bytes{0x25, 0, 0, 0, 0}));
    a.SetChanel(1);
    EXPECT_EQ(Bytes(rq.GetBytes() + 2, rq.GetBytes() + 7), (Bytes{0x25, 1, 0, 0, 0}));
    // Channel 2 is remembered in m_nChanel, but the request keeps the 1 from the call before.
    a.SetChanel(2);
    EXPECT_EQ(a.m_nChanel, 2);
    EXPECT_EQ(rq.GetValue(), 1u);
}
