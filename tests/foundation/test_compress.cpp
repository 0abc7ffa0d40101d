/*
 * Checks a compressor that gives each byte value a prefix code and stores the code lengths in
 * front of the data. A stream holds a 16-byte identity, an 8-byte output length, the table length
 * at byte 27, the table from byte 28 and then whole 32-bit data words. Some tests compare exact
 * bits, others send data through both directions, and others call the code length builder
 * directly. The rest damage streams and expect either a rejection or output of the recorded
 * length.
 */
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCCompressorSHC.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCMem.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes ToBytes(const LCMem& m)
{
    const BYTE* p = m.GetBuffer();
    return p ? Bytes(p, p + m.GetSize()) : Bytes();
}

Bytes Compress(const Bytes& in)
{
    LCCompressorSHC c;
    LCMemBlock out(FALSE, TRUE);
    EXPECT_TRUE(c.Compress(out, in.data(), static_cast<DWORD>(in.size())));
    return ToBytes(out);
}

Bytes Decompress(const Bytes& packed)
{
    LCCompressorSHC c;
    LCMemBlock out(FALSE, TRUE);
    EXPECT_TRUE(c.Decompress(out, packed.data(), static_cast<DWORD>(packed.size())));
    return ToBytes(out);
}

// Decompression result: true when decoded, false when rejected with LCUserException.
bool TryDecompress(const Bytes& packed, Bytes& out, std::string* text = nullptr)
{
    LCCompressorSHC c;
    LCMemBlock block(FALSE, TRUE);
    try {
        c.Decompress(block, packed.data(), static_cast<DWORD>(packed.size()));
    } catch (LCUserException* e) {
        // The text is copied before Delete releases the exception that holds it.
        if (text)
            *text = e->m_strText;
        e->Delete();
        return false;
    }
    out = ToBytes(block);
    return true;
}

Bytes Str(const char* s) { return Bytes(s, s + std::strlen(s)); }

DWORD Le32(const Bytes& b, size_t at)
{
    // The cast keeps a top byte of 0x80 or more from being shifted into the sign bit of an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
}

const Bytes kShcId = {0xAD, 0x1C, 0xDA, 0xB1, 0xC4, 0x36, 0x38, 0x4F,
                      0xBA, 0x8B, 0xA4, 0x5B, 0x67, 0x5A, 0xB4, 0x55};

}  // namespace

TEST(LCCompressorSHC, AbracadabraStreamIsExact)
{
    // The table gives 'a' length 1 and b, c, d, r length 3. The last four bytes are the word
    // 0x439A8700: after its leading zero bit come 1 000 011 1 001 1 010 1 000 011 1, with a = 1, b
    // = 000, c = 001, d = 010 and r = 011. That is 23 code bits, and the remainder is zero.
    const Bytes expected = {0xAD, 0x1C, 0xDA, 0xB1, 0xC4, 0x36, 0x38, 0x4F, 0xBA, 0x8B, 0xA4, 0x5B, 0x67, 0x5A,
                            0xB4, 0x55, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08,
                            0x25, 0x8C, 0x04, 0x38, 0x8D, 0x5C, 0x03, 0xB7, 0x00, 0x87, 0x9A, 0x43};
    const Bytes packed = Compress(Str("abracadabra"));
    EXPECT_EQ(packed, expected);
    EXPECT_EQ(Decompress(packed), Str("abracadabra"));
}

TEST(LCCompressorSHC, SingleSymbolStream)
{
    // One symbol of length 1 and code 0: head W = 2, V = 8, E = 2; the data are one zero word.
    const Bytes packed = Compress(Str("aaaaa"));
    ASSERT_EQ(packed.size(), 40u);
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 16), kShcId);
    EXPECT_EQ(Le32(packed, 16), 5u);
    // The table takes 16 head bits, an escape with run 97 (2 + 8 bits), the length of 'a' (2 bits)
    // and an escape with run 158 (2 + 8 bits): 38 bits, rounded up to two words.
    EXPECT_EQ(packed[27], 8u);
    EXPECT_EQ(Le32(packed, 28) >> 16, 0x2802u);
    EXPECT_EQ(Le32(packed, 36), 0u);
    EXPECT_EQ(Decompress(packed), Str("aaaaa"));
    // 31 code bits fill the first word; the final word is still written, as 0.
    const Bytes full = Compress(Bytes(31, 'a'));
    ASSERT_EQ(full.size(), 44u);
    EXPECT_EQ(Le32(full, 40), 0u);
    EXPECT_EQ(Decompress(full), Bytes(31, 'a'));
}

