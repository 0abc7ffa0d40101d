/*
 * Checks a collection whose elements differ in size and lie back to back in one block, with a
 * table holding the end offset of each. The bytes, the table and the block size must stay in step
 * through each operation. Small cases are worked out by hand, a long random run is compared with a
 * vector of strings, and a last test makes memory growth fail halfway through an insertion. The
 * fixture supplies three elements, one of them empty, because empty elements give repeated
 * offsets.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCCollectVSE.h"
#include "foundation/LCExceptions.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/foundation/CollTestUtil.h"

namespace {

std::vector<DWORD> Offsets(const LCCollectVSE& c)
{
    std::vector<DWORD> v;
    for (DWORD i = 0; i < c.GetOffsets().GetCount(); ++i)
        v.push_back(c.GetOffsets()[i]);
    return v;
}

// Builds each string from address and size, because the elements carry no terminating zero.
std::vector<std::string> Elems(const LCCollectVSE& c)
{
    std::vector<std::string> v;
    for (DWORD i = 0; i < c.GetCount(); ++i)
        v.emplace_back(static_cast<const char*>(c.GetElemAddress(i)), c.GetElemSize(i));
    return v;
}

// A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
void Add(LCCollectVSE& c, const std::string& s)
{
    ASSERT_TRUE(c.AddElem(s.data(), static_cast<DWORD>(s.size()), 1));
}

// Elements "abc", "" and "vwxyz": sizes 3, 0, 5.
struct Vse : ::testing::Test {
    LCCollectVSE c;
    void SetUp() override
    {
        Add(c, "abc");
        Add(c, "");
        Add(c, "vwxyz");
    }
};

}  // namespace

TEST_F(Vse, OffsetsThroughInsertDeleteResizeMove)
{
    // Each offset is the running total of the sizes: 3, 3 + 0, 3 + 0 + 5. An element starts where
    // the previous one ends, so element 2 starts at byte 3.
    EXPECT_EQ(Offsets(c), (std::vector<DWORD>{3, 3, 8}));
    EXPECT_EQ(c.GetElemSize(1), 0u);
    EXPECT_EQ(c.GetElemAddress(2), c.GetMem().GetBuffer() + 3);
    EXPECT_EQ(c.GetMem().GetGranularity(), 16u);

    // Each block below works on its own copy, so the offsets can be checked against the fixture's
    // 3, 3, 8.
    LCCollectVSE d(c);
    EXPECT_TRUE(d.DelElem(0, 1));
    EXPECT_EQ(Offsets(d), (std::vector<DWORD>{0, 5}));

    LCCollectVSE r(c);
    // Growing element 0 from 3 to 6 moves all later offsets up by 3. Only its first 3 bytes are
    // compared, since the content of the added bytes is not part of the expectation.
    EXPECT_TRUE(r.SetElemSize(0, 6));
    EXPECT_EQ(Offsets(r), (std::vector<DWORD>{6, 6, 11}));
    EXPECT_EQ(std::string(static_cast<const char*>(r.GetElemAddress(0)), 3), "abc");
    EXPECT_EQ(Elems(r)[2], "vwxyz");
    // Shrinking cuts at the end of the element: "vwxyz" becomes "vw" and the block loses 3 bytes.
    EXPECT_TRUE(r.SetElemSize(2, 2));
    EXPECT_EQ(Offsets(r), (std::vector<DWORD>{6, 6, 8}));
    EXPECT_EQ(Elems(r)[2], "vw");
    EXPECT_EQ(r.GetMem().GetSize(), 8u);

    LCCollectVSE m(c);
    EXPECT_TRUE(m.MoveElem(2, 0, 1));
    EXPECT_EQ(Offsets(m), (std::vector<DWORD>{5, 8, 8}));
    EXPECT_EQ(Elems(m), (std::vector<std::string>{"vwxyz", "abc", ""}));
    // The target index counts after the group is taken out: without the first two elements only ""
    // is left, and the group goes in behind it.
    EXPECT_TRUE(m.MoveElem(0, 1, 2));
    EXPECT_EQ(Elems(m), (std::vector<std::string>{"", "vwxyz", "abc"}));
    EXPECT_EQ(Offsets(m), (std::vector<DWORD>{0, 5, 8}));

    LCCollectVSE k(c);
    // The 5-byte target takes on the size of its source, so the block shrinks from 8 to 3 + 0 + 3
    // = 6 bytes.
    EXPECT_TRUE(k.CopyElem(0, 2, 1));
    EXPECT_EQ(Elems(k), (std::vector<std::string>{"abc", "", "abc"}));
    EXPECT_EQ(k.GetMem().GetSize(), 6u);

    LCCollectVSE p(c);
    const char xy[] = "xy";
    EXPECT_TRUE(p.RepElem(1, xy, 2, 1));
    EXPECT_EQ(Offsets(p), (std::vector<DWORD>{3, 5, 10}));
    // One empty template replaces two elements of 3 and 2 bytes, which moves the last element to
    // byte 0.
    EXPECT_TRUE(p.RepElem(0, nullptr, 0, 2));
    EXPECT_EQ(Offsets(p), (std::vector<DWORD>{0, 0, 5}));
    EXPECT_TRUE(p.InsElem(1, "Q", 1, 2));
    EXPECT_EQ(Elems(p), (std::vector<std::string>{"", "Q", "Q", "", "vwxyz"}));
}

TEST_F(Vse, OverlappingCopiesOfDifferentSizes)
{
    Add(c, "12");  // abc, "", vwxyz, 12
    // Copying changes the sizes of the targets while some of them are also sources. In the first
    // case the group of 3, 0 and 5 bytes lands on 0, 5 and 2 bytes, so the data has to move
    // although source and target overlap.
    const struct {
        DWORD from, to, count;
        std::vector<std::string> out;
    } cases[] = {
        {0, 1, 3, {"abc", "abc", "", "vwxyz"}},
        {1, 0, 3, {"", "vwxyz", "12", "12"}},
        {2, 1, 2, {"abc", "vwxyz", "12", "12"}},
        {0, 2, 2, {"abc", "", "abc", ""}},
    };
    for (const auto& t : cases) {
        LCCollectVSE v(c);
        EXPECT_TRUE(v.CopyElem(t.from, t.to, t.count));
        EXPECT_EQ(Elems(v), t.out) << t.from << "->" << t.to;
        EXPECT_EQ(Offsets(v).back(), v.GetMem().GetSize());
    }
    LCCollectVSE v(c);
    EXPECT_TRUE(v.CopyGroup(0, 1, 2, 3));  // abc "" abc -> target 1..3
    EXPECT_EQ(Elems(v), (std::vector<std::string>{"abc", "abc", "", "abc"}));
}

TEST_F(Vse, SizeOverflowFollowsTheErrorMode)
{
    // Two elements of 0x80000000 bytes total 2^32, just too much for a DWORD. The resize below
    // fails in the same way, because the other elements add 5 bytes to 0xFFFFFFFF.
    EXPECT_FALSE(c.InsElem(0, nullptr, 0x80000000u, 2));
    EXPECT_FALSE(c.SetElemSize(0, 0xFFFFFFFFu));
    EXPECT_EQ(Offsets(c), (std::vector<DWORD>{3, 3, 8}));
    MsgBoxRecorder boxes;
    c.SetErrMode(TRUE, TRUE);
    EXPECT_EQ(ThrownClass([&] { c.SetElemSize(0, 0xFFFFFFFFu); }), "LCOverflowException");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("Ошибка при изменении размера элемента коллекции (ERR_ON_SIZEOVERFLOW)"),
              std::string::npos);
    EXPECT_NE(boxes.Last().text.find("Класс-источник ошибки: LCCollectVSE"), std::string::npos);
    EXPECT_EQ(ThrownClass([&] { c.GetElemSize(3); }), "LCBoundException");
    // The mode set on the collection also reaches its offset table.
    EXPECT_EQ(c.GetOffsets().GetErrMode(), LC_ERRMODE_SHOW | LC_ERRMODE_THROW);
}

// Random operations against a vector of strings: every offset and byte must agree after each one.
TEST(LCCollectVSE, AgreesWithAModel)
{
    // The fixed seed makes a failing step repeatable.
    std::mt19937 rng(12345);
    // Returns 0 to n - 1, and 0 for n = 0, which avoids a division by zero.
    auto pick = [&](DWORD n) { return n ? static_cast<DWORD>(rng() % n) : 0u; };
    auto text = [&] {
        std::string s(pick(7), ' ');
        for (char& ch : s)
            ch = static_cast<char>('a' + pick(26));
        return s;
    };
    LCCollectVSE c;
    std::vector<std::string> model;
    for (int step = 0; step < 3000; ++step) {
        const DWORD n = static_cast<DWORD>(model.size());
        // While the model is empty only case 0 can be drawn, because the other operations need an
        // existing element.
        switch (pick(n ? 6 : 1)) {
        case 0: {
            const DWORD at = pick(n + 1), k = 1 + pick(3);
            const std::string s = text();
            ASSERT_TRUE(c.InsElem(at, s.data(), static_cast<DWORD>(s.size()), k));
            model.insert(model.begin() + at, k, s);
            break;
        }
        case 1: {
            const DWORD at = pick(n), k = 1 + pick(n - at);
            ASSERT_TRUE(c.DelElem(at, k));
            model.erase(model.begin() + at, model.begin() + at + k);
            break;
        }
        case 2: {
            const DWORD at = pick(n), k = 1 + pick(n - at);
            const std::string s = text();
            ASSERT_TRUE(c.RepElem(at, s.data(), static_cast<DWORD>(s.size()), k));
            std::fill(model.begin() + at, model.begin() + at + k, s);
            break;
        }
        case 3: {
            // The highest target is n - k, the place behind everything that remains once the group
            // is out.
            const DWORD from = pick(n), k = 1 + pick(n - from), to = pick(n - k + 1);
            ASSERT_TRUE(c.MoveElem(from, to, k));
            std::vector<std::string> group(model.begin() + from, model.begin() + from + k);
            model.erase(model.begin() + from, model.begin() + from + k);
            model.insert(model.begin() + to, group.begin(), group.end());
            break;
        }
        case 4: {
            const DWORD k = 1 + pick(n), from = pick(n - k + 1), to = pick(n - k + 1);
            ASSERT_TRUE(c.CopyElem(from, to, k));
            // The model copies the group out first, so overlapping ranges behave as if read before
            // writing.
            const std::vector<std::string> group(model.begin() + from, model.begin() + from + k);
            std::copy(group.begin(), group.end(), model.begin() + to);
            break;
        }
        case 5: {
            const DWORD at = pick(n), size = pick(9);
            ASSERT_TRUE(c.SetElemSize(at, size));
            const size_t keep = std::min<size_t>(size, model[at].size());
            // A grown element has new bytes of no agreed content, so the test writes '#' there to
            // match the model. Growing "abcd" to 7 keeps 4 bytes and fills 3; sizes stop at 8, so
            // nine characters suffice.
            if (size > model[at].size())
                std::memcpy(static_cast<char*>(c.GetElemAddress(at)) + keep, "#########", size - keep);
            model[at] = model[at].substr(0, keep) + std::string(size - keep, '#');
            break;
        }
        }
        ASSERT_EQ(Elems(c), model) << "step " << step;
        DWORD run = 0;
        for (DWORD i = 0; i < c.GetCount(); ++i)
            ASSERT_EQ(c.GetOffsets()[i], run += static_cast<DWORD>(model[i].size()));
        ASSERT_EQ(c.GetMem().GetSize(), run);
        // Keeps the collection small, since each step compares the whole contents.
        if (model.size() > 40) {
            ASSERT_TRUE(c.DelElem(0, 30));
            model.erase(model.begin(), model.begin() + 30);
        }
    }
}

namespace {
// Stands for exhausted memory: each reallocation made while the hook is set fails.
void* NoRealloc(void*, size_t)
{
    return nullptr;
}
}  // namespace

TEST_F(Vse, FailedOffsetGrowthUndoesTheInsertion)
{
    // The element block has room to spare (16-byte steps); the offsets grow 4 bytes at a time.
    const LCMemReallocFn previous = LCMemSetReallocHook(NoRealloc);
    const bool inserted = c.InsElem(1, "Q", 1, 1);
    // Put back before any check, because a hook left in place would break allocations in later
    // tests.
    LCMemSetReallocHook(previous);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(Elems(c), (std::vector<std::string>{"abc", "", "vwxyz"}));
    EXPECT_EQ(Offsets(c), (std::vector<DWORD>{3, 3, 8}));
    EXPECT_EQ(c.GetMem().GetSize(), 8u);
}
