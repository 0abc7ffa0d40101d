// The decoding of state-poll replies, one table per kind of frame: what each reply byte of each
// device type gives, the edge memory of the attention and automatic-tuning events, and replies
// that are cut or of another code.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPPacket.h"
#include "workstation/WSPollDecoder.h"

namespace {

using Bytes = std::map<DWORD, BYTE>;
using Sets = std::map<std::pair<DWORD, DWORD>, DWORD>;  // (kind, index) -> state, last write wins
// The defaulted comparison lets a test compare the whole event list at once, so order, number and
// every field must agree.
struct Event {
    DWORD input;
    std::string word;
    bool highlight;
    bool operator==(const Event&) const = default;
};

// Keeps what the decoder reports. The map holds only the last state of a channel, so a repeated
// report shows in the count alone; tests that must prove silence therefore check the count and not
// the map.
class Recorder : public WSPollSink {
public:
    void SetState(DWORD kind, DWORD index, DWORD state) override
    {
        sets[{kind, index}] = state;
        ++count;
    }
    void InputEvent(DWORD input, const char* word, bool highlight) override
    {
        // A null word is stored as an empty string, since building a std::string from null is
        // undefined. A highlight without a word thus compares as {1, "", true}.
        events.push_back({input, word ? word : "", highlight});
    }
    Sets sets;
    int count = 0;
    std::vector<Event> events;
};

// Builds a device with one device channel and the given number of input channels. The serial
// matters as well as the type: rows with the same type but serials 0xA1B3.... and 0xA1B4....
// expect different results.
std::unique_ptr<LCPTPIPDevice> MakeDevice(const std::string& type, DWORD serial, DWORD inputs)
{
    auto d = std::make_unique<LCPTPIPDevice>(nullptr, 1, 1, serial, 38400, type);
    d->GetChanels(LCPTPIPDevice::KindDevice).AddElem(new LCPTPIPDeviceChanel());
    for (DWORD i = 0; i < inputs; ++i)
        d->GetChanels(LCPTPIPDevice::KindInput).AddElem(new LCPTPIPDeviceChanel());
    return d;
}

// A 16-byte 9C reply to an 8C poll with the given bytes.
struct CrcPoll {
    // The keys are offsets in the whole reply, not in its data, and are written after the code: a
    // key of 2 would replace rCode. Rows with few or no bytes rely on the rest of a new packet
    // being zero.
    explicit CrcPoll(const std::map<DWORD, BYTE>& bytes, BYTE qCode = 0x8C, BYTE rCode = 0x9C, DWORD length = 16)
        : q(8), r(length)
    {
        q[2] = qCode;
        r[2] = rCode;
        for (auto [at, b] : bytes)
            r[at] = b;
    }
    LCPTPIPPacket q;
    LCPTPIPPacket r;
};

constexpr DWORD D = LCPTPIPDevice::KindDevice;
constexpr DWORD I = LCPTPIPDevice::KindInput;

// The expected map is compared whole, so a row must also name the channels that are merely normal;
// a state too many fails like a missing one.
struct Row {
    const char* name;
    const char* type;
    DWORD serial;
    DWORD inputs;
    std::map<DWORD, BYTE> reply;
    Sets expected;
};

// In the first QX42 row each input has its own byte from r[3] on: 0x11, 0x22, 0x31 and 0 give
// states 4, 5, 3 and 2. The sub-model counts too: bit 0x04 of r[11] gives device state 5 on the
// QX31 with serial 0xA1B30001, but leaves it at 1 with 0xA1B40001.
const std::vector<Row> kCrcRows = {
    {"zebin alarm and fault", "Зебин-МИ", 1, 1, {{3, 0x04}, {8, 0x02}}, {{{I, 0}, 3}, {{D, 0}, 2}}},
    {"zebin quiet", "Зебин-МИ", 1, 1, {{3, 0x08}, {8, 0x04}}, {{{I, 0}, 2}, {{D, 0}, 1}}},
    {"tolvek alarm, device 4 before 2", "Толвек-40", 1, 1, {{3, 0x0D}}, {{{I, 0}, 3}, {{D, 0}, 4}}},
    {"kadmor fault", "Кадмор-600", 1, 1, {{3, 0x04}}, {{{I, 0}, 2}, {{D, 0}, 2}}},
    {"sirvel normal", "Сирвел-200", 1, 1, {}, {{{I, 0}, 2}, {{D, 0}, 1}}},
    {"qx61 codes", "Тесморин-М QX61", 1, 4, {{3, 0}, {4, 1}, {5, 2}, {6, 0xFF}},
     {{{I, 0}, 2}, {{I, 1}, 3}, {{I, 2}, 4}, {{I, 3}, 5}, {{D, 0}, 1}}},
    {"qx42 short, open, alarm, normal", "Тесморин-М QX42", 0xA1000000, 4, {{3, 0x11}, {4, 0x22}, {5, 0x31}, {6, 0}, {11, 0x10}},
     {{{I, 0}, 4}, {{I, 1}, 5}, {{I, 2}, 3}, {{I, 3}, 2}, {{D, 0}, 1}}},
    {"qx42 fault", "Тесморин-М QX42", 0xA1000000, 1, {{11, 0x01}}, {{{I, 0}, 2}, {{D, 0}, 2}}},
    {"ombrex short beats alarm", "Омбрекс 24-40", 1, 1, {{3, 0x01}, {8, 0x01}}, {{{I, 0}, 4}, {{D, 0}, 1}}},
    {"ombrex HF fault by r5", "Омбрекс 5.8-40", 1, 1, {{3, 0x05}, {5, 0x02}}, {{{I, 0}, 3}, {{D, 0}, 4}}},
    {"qx41", "Тесморин-М QX41", 1, 1, {{8, 0x21}}, {{{D, 0}, 2}, {{I, 0}, 3}}},
    {"row 8 short and open", "Тесморин-М QX21", 0x0001A001, 2, {{3, 0x07}, {7, 0xD1}}, {{{I, 0}, 4}, {{I, 1}, 5}, {{D, 0}, 1}}},
    {"row 8 codes 6 and other", "Тесморин-М QX22", 1, 2, {{3, 0x06}, {4, 0x02}, {8, 0x01}}, {{{I, 0}, 8}, {{I, 1}, 3}, {{D, 0}, 2}}},
    {"row 8 for an unknown type", "Неизвестный", 1, 2, {}, {{{I, 0}, 2}, {{I, 1}, 2}, {{D, 0}, 1}}},
    {"row 8 A1B4 extra input", "Тесморин-М QX21", 0xA1B40001, 3, {{8, 0x20}}, {{{I, 0}, 2}, {{I, 1}, 2}, {{I, 2}, 3}, {{D, 0}, 1}}},
    {"qx31 codes", "Тесморин-М QX31", 1, 3, {{3, 0x02}, {5, 0x05}, {11, 0x40 | 0x01}}, {{{I, 0}, 6}, {{I, 1}, 7}, {{I, 2}, 3}, {{D, 0}, 2}}},
    {"qx31 n beats code", "Тесморин-М QX31", 1, 2, {{3, 0x01}, {4, 0x01}, {5, 0x06}, {6, 0x0D}}, {{{I, 0}, 4}, {{I, 1}, 5}, {{D, 0}, 1}}},
    {"qx31 A1B3 device 5", "Тесморин-М QX31", 0xA1B30001, 2, {{3, 0x03}, {5, 0x04}, {11, 0x07}}, {{{I, 0}, 3}, {{I, 1}, 3}, {{D, 0}, 5}}},
    {"qx31 other sub-model no 5", "Тесморин-М QX31", 0xA1B40001, 2, {{11, 0x04}}, {{{I, 0}, 2}, {{I, 1}, 2}, {{D, 0}, 1}}},
    {"qx32 four inputs and the extra", "Тесморин-М QX32", 0xA1B50001, 5, {{3, 0}, {5, 1}, {7, 6}, {9, 0x85}, {11, 0x42}},
     {{{I, 0}, 2}, {{I, 1}, 3}, {{I, 2}, 8}, {{I, 3}, 7}, {{I, 4}, 3}, {{D, 0}, 2}}},
};

class CrcDecoding : public ::testing::TestWithParam<Row> {};

TEST_P(CrcDecoding, GivesTheStatesOfTheRow)
{
    // Every row gets a new device and a single reply, so no edge memory of an earlier row can
    // affect its states.
    const Row& row = GetParam();
    auto d = MakeDevice(row.type, row.serial, row.inputs);
    CrcPoll poll(row.reply);
    Recorder rec;
    WSPollDecoder::DecodeCrcFrame(*d, poll.q, poll.r, rec);
    EXPECT_EQ(rec.sets, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Types, CrcDecoding, ::testing::ValuesIn(kCrcRows), [](const auto& info) {
    // Test names may hold only letters, digits and underscores, so "qx42 fault" becomes
    // "qx42_fault". Two rows that differ only in punctuation would get the same name and clash.
    // The cast is needed because isalnum is undefined for negative char values.
    std::string n;
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

TEST(PollDecoding, OtherFramesAndCutRepliesChangeNothing)
{
    auto zebin = MakeDevice("Зебин-МИ", 1, 1);
    Recorder rec;
    // A 9D reply, another request code and a reply too short for the row's bytes.
    const std::tuple<BYTE, BYTE, DWORD> others[] = {{0x8C, 0x9D, 16}, {0x82, 0x9C, 16}, {0x8C, 0x9C, 8}};
    for (auto [qCode, rCode, length] : others) {
        CrcPoll poll(Bytes{{3, 1}}, qCode, rCode, length);
        WSPollDecoder::DecodeCrcFrame(*zebin, poll.q, poll.r, rec);
    }
    // One recorder serves all three replies, so a single report from any of them would show here.
    EXPECT_EQ(rec.count, 0);

    // The link step E5: F5 from address 0 is a tamper of the device; from address 1 nothing.
    CrcPoll e5(Bytes{{0, 0}}, 0xE5, 0xF5, 8);
    WSPollDecoder::DecodeCrcFrame(*zebin, e5.q, e5.r, rec);
    EXPECT_EQ(rec.sets, (Sets{{{D, 0}, 6}}));
    // Without this the tamper state of the first reply would still be in the map and hide what the
    // second one gives.
    rec.sets.clear();
    CrcPoll e5b(Bytes{{0, 1}}, 0xE5, 0xF5, 8);
    WSPollDecoder::DecodeCrcFrame(*zebin, e5b.q, e5b.r, rec);
    EXPECT_TRUE(rec.sets.empty());

    // A QX61 with 20 inputs decodes the 12 whose bytes lie before the checksum.
    auto qx61 = MakeDevice("Тесморин-М QX61", 1, 20);
    std::map<DWORD, BYTE> bytes;
    // Input k is read from r[3 + k]. The loop fills r[3] to r[15]: input 11 takes r[14], the last
    // usable byte, while r[15] would belong to input 12 and is already the checksum's place.
    for (DWORD k = 0; k < 13; ++k)
        bytes[3 + k] = 1;
    CrcPoll poll(bytes);
    Recorder r61;
    WSPollDecoder::DecodeCrcFrame(*qx61, poll.q, poll.r, r61);
    EXPECT_EQ(r61.count, 13);  // 12 inputs and the device
    EXPECT_EQ(r61.sets.count({I, 11}), 1u);
    EXPECT_EQ(r61.sets.count({I, 12}), 0u);

    // Channels the device does not have are not given.
    auto bare = MakeDevice("Тесморин-М QX21", 1, 0);
    Recorder rb;
    CrcPoll any(Bytes{});
    WSPollDecoder::DecodeCrcFrame(*bare, any.q, any.r, rb);
    EXPECT_EQ(rb.sets, (Sets{{{D, 0}, 1}}));
}

TEST(PollDecoding, AutomaticTuningIsOneEventPerEpisodeAndActivityHighlights)
{
    auto d = MakeDevice("Тесморин-М QX31", 1, 3);
    Recorder rec;
    CrcPoll tuning(Bytes{{3, 0x07}});
    // The same reply ten times over stands for one long episode and may give only one event. The
    // quiet reply further down ends it, so the next tuning reply is the second event.
    for (int i = 0; i < 10; ++i)
        WSPollDecoder::DecodeCrcFrame(*d, tuning.q, tuning.r, rec);
    EXPECT_EQ(rec.events, (std::vector<Event>{{0, "автонастройка", false}}));
    EXPECT_EQ(rec.sets.count({I, 0}), 0u);  // code 7 leaves the state
    CrcPoll quiet(Bytes{});
    WSPollDecoder::DecodeCrcFrame(*d, quiet.q, quiet.r, rec);
    WSPollDecoder::DecodeCrcFrame(*d, tuning.q, tuning.r, rec);
    EXPECT_EQ(rec.events.size(), 2u);

    // Activity rising in input 1's nibble highlights once; the same or a lower nibble does not.
    rec.events.clear();
    // The high nibble of r[6] is 3, a rise from 0, and highlights. The repeated 3 and the later 1
    // are no rise.
    CrcPoll active(Bytes{{6, 0x30}});
    WSPollDecoder::DecodeCrcFrame(*d, active.q, active.r, rec);
    WSPollDecoder::DecodeCrcFrame(*d, active.q, active.r, rec);
    CrcPoll lower(Bytes{{6, 0x10}});
    WSPollDecoder::DecodeCrcFrame(*d, lower.q, lower.r, rec);
    EXPECT_EQ(rec.events, (std::vector<Event>{{1, "", true}}));
    // The device remembers each input's last nibble, input 1's in bits 4 to 7. It has followed the
    // activity down to 1 and does not keep the peak of 3.
    EXPECT_EQ((d->m_dwDecodeState >> 4) & 0x0F, 1u);
}

TEST(PollDecoding, QX32UnitBitsAndTheDialogsTypeByteAgree)
{
    auto d = MakeDevice("Тесморин-М QX32", 1, 5);
    Recorder rec;
    CrcPoll units(Bytes{{3, 0x80}, {9, 0x80}});
    WSPollDecoder::DecodeCrcFrame(*d, units.q, units.r, rec);
    // Bit 0x80 of r[3] belongs to input 0 and that of r[9] to input 3, which gives binary 1001, or
    // 0x9. The shift has no mask, so nothing may be stored above these bits.
    EXPECT_EQ(d->m_dwDecodeState >> WSPollDecoder::kUnitBit, 0x9u);
    EXPECT_EQ(d->m_btChanelTypes, 0x9);
    CrcPoll none(Bytes{{9, 0x80}});
    WSPollDecoder::DecodeCrcFrame(*d, none.q, none.r, rec);
    // The bit of input 0 is gone again: the unit bits follow the latest reply and do not pile up.
    EXPECT_EQ(d->m_dwDecodeState >> WSPollDecoder::kUnitBit, 0x8u);
    EXPECT_EQ(d->m_btChanelTypes, 0x8);
}

TEST(PollDecoding, AttentionIsOneEventPerRisingEdge)
{
    auto d = MakeDevice("Тесморин-М QX21", 0xA1B40001, 3);
    Recorder rec;
    CrcPoll attention(Bytes{{3, 0x20}, {4, 0x20}});
    for (int i = 0; i < 5; ++i)
        WSPollDecoder::DecodeCrcFrame(*d, attention.q, attention.r, rec);
    // Inputs 0 and 1 (not the last one), once each.
    EXPECT_EQ(rec.events, (std::vector<Event>{{0, "Внимание", true}, {1, "Внимание", true}}));
    CrcPoll quiet(Bytes{});
    // The quiet reply clears the edge memory, so the same attention bytes count as a new rise on
    // both inputs: 2 + 2 = 4 events.
    WSPollDecoder::DecodeCrcFrame(*d, quiet.q, quiet.r, rec);
    WSPollDecoder::DecodeCrcFrame(*d, attention.q, attention.r, rec);
    EXPECT_EQ(rec.events.size(), 4u);
    // Another sub-model has no attention events.
    auto plain = MakeDevice("Тесморин-М QX21", 0xA1B30001, 3);
    Recorder rp;
    WSPollDecoder::DecodeCrcFrame(*plain, attention.q, attention.r, rp);
    EXPECT_TRUE(rp.events.empty());
}

TEST(PollDecoding, BytePairsCompareWhatWasSentWithWhatCameBack)
{
    auto d = MakeDevice("Тесморин-М QX51", 1, 6);
    LCPTPIPPacket q(8), r(8);
    q[2] = 0x8C;
    r[2] = 0x9D;
    // Sent: pairs 1,1,0,0,0,0 ; received: 0,1,2,3,0,1.
    const DWORD sent = 0x1 | 0x1 << 2;
    // Each input has two bits, input k at bit 2k. The received pairs make 0x4E4, so r[3] is 0xE4
    // and r[4] is 0x04; the sent ones make 0x05.
    const DWORD got = 0x0 | 0x1 << 2 | 0x2 << 4 | 0x3 << 6 | 0x1 << 10;
    for (int i = 0; i < 4; ++i) {
        q[3 + i] = static_cast<BYTE>(sent >> (8 * i));
        r[3 + i] = static_cast<BYTE>(got >> (8 * i));
    }
    Recorder rec;
    WSPollDecoder::DecodePairFrame(*d, q, r, rec);
    // Sent 1 gives state 2 when 0 comes back and 3 when 1 does; sent 0 gives 4 for a 2 and 5 for a
    // 3. Inputs 4 (0 and 0) and 5 (0 and 1) are left out because they get no state. The device's 2
    // goes with reply code 9D, as the 9C reply below gives 1.
    EXPECT_EQ(rec.sets, (Sets{{{D, 0}, 2}, {{I, 0}, 2}, {{I, 1}, 3}, {{I, 2}, 4}, {{I, 3}, 5}}));

    // 9C: the device is normal; all pairs 0 sent and received change no input; another code nothing.
    LCPTPIPPacket q2(8), r2(8);
    q2[2] = 0x8C;
    r2[2] = 0x9C;
    Recorder r9c;
    WSPollDecoder::DecodePairFrame(*d, q2, r2, r9c);
    EXPECT_EQ(r9c.sets, (Sets{{{D, 0}, 1}}));
    r2[2] = 0x92;
    Recorder other;
    WSPollDecoder::DecodePairFrame(*d, q2, r2, other);
    EXPECT_EQ(other.count, 0);

    // 0x55555555 sent, 0 back: every input normal.
    auto wide = MakeDevice("Тесморин-М QX23", 1, 16);
    LCPTPIPPacket q3(8), r3(8);
    q3[2] = 0x8C;
    r3[2] = 0x9D;
    // 0x55 is 01 01 01 01, four pairs of 1, so the four bytes cover all 16 inputs.
    for (int i = 3; i < 7; ++i)
        q3[i] = 0x55;
    Recorder rw;
    WSPollDecoder::DecodePairFrame(*wide, q3, r3, rw);
    // 16 inputs and the device, each reported once. The count is needed because the two lookups
    // below check only the device and the last input.
    EXPECT_EQ(rw.count, 17);
    EXPECT_EQ(rw.sets[std::make_pair(D, 0u)], 2u);
    EXPECT_EQ(rw.sets[std::make_pair(I, 15u)], 2u);
}

}  // namespace