TEST(LCCompressorSHC, AllByteValuesUseNoEscapes)
{
    Bytes in;
    for (int rep = 0; rep < 3; ++rep)
        for (int v = 0; v < 256; ++v)
            in.push_back(static_cast<BYTE>(v));
    const Bytes packed = Compress(in);
    const DWORD head = Le32(packed, 28) >> 16;
    // The low byte of the head is the escape field value, the next four bits the width of a run
    // count, and the top four bits the field width W. Without absent values the first two are not
    // needed and stay 0.
    EXPECT_EQ(head & 0xFF, 0u);         // E = 0
    EXPECT_EQ((head >> 8) & 0xF, 0u);   // V = 0
    EXPECT_EQ(head >> 12, 4u);          // every length is 8: W = 4
    EXPECT_EQ(packed[27], 132u);        // 16 + 256 * 4 bits in 33 words
    EXPECT_EQ(Decompress(packed), in);
}

TEST(LCCompressorSHC, RunsOfAbsentValuesEscapeOnlyWhenShorter)
{
    // Lengths 3 for four values and 1 for one: W = 3, V = 8. A run of 2 absent values is written as
    // two zero fields, a run of 5 as an escape.
    Bytes in = Str("aaaaaaaa");
    for (BYTE v : {'c', 'f', 'l'})  // 'd','e' absent (2), 'g'..'k' absent (5)
        in.push_back(v);
    in.push_back('z');
    // An escape costs W + V = 11 bits and a zero field costs 3. Two absent values therefore take 6
    // bits as zeros, while five would take 15 and are cheaper as an escape.
    const Bytes packed = Compress(in);
    EXPECT_EQ(Le32(packed, 28) >> 16, 0x3804u);
    EXPECT_EQ(Decompress(packed), in);
    // Fields from value 'a' on: a=1, b absent (1 zero), c=3, d,e zeros, f=3, escape 4 + run 5, l=3.
    std::string bits;
    // Lays out the table as a text of 0 and 1, with the highest bit of each word first, the order
    // in which the fields are packed.
    for (size_t w = 0; w < packed[27] / 4u; ++w)
        for (int b = 31; b >= 0; --b)
            bits += ((Le32(packed, 28 + 4 * w) >> b) & 1) ? '1' : '0';
    // Skips the 16 head bits, the 3-bit escape and the 8-bit run that covers the 97 values before
    // 'a'.
    const std::string afterHeadAndFirstRun = bits.substr(16 + 3 + 8);
    EXPECT_EQ(afterHeadAndFirstRun.substr(0, 3 * 6 + 3 + 8 + 3),
              "001" "000" "011" "000" "000" "011" "100" "00000101" "011");
}

TEST(LCCompressorSHC, EmptyInput)
{
    const Bytes packed = Compress({});
    EXPECT_EQ(Le32(packed, 16), 0u);
    EXPECT_EQ(Decompress(packed), Bytes());
}

TEST(LCCompressorSHC, CodeLengthsStayWithin31Bits)
{
    // Fibonacci counts give a natural depth of 44; random geometric counts force the limit too.
    std::vector<std::vector<DWORD>> cases;
    // The 45 values spread five apart, up to index 220, so gaps of unused values are covered too.
    std::vector<DWORD> fib(256, 0);
    DWORD a = 1, b = 1;
    for (int i = 0; i < 45; ++i) {
        fib[i * 5] = a;
        const DWORD t = a + b;
        a = b;
        b = t;
    }
    cases.push_back(fib);
    std::mt19937 rng(5);
    for (int k = 0; k < 300; ++k) {
        std::vector<DWORD> c(256, 0);
        const double ratio = 1.3 + (rng() % 700) / 1000.0;
        double x = 1;
        uint64_t sum = 0;
        for (int i = 0; i < 256 && x < 3.0e8; ++i) {
            // Several draws can hit the same value, and their counts then add up.
            c[rng() % 256] += static_cast<DWORD>(x) + rng() % 2;
            x *= ratio;
        }
        for (DWORD v : c)
            sum += v;
        // The total must fit in 32 bits, like the input length of a real stream, so larger count
        // sets are dropped.
        if (sum < 0xFFFFFFFFu)
            cases.push_back(c);
    }
    int limited = 0;
    for (const auto& c : cases) {
        BYTE len[256];
        LCCompressorSHC::BuildCodeLengths(c.data(), len);
        uint64_t kraft = 0;
        int maxLen = 0;
        for (int v = 0; v < 256; ++v) {
            // A value has a code length exactly when it occurs.
            ASSERT_EQ(c[v] != 0, len[v] != 0) << v;
            if (len[v]) {
                ASSERT_LE(len[v], 31);
                // Adds 2^(31 - length) for each code. Lengths 1, 3, 3, 3, 3 give 2^30 + 4 * 2^28 =
                // 2^31, a code with neither a gap nor an overlap.
                kraft += uint64_t{1} << (31 - len[v]);
                maxLen = std::max<int>(maxLen, len[v]);
            }
        }
        EXPECT_EQ(kraft, uint64_t{1} << 31);  // a complete prefix code
        limited += maxLen == 31;
    }
    // Makes sure that enough of the random cases really reach 31 bits; otherwise the limit would
    // go untested.
    EXPECT_GT(limited, 10);
}

