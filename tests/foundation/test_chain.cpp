/*
 * Exercises an intrusive doubly linked ring whose units are objects owned by the test, not by the
 * chain. The chain remembers a cursor, the unit reached last and its index, and the tests check
 * that inserting, searching, reading and deleting keep it right. One helper reads ids by index and
 * so moves the cursor; the other follows the raw links and leaves it alone. Cursor checks must
 * therefore come before the id listing.
 */
#include <gtest/gtest.h>

#include "foundation/LCChain.h"
#include "foundation/LCExceptions.h"

namespace {
struct Unit : LCChainUnit {
    int id;
    explicit Unit(int i) : id(i) {}
};

// Each GetUnit call moves the cursor, so the cursor ends on the last unit.
std::vector<int> Order(LCChain& c)
{
    std::vector<int> ids;
    for (DWORD i = 0; i < c.GetCount(); ++i)
        ids.push_back(static_cast<Unit*>(c.GetUnit(i))->id);
    return ids;
}

// Walks the links both ways and checks they close into one circle of the chain's count.
void ExpectCircle(const LCChain& c)
{
    if (c.GetCount() == 0) {
        EXPECT_EQ(c.GetFirst(), nullptr);
        EXPECT_EQ(c.GetLast(), nullptr);
        return;
    }
    EXPECT_EQ(c.GetFirst()->GetPrev(), c.GetLast());
    EXPECT_EQ(c.GetLast()->GetNext(), c.GetFirst());
    const LCChainUnit* u = c.GetFirst();
    for (DWORD i = 0; i < c.GetCount(); ++i) {
        EXPECT_EQ(u->GetNext()->GetPrev(), u);
        EXPECT_EQ(u->GetChain(), &c);
        u = u->GetNext();
    }
    EXPECT_EQ(u, c.GetFirst());
}
}  // namespace

TEST(LCChain, InsertSearchDeleteWithCursor)
{
    LCChain c;
    Unit u1(1), u2(2), u3(3), u4(4);
    EXPECT_TRUE(c.InsUnit(0, &u1));
    EXPECT_EQ(c.GetCursor(), &u1);
    // An index past the count appends: with one unit in the chain, 5 puts u2 at index 1.
    c.InsUnit(5, &u2);
    c.InsUnit(2, &u3);
    c.InsUnit(1, &u4);
    // Inserting before index 1 made that unit the cursor, one place further now.
    EXPECT_EQ(c.GetCursor(), &u2);
    EXPECT_EQ(c.GetCursorIndex(), 2u);
    EXPECT_EQ(Order(c), (std::vector<int>{1, 4, 2, 3}));
    ExpectCircle(c);
    EXPECT_EQ(c.FindUnit(&u3), 3u);
    EXPECT_EQ(c.GetCursor(), &u3);
    EXPECT_EQ(c.GetUnit(1), &u4);  // walked back from the cursor or forward from the first
    EXPECT_TRUE(c.DelUnit(&u1));
    EXPECT_EQ(c.GetFirst(), &u4);
    EXPECT_EQ(c.GetCursor(), &u4);
    EXPECT_EQ(c.GetCursorIndex(), 0u);
    // A removed unit has null links again, which lets u3 be inserted a second time below.
    EXPECT_EQ(u1.GetNext(), nullptr);
    EXPECT_EQ(u1.GetPrev(), nullptr);
    c.DelUnit(&u3);
    EXPECT_EQ(c.GetLast(), &u2);
    EXPECT_EQ(Order(c), (std::vector<int>{4, 2}));
    ExpectCircle(c);
    c.InsUnit(0, &u3);
    EXPECT_EQ(Order(c), (std::vector<int>{3, 4, 2}));
    c.DelUnit(&u4);
    c.DelUnit(&u2);
    c.DelUnit(&u3);
    ExpectCircle(c);
    EXPECT_EQ(c.FindUnit(&u3), 0xFFFFFFFFu);
}

TEST(LCChain, WalksFromTheNearestEnd)
{
    LCChain c;
    std::vector<std::unique_ptr<Unit>> units;
    for (int i = 0; i < 20; ++i) {
        units.push_back(std::make_unique<Unit>(i));
        c.InsUnit(c.GetCount(), units.back().get());
    }
    // Mixes steps next to the cursor (10 to 11) with jumps nearer to an end (18 to 1).
    for (DWORD i : {19u, 0u, 10u, 11u, 9u, 18u, 1u, 15u, 5u}) {
        EXPECT_EQ(static_cast<Unit*>(c.GetUnit(i))->id, static_cast<int>(i));
        EXPECT_EQ(c.GetCursorIndex(), i);
    }
}

TEST(LCChain, ForeignAndFreeUnitsChangeNothing)
{
    LCChain a, b;
    Unit a1(1), a2(2), b1(3), loose(4);
    a.InsUnit(0, &a1);
    a.InsUnit(1, &a2);
    b.InsUnit(0, &b1);
    EXPECT_FALSE(a.DelUnit(&b1));
    EXPECT_FALSE(a.DelUnit(&loose));
    EXPECT_FALSE(b.InsUnit(0, &a2));  // already linked into a
    EXPECT_EQ(a.GetCount(), 2u);
    EXPECT_EQ(b.GetCount(), 1u);
    ExpectCircle(a);
    ExpectCircle(b);
    EXPECT_EQ(b.GetFirst(), &b1);
    EXPECT_TRUE(b.DelUnit(&b1));
    EXPECT_EQ(b.GetCount(), 0u);
    try {
        b.GetUnit(0);
        ADD_FAILURE();
    } catch (LCBoundException* e) {
        e->Delete();
    }
}
