/*
 * Tests LCASTR, an array of strings kept in one block: a four-byte count, lowest byte first, then
 * the strings one after another, each with its terminator. The tests compare that block byte by
 * byte after edits, check which exception a bad index or range gives, and feed in blocks from
 * outside that may be cut short. They also cover searching, and the Cursor that walks the strings
 * in order.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCASTR.h"
#include "foundation/LCExceptions.h"
#include "tests/foundation/CollTestUtil.h"

namespace {
// Copies the whole block, including the count in its first four bytes.
std::vector<BYTE> Content(const LCASTR& a)
{
    return std::vector<BYTE>(a.GetData(), a.GetData() + a.GetSize());
}

// The bytes in a heap block of exactly their size, so that the sanitizer sees any read past it.
std::unique_ptr<BYTE[]> Exact(const std::vector<BYTE>& v)
{
    std::unique_ptr<BYTE[]> p(new BYTE[v.size()]);
    std::memcpy(p.get(), v.data(), v.size());
    return p;
}
}  // namespace

TEST(LCASTR, BlockBytes)
{
    LCASTR a;
    EXPECT_EQ(Content(a), Bytes({0, 0, 0, 0}));
    // Inserts two strings, "AB" and "": the second one ends at the terminator that the compiler
    // adds to the literal.
    EXPECT_TRUE(a.InsStr(0, "AB\0", 2));
    EXPECT_EQ(Content(a), Bytes({2, 0, 0, 0, 0x41, 0x42, 0, 0}));
    EXPECT_EQ(a.GetCount(), 2u);
    EXPECT_STREQ(a.GetStr(0), "AB");
    EXPECT_STREQ(a.GetStr(1), "");
    // A null source inserts empty strings, here 3 of them after the first 2, so the count becomes
    // 5 and the block grows by 3 zero bytes.
    EXPECT_TRUE(a.InsStr(2, 0, nullptr, 3));
    EXPECT_EQ(Content(a), Bytes({5, 0, 0, 0, 0x41, 0x42, 0, 0, 0, 0, 0}));
    // The four-argument form replaces a range: 3 strings from index 1 give way to 1, so the count
    // is 5 - 3 + 1 = 3.
    EXPECT_TRUE(a.InsStr(1, 3, "xyz\0", 1));  // replaces "", "", ""
    EXPECT_EQ(Content(a), Bytes({3, 0, 0, 0, 0x41, 0x42, 0, 'x', 'y', 'z', 0, 0}));
    EXPECT_TRUE(a.InsStr(0, 1, nullptr, 0));  // deletes "AB"
    EXPECT_STREQ(a.GetStr(0), "xyz");
    EXPECT_TRUE(a.DelAll());
    EXPECT_EQ(Content(a), Bytes({0, 0, 0, 0}));
}

TEST(LCASTR, IndexAndRangeErrors)
{
    const struct {
        DWORD index, m;
        // The array holds 2 strings. Index 2 is valid for inserting, with m = 0, but not for
        // replacing. A valid index whose range runs past the end, such as 1 + 5, gives the buffer
        // exception instead.
        const char* thrown;
    } cases[] = {
        {3, 0, "LCBoundException"}, {2, 1, "LCBoundException"}, {1, 5, "LCBufferException"},
        {0, 3, "LCBufferException"}, {2, 0, ""}, {0, 2, ""},
    };
    for (const auto& c : cases) {
        LCASTR a("a\0b\0");
        EXPECT_EQ(ThrownClass([&] { a.InsStr(c.index, c.m, "q\0", 1); }), c.thrown) << c.index << "/" << c.m;
        if (*c.thrown) {
            // A refused call must leave the array as it was.
            EXPECT_EQ(Content(a), Bytes({2, 0, 0, 0, 'a', 0, 'b', 0}));
        }
    }
    LCASTR a("a\0");
    EXPECT_EQ(ThrownClass([&] { a.GetStr(1); }), "LCBoundException");
}

TEST(LCASTR, FindAndConstructors)
{
    // The list ends at the first empty string, so this form cannot hold empty strings and the
    // count is 3.
    LCASTR a("Alpha\0Бета\0mIxEd\0\0");
    EXPECT_EQ(a.GetCount(), 3u);
    EXPECT_EQ(a.FindStr("Бета"), 1u);
    EXPECT_EQ(a.FindStr("MIXED"), 0xFFFFFFFFu);
    EXPECT_EQ(a.FindStrNoCase("MIXED"), 2u);
    EXPECT_EQ(a.FindStrNoCase("alpha"), 0u);
    // A prefix is no match: the whole string must be equal.
    EXPECT_EQ(a.FindStrNoCase("Alph"), 0xFFFFFFFFu);
    EXPECT_EQ(LCASTR(static_cast<const char*>(nullptr)).GetCount(), 0u);
    EXPECT_EQ(LCASTR("\0").GetCount(), 0u);

    LCASTR big(2048);
    EXPECT_EQ(big.GetMem().GetGranularity(), 2048u);
    EXPECT_EQ(big.GetMem().GetAllocated(), 2048u);
    LCASTR copy(a);
    EXPECT_EQ(Content(copy), Content(a));
    // Strings taken from the array itself while it grows.
    EXPECT_TRUE(copy.InsStr(1, copy.GetStr(0), 3));
    // The 3 strings were inserted after the first, giving Alpha, Alpha, Бета, mIxEd, Бета, mIxEd.
    // The source lies in the block being enlarged, so it must stay readable while the block moves.
    EXPECT_EQ(copy.GetCount(), 6u);
    EXPECT_STREQ(copy.GetStr(3), "mIxEd");
    EXPECT_STREQ(copy.GetStr(4), "Бета");
}

TEST(LCASTR, OutsideBlocks)
{
    // A station packet body with trailing bytes: only the announced strings are taken.
    const std::vector<BYTE> good = Bytes({2, 0, 0, 0, 'O', 'K', 0, 0, 0xEE});
    auto g = Exact(good);
    LCASTR a(g.get(), static_cast<DWORD>(good.size()), 2048);
    // 4 bytes of count, 3 for "OK" and 1 for the empty string make 8; the ninth byte is dropped.
    EXPECT_EQ(Content(a), Bytes({2, 0, 0, 0, 'O', 'K', 0, 0}));
    EXPECT_EQ(a.GetMem().GetGranularity(), 2048u);

    const std::vector<std::vector<BYTE>> bad = {
        Bytes({3, 0, 0, 0, 0x41, 0, 0x42}),  // the third string never ends
        Bytes({1, 0, 0, 0, 0x41, 0x42}),     // no terminator at all
        Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0}),  // a count the block cannot hold
        Bytes({0, 0, 0}),                    // shorter than the count
    };
    // Each bad block is refused in three ways: CheckBlock returns false, the constructor throws,
    // and SetFromBlock returns false and keeps the old strings.
    for (const auto& b : bad) {
        auto p = Exact(b);
        EXPECT_FALSE(LCASTR::CheckBlock(p.get(), static_cast<DWORD>(b.size())));
        EXPECT_EQ(ThrownClass([&] { LCASTR x(p.get(), static_cast<DWORD>(b.size())); }), "LCBufferException");
        EXPECT_FALSE(a.SetFromBlock(p.get(), static_cast<DWORD>(b.size())));
        EXPECT_EQ(Content(a), Bytes({2, 0, 0, 0, 'O', 'K', 0, 0}));
    }
    EXPECT_FALSE(LCASTR::CheckBlock(nullptr, 0));
    // Preset to 9 to show that both outputs are written. The byte total leaves out the count
    // itself, so it is 0 for an empty array.
    DWORD n = 9, bytes = 9;
    const BYTE empty[] = {0, 0, 0, 0};
    EXPECT_TRUE(LCASTR::CheckBlock(empty, 4, &n, &bytes));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(bytes, 0u);

    LCMemBlock block;
    block.InsExtFrag(0, good.data(), 8, 8);
    EXPECT_STREQ(LCASTR(block).GetStr(1), "");
}

TEST(LCASTR, ACursorWalksEveryStringOnce)
{
    LCASTR a;
    ASSERT_TRUE(a.InsStr(0, "Alpha\0\0Бета\0", 3));
    ASSERT_TRUE(a.InsStr(a.GetCount(), 0, nullptr, 2));
    std::vector<std::string> seen;
    LCASTR::Cursor c(a);
    for (; !c.AtEnd(); c.Next()) {
        // The number left includes the current string: 5 at index 0 and 1 at index 4.
        EXPECT_EQ(c.GetLeft(), a.GetCount() - c.GetIndex());
        seen.emplace_back(c.Get());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Alpha", "", "Бета", "", ""}));
    EXPECT_EQ(c.GetIndex(), 5u);
    EXPECT_EQ(ThrownClass([&] { c.Get(); }), "LCBoundException");
    c.Next();  // nothing beyond the end
    EXPECT_EQ(c.GetIndex(), 5u);
    EXPECT_TRUE(LCASTR::Cursor(LCASTR()).AtEnd());
}

TEST(LCASTR, AppendsAndWalksOfManyStringsAreLinear)
{
    // 200,000 appends, then a walk: each reaching string i from the first would cost minutes.
    const DWORD n = 200000;
    LCASTR a(2048);
    std::vector<BYTE> expected = Bytes({0, 0, 0, 0});
    for (DWORD i = 0; i < n; ++i) {
        const std::string s = std::to_string(i % 1000);
        ASSERT_TRUE(a.InsStr(a.GetCount(), s.c_str(), 1));
        expected.insert(expected.end(), s.begin(), s.end());
        expected.push_back(0);
    }
    // The count is written last, over the four zero bytes put there at the start.
    std::memcpy(expected.data(), &n, 4);
    EXPECT_EQ(Content(a), expected);  // the byte form of inserting them one by one
    DWORD walked = 0;
    for (LCASTR::Cursor c(a); !c.AtEnd(); c.Next(), ++walked)
        ASSERT_EQ(std::string(c.Get()), std::to_string(walked % 1000));
    EXPECT_EQ(walked, n);
}

TEST(LCASTR, NoCaseFindsFoldCyrillicLetters)
{
    LCASTR a("Пост 1: зона 1\0ЁЛКА\0");
    EXPECT_EQ(a.FindStrNoCase("ПОСТ 1: ЗОНА 1"), 0u);
    EXPECT_EQ(a.FindStrNoCase("ёлка"), 1u);
    // Folding changes case only: Ё matches ё but not е.
    EXPECT_EQ(a.FindStrNoCase("елка"), 0xFFFFFFFFu);
    EXPECT_EQ(a.FindStr("пост 1: зона 1"), 0xFFFFFFFFu);
}