TEST(LCCompressorSHC, LimitedLengthsRoundTrip)
{
    // Counts 1, 1, 2, 3, 5, ... for 33 values (about 9 MB): unlimited codes would be 32 bits long.
    Bytes in;
    DWORD a = 1, b = 1;
    for (int i = 0; i < 33; ++i) {
        // 7 * i + 3 stays at or below 227, so the 33 byte values are distinct.
        in.insert(in.end(), a, static_cast<BYTE>(7 * i + 3));
        const DWORD t = a + b;
        a = b;
        b = t;
    }
    std::mt19937 rng(9);
    // Shuffling leaves the counts, and with them the code lengths, unchanged, but mixes short and
    // long codes across word borders.
    std::shuffle(in.begin(), in.end(), rng);
    const Bytes packed = Compress(in);
    const DWORD head = Le32(packed, 28) >> 16;
    EXPECT_EQ(head >> 12, 6u);  // M = 31: 5 bits, one more for the escape 32
    EXPECT_EQ(head & 0xFF, 32u);
    EXPECT_EQ(Decompress(packed), in);
}

TEST(LCCompressorSHC, RandomInputsRoundTrip)
{
    std::mt19937 rng(1);
    for (int k = 0; k < 200; ++k) {
        // Lengths from 0 to 4999 and alphabets from 1 to 256 values include empty inputs and
        // single-symbol ones.
        Bytes in(rng() % 5000);
        const int alphabet = 1 + rng() % 256;
        for (auto& v : in)
            v = static_cast<BYTE>(rng() % alphabet);
        ASSERT_EQ(Decompress(Compress(in)), in) << k;
    }
}

TEST(LCCompressorSHC, ForeignIdentityAndHighLengthThrowWithEmptyText)
{
    Bytes packed = Compress(Str("abracadabra"));
    Bytes out;
    // Starts as "x", so the empty text expected below must come from the exception.
    std::string text = "x";
    Bytes other = packed;
    other[3] ^= 0x01;
    EXPECT_FALSE(TryDecompress(other, out, &text));
    EXPECT_EQ(text, "");
    Bytes high = packed;
    // Byte 21 lies in the upper half of the 8-byte output length, so the recorded length no longer
    // fits in 32 bits.
    high[21] = 1;
    EXPECT_FALSE(TryDecompress(high, out, &text));
    EXPECT_EQ(text, "");
    // Only the identity is present and the header ends before the length.
    EXPECT_FALSE(TryDecompress(Bytes(kShcId), out, &text));
}

TEST(LCCompressorSHC, DamagedTablesAreRejected)
{
    const Bytes good = Compress(Str("abracadabra"));
    // Overwrites four bytes with the lowest byte first, as the stream stores its words. At 28 this
    // is the first table word, which is 0x38048C25 in the intact stream.
    auto withWord = [&](size_t at, DWORD w) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<BYTE>(w >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        Bytes stream;
    };
    // Each case breaks one rule of the header or the table and, unlike a foreign identity, must
    // come with a message. In the incomplete code five lengths of 3 use only 5 of 8 possible
    // codes. In the last case byte 19 adds 0x10000000 to the length while a single data word is
    // present.
    const std::vector<Case> cases = {
        {"table length not a multiple of 4", [&] { Bytes b = good; b[27] = 6; return b; }()},
        {"table length zero", [&] { Bytes b = good; b[27] = 0; return b; }()},
        {"table past the end", [&] { Bytes b = good; b[27] = 252; return b; }()},
        {"data not whole words", [&] { Bytes b = good; b.push_back(0); return b; }()},
        {"no data word", Bytes(good.begin(), good.end() - 4)},
        {"width 0", withWord(28, 0x08048C25)},
        // W = 6, every field 63: lengths above 31.
        {"length above 31", [&] { Bytes b = good; b[27] = 196;
             // With W = 6 the table has 16 + 256 * 6 = 1552 bits, or 194 bytes, rounded up to 196.
             // Four more bytes supply a data word, so only the field values are wrong.
             b.resize(28 + 196 + 4, 0xFF); b[30] = 0x00; b[31] = 0x60; return b; }()},
        // E = 4, a run count of 0.
        {"run count 0", withWord(28, 0x38048000)},
        // E = 4, a run of 255 and then a run of 2 that passes value 255.
        {"run past 255", [&] { Bytes b = withWord(28, 0x38049FF0);
             // The first run covers values 0 to 254 and leaves one value, which the second run
             // exceeds.
             b[32] = b[33] = b[34] = 0; b[35] = 0x10; return b; }()},
        // All five lengths 3: an incomplete code.
        {"incomplete code", withWord(28, 0x38048C2D)},
        // Output length far above what the data bits can hold.
        {"length beyond the data", [&] { Bytes b = good; b[19] = 0x10; return b; }()},
    };
    for (const auto& c : cases) {
        Bytes out;
        std::string text;
        EXPECT_FALSE(TryDecompress(c.stream, out, &text)) << c.what;
        EXPECT_FALSE(text.empty()) << c.what;
    }
}

