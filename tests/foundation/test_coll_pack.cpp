/*
 * Checks the byte form in which collections are saved, for elements of constant and of variable
 * size. One helper packs a collection into a memory block and returns its bytes; the other unpacks
 * bytes and returns the class of the exception thrown. Well-formed streams are written out by hand
 * and compared or loaded. Damaged ones must be rejected with the target collection left as it was.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCCollectCSE.h"
#include "foundation/LCCollectVSE.h"
#include "foundation/LCPacker.h"
#include "foundation/LCPackerMem.h"
#include "tests/foundation/CollTestUtil.h"

namespace {

template <class C>
std::vector<BYTE> Save(C& c)
{
    LCMemBlock mem;
    {
        LCPackerMem p(&mem);
        c.PackSave(p);
    }
    return std::vector<BYTE>(mem.GetBuffer(), mem.GetBuffer() + mem.GetSize());
}

// Loads the bytes; returns the class of the exception thrown ("" when none).
template <class C>
std::string Load(C& c, const std::vector<BYTE>& bytes)
{
    LCMemBlock mem;
    mem.InsExtFrag(0, bytes.data(), static_cast<DWORD>(bytes.size()), static_cast<DWORD>(bytes.size()));
    return ThrownClass([&] {
        LCPackerMem p(&mem);
        c.PackLoad(p);
    });
}

std::vector<DWORD> Values(const LCADWORD& a)
{
    std::vector<DWORD> v;
    for (DWORD i = 0; i < a.GetCount(); ++i)
        v.push_back(a[i]);
    return v;
}

std::vector<std::string> Elems(const LCCollectVSE& c)
{
    std::vector<std::string> v;
    for (DWORD i = 0; i < c.GetCount(); ++i)
        v.emplace_back(static_cast<const char*>(c.GetElemAddress(i)), c.GetElemSize(i));
    return v;
}

}  // namespace

TEST(LCCollectPack, ConstantSizeBytesAndRoundTrip)
{
    LCADWORD a;
    a.AddElem(1u);
    // 0x10 is the length of what follows: inner length (4), element bytes (4), count (4) and ring
    // start (4). A ring start of 0xFFFFFFFF marks a plain collection without ring order.
    EXPECT_EQ(Save(a), Bytes({0x10, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    LCAbool flags;
    EXPECT_EQ(Load(flags, Bytes({0x0E, 0, 0, 0, 2, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})), "");
    ASSERT_EQ(flags.GetCount(), 2u);
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1]);  // a stored 2 reads as a plain true
}

TEST(LCCollectPack, RingModeArrivesWithTheForm)
{
    // Elements 10 20 30 with ring start 1: logical order 20 30 10.
    const std::vector<BYTE> ring = Bytes({0x18, 0, 0, 0, 12, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 3, 0, 0, 0,
                                          1, 0, 0, 0});
    LCADWORD a;
    ASSERT_EQ(Load(a, ring), "");
    EXPECT_EQ(a.GetRingStart(), 1u);
    EXPECT_EQ(Values(a), (std::vector<DWORD>{20, 30, 10}));
    // Saving writes the elements in block order with the start beside them, not in logical order,
    // so the bytes come back unchanged.
    EXPECT_EQ(Save(a), ring);
    LCADWORD copy(a);
    EXPECT_EQ(Values(copy), (std::vector<DWORD>{20, 30, 10}));

    // Ring mode refuses every operation that would break the ring order, insertion included.
    EXPECT_FALSE(a.InsElem(0, 5u));
    EXPECT_FALSE(a.AddElem(5u));
    EXPECT_FALSE(a.DelElem(0, 1));
    EXPECT_FALSE(a.MoveElem(0, 1, 1));
    EXPECT_FALSE(a.CopyElem(0, 1, 1));
    EXPECT_EQ(Values(a), (std::vector<DWORD>{20, 30, 10}));
    EXPECT_TRUE(a.RepElem(0, 11u));  // block order: element 0 of the block is logical 2
    EXPECT_EQ(Values(a), (std::vector<DWORD>{20, 30, 11}));
    a.SetErrMode(FALSE, TRUE);
    // The refusals above were quiet because the mode was 0; with the throw flag the same call
    // raises an exception.
    EXPECT_EQ(ThrownClass([&] { a.InsElem(0, 5u); }), "LCCollectionException");
    EXPECT_EQ(a.GetCount(), 3u);

    LCAPtr p;
    int x = 0, y = 0;
    p.AddElem(&x);
    p.AddElem(&y);
    std::vector<BYTE> ptrs = Save(p);
    // The ring start is the last field of the form, so it can be addressed from the end whatever
    // the size of a pointer is. Replacing the plain mark with 1 turns the saved list into a ring.
    ptrs[ptrs.size() - 4] = 1;  // ring start 1: logical order y, x
    ptrs[ptrs.size() - 3] = ptrs[ptrs.size() - 2] = ptrs[ptrs.size() - 1] = 0;
    LCAPtr q;
    ASSERT_EQ(Load(q, ptrs), "");
    // The search answers with the logical index: &y is stored second but comes first in ring
    // order.
    EXPECT_EQ(q.FindElem(&y), 0u);
    EXPECT_EQ(q.FindElem(&x), 1u);
}

TEST(LCCollectPack, DamagedConstantSizeFormsAreRejected)
{
    // Count times element size must equal the inner length, and a ring start must be below the
    // count, so 1 is too high for one element and 0 is too high for none. Each enclosing length
    // must also cover its fields: 0x0A leaves room for only two of the count's four bytes.
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"count above the bytes", Bytes({0x10, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"count below the bytes", Bytes({0x10, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"bytes not a whole element", Bytes({0x0F, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"ring start past the count", Bytes({0x10, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})},
        {"ring start of an empty form", Bytes({0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"inner block longer than the outer", Bytes({0x10, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF,
                                                     0xFF, 0xFF, 0xFF})},
        {"truncated", Bytes({0x10, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0})},
        {"outer block too short for the fields", Bytes({0x0A, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0})},
    };
    for (const auto& c : cases) {
        LCADWORD a;
        a.AddElem(7u);
        a.AddElem(8u);
        EXPECT_EQ(Load(a, c.bytes), "LCPackerException") << c.what;
        EXPECT_EQ(Values(a), (std::vector<DWORD>{7, 8})) << c.what;
        // Two elements of 4 bytes: neither the values nor the block size may show traces of the
        // failed load.
        EXPECT_EQ(a.GetMem().GetSize(), 8u) << c.what;
        EXPECT_FALSE(a.IsRing()) << c.what;
    }
}

TEST(LCCollectPack, VariableSizeBytesAndRoundTrip)
{
    LCCollectVSE c;
    c.AddElem("A", 1, 1);
    c.AddElem(nullptr, 0, 1);
    const std::vector<BYTE> bytes = Save(c);
    // The outer length 0x29 is 41 = 4 * 2 + 1 + 32. Two nested forms follow, laid out like a
    // constant-size collection: the end offsets 1 and 1, then the element byte 'A'. Both carry the
    // count 2 and their own ring start.
    EXPECT_EQ(bytes, Bytes({0x29, 0, 0, 0,                              // 4 n + Me + 32
                            0x14, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                            0x0D, 0, 0, 0, 1, 0, 0, 0, 'A', 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    LCCollectVSE d;
    // The target starts with three other elements to show that loading replaces the contents and
    // does not append.
    d.AddElem("zz", 2, 3);
    ASSERT_EQ(Load(d, bytes), "");
    EXPECT_EQ(Elems(d), (std::vector<std::string>{"A", ""}));
    EXPECT_EQ(d.GetOffsets().GetCount(), 2u);
    EXPECT_EQ(d.GetOffsets()[1], 1u);
    // Appending after the load shows that the restored offsets are usable: the new element starts
    // where the last one ends.
    EXPECT_TRUE(d.AddElem("BC", 2, 1));
    EXPECT_EQ(Elems(d), (std::vector<std::string>{"A", "", "BC"}));
}

TEST(LCCollectPack, DamagedVariableSizeFormsAreRejected)
{
    // Three elements "ab", "", "c": offsets 2 2 3. Byte positions: offsets at 12, their count at 24,
    // their ring at 28, elements' count at 36 + 3, ring at 40 + 3.
    LCCollectVSE good;
    good.AddElem("ab", 2, 1);
    good.AddElem(nullptr, 0, 1);
    good.AddElem("c", 1, 1);
    const std::vector<BYTE> form = Save(good);
    // This makes 51 bytes. The element bytes start at 40, which puts the elements' count at 43 and
    // their ring start at 47, as the sums below compute.
    ASSERT_EQ(form.size(), 4u + 12 + 3 + 32);
    // Works on a copy of the intact form, so each case carries a single damaged field.
    auto patched = [&](size_t at, DWORD v) {
        std::vector<BYTE> b = form;
        if (at + 4 <= b.size())
            std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // Offsets 2 2 3 must not decrease, and the last must equal the 3 element bytes, so both 4 and
    // 2 are refused there. Both counts must agree. The offsets may not be a ring even with the
    // start 0, while the elements may, as the end of the test shows.
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"decreasing offsets", patched(16, 1)},
        {"offsets beyond the bytes", patched(20, 4)},
        {"offsets short of the bytes", patched(20, 2)},
        {"offsets count differs", patched(24, 2)},
        {"offsets in ring mode", patched(28, 0)},
        {"element count differs", patched(12 + 12 + 8 + 4 + 4 + 3, 2)},
        {"ring start past the count", patched(12 + 12 + 8 + 4 + 4 + 3 + 4, 3)},
    };
    for (const auto& c : cases) {
        LCCollectVSE v;
        v.AddElem("keep", 4, 1);
        EXPECT_EQ(Load(v, c.bytes), "LCPackerException") << c.what;
        EXPECT_EQ(Elems(v), (std::vector<std::string>{"keep"})) << c.what;
        EXPECT_EQ(v.GetOffsets().GetCount(), 1u) << c.what;
    }
    LCCollectVSE v;
    // Start 2 is the highest valid one for three elements, and the logical order then begins with
    // "c".
    EXPECT_EQ(Load(v, patched(12 + 12 + 8 + 4 + 4 + 3 + 4, 2)), "");
    EXPECT_EQ(Elems(v), (std::vector<std::string>{"c", "ab", ""}));  // a valid ring start
}