TEST(LCCompressorSHC, StreamNeedingBitsPastItsEndIsRejected)
{
    // Longer recorded length: the codes run out of data bits.
    Bytes packed = Compress(Str("abracadabra"));
    // The 11 symbols are followed by 8 zero bits in the data word. These decode as two more b, and
    // the third lacks a bit, so 20 symbols cannot be reached.
    packed[16] = 20;
    Bytes out;
    EXPECT_FALSE(TryDecompress(packed, out));
    // A lone symbol whose data bit is 1 has no code.
    Bytes single = Compress(Str("aaaaa"));
    // Byte 39 is the top byte of the only data word; 0x40 sets the bit below its highest one,
    // where the first code starts.
    single[39] = 0x40;
    EXPECT_FALSE(TryDecompress(single, out));
}

TEST(LCCompressorSHC, RandomCorruptionIsRejectedOrDecodedToTheRecordedLength)
{
    std::mt19937 rng(2);
    int rejected = 0;
    for (int k = 0; k < 3000; ++k) {
        Bytes in(1 + rng() % 600);
        const int alphabet = 1 + rng() % 256;
        for (auto& v : in)
            v = static_cast<BYTE>(rng() % alphabet);
        Bytes s = Compress(in);
        switch (rng() % 3) {
        case 0:
            // This case and the random overwrite spare the 16 identity bytes, so the damage
            // reaches the later checks instead of failing at the identity.
            for (int i = 1 + rng() % 4; i > 0; --i)
                s[16 + rng() % (s.size() - 16)] ^= static_cast<BYTE>(1u << (rng() % 8));
            break;
        case 1:
            // The new length is below the old one, so at least one byte is cut off.
            s.resize(rng() % s.size());
            break;
        default:
            for (int i = 0; i < 6; ++i)
                s[16 + rng() % (s.size() - 16)] = static_cast<BYTE>(rng());
        }
        Bytes out;
        // Damaged data bits may still decode to other values, so only the length is compared. It
        // is read from the damaged stream, because the length field may itself have been hit.
        if (TryDecompress(s, out))
            EXPECT_EQ(out.size(), Le32(s, 16));
        else
            ++rejected;
    }
    // Guards against a decoder that accepts nearly everything.
    EXPECT_GT(rejected, 1000);
}

TEST(LCCompressor, IdentityAndFactory)
{
    GUID shc = GuidFromBytes(kShcId.data());
    EXPECT_TRUE(LCCompressor::IsKnownGUID(shc));
    EXPECT_FALSE(LCCompressor::IsKnownGUID(GUID_NULL));
    EXPECT_EQ(LCCompressor::CreateByClassID(GUID_NULL), nullptr);
    // The factory hands over ownership, and the smart pointer releases the object.
    std::unique_ptr<LCCompressor> c(LCCompressor::CreateByClassID(shc));
    ASSERT_NE(c, nullptr);
    BYTE id[16];
    GuidToBytes(c->GetClassID(), id);
    EXPECT_EQ(Bytes(id, id + 16), kShcId);
}

TEST(LCCompressor, OutputBlockIsEmptiedFirst)
{
    LCCompressorSHC c;
    LCMem out(FALSE, TRUE);
    // The block starts with 100 bytes; a result of 40 shows that the old contents were dropped and
    // not extended. The 7 bytes below do the same for decompression.
    ASSERT_TRUE(out.SetSize(100));
    ASSERT_TRUE(c.Compress(out, "abracadabra", 11));
    EXPECT_EQ(out.GetSize(), 40u);
    LCMem plain(FALSE, TRUE);
    ASSERT_TRUE(plain.SetSize(7));
    ASSERT_TRUE(c.Decompress(plain, out.GetBuffer(), out.GetSize()));
    EXPECT_EQ(ToBytes(plain), Str("abracadabra"));
}
