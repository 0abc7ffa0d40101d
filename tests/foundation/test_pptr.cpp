/*
 * Exercises the pointer array LCPPtr and the element buffer LCDynBuf through subclasses whose
 * hooks write each insertion and removal to a string log. Comparing that log with an expected list
 * checks the order and the indices of the hook calls, while count and capacity are read from the
 * container. OwningList also frees its ints in the removal hook, so its tests cover ownership as
 * well. Out-of-memory cases swap the realloc hook through a scoped guard, which must be gone
 * before a test expects growth to work again.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCDynBuf.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCPPtr.h"
#include "tests/foundation/CollTestUtil.h"

namespace {

// Records hook calls as "+i" / "-i" and owns its pointees like the bus lists do.
class OwningList : public LCPPtr {
public:
    explicit OwningList(DWORD step) : LCPPtr(step) {}
    // The elements must go here: once the base destructor runs, the override of OnDelElem no
    // longer applies and the ints would not be freed.
    ~OwningList() override { DelAll(); }
    std::vector<std::string> log;

protected:
    void OnAddElem(void*, DWORD i) override { log.push_back('+' + std::to_string(i)); }
    void OnDelElem(void* p, DWORD i) override
    {
        log.push_back('-' + std::to_string(i));
        delete static_cast<int*>(p);
    }
};

class LoggingBuf : public LCDynBuf {
public:
    LoggingBuf(DWORD size, DWORD step) : LCDynBuf(size, step) {}
    std::vector<std::string> log;

protected:
    void OnInsElem(const void*, DWORD i) override { log.push_back('+' + std::to_string(i)); }
    void OnDelElem(void*, DWORD i) override { log.push_back('-' + std::to_string(i)); }
};

// The exception is thrown as a pointer, so it is caught as one and released with Delete(). Any
// other exception passes through and fails the test in gtest.
template <class E>
void ExpectBound(E&& op)
{
    try {
        op();
        ADD_FAILURE() << "no exception";
    } catch (LCBoundException* e) {
        e->Delete();
    }
}

}  // namespace

TEST(LCPPtr, CapacityFollowsTheStep)
{
    OwningList l(10);
    std::vector<int*> ptrs;
    for (int i = 0; i < 11; ++i) {
        l.AddElem(new int(i));
        if (i == 0) {
            EXPECT_EQ(l.GetCapacity(), 10u);
        }
    }
    // Capacity is the count rounded up to a multiple of the step: 11 elements with step 10 need 20
    // slots.
    EXPECT_EQ(l.GetCapacity(), 20u);
    EXPECT_EQ(l.GetCount(), 11u);
    EXPECT_EQ(*static_cast<int*>(l[10]), 10);
    // Removes indices 9 and 10; the 9 elements left fit into 10 slots, so the array shrinks by one
    // step.
    l.DelElem(9, 2);
    EXPECT_EQ(l.GetCount(), 9u);
    EXPECT_EQ(l.GetCapacity(), 10u);
    l.DelElem(0, 9);
    EXPECT_EQ(l.GetCount(), 0u);
    EXPECT_EQ(l.GetCapacity(), 0u);
}

TEST(LCPPtr, DelElemCutsToExistingAndChecksIndex)
{
    OwningList l(4);
    for (int i = 0; i < 5; ++i)
        l.AddElem(new int(i));
    l.log.clear();
    // Ten are asked for, but only indices 3 and 4 exist from there on; the hooks run upwards,
    // unlike in DelAll.
    l.DelElem(3, 10);
    EXPECT_EQ(l.log, (std::vector<std::string>{"-3", "-4"}));
    EXPECT_EQ(l.GetCount(), 3u);
    // An index equal to the count is already out of range, even for a deletion that could be cut
    // to nothing.
    ExpectBound([&] { l.DelElem(3, 1); });
    ExpectBound([&] { l.GetElem(3); });
    EXPECT_EQ(l.GetCount(), 3u);
}

TEST(LCPPtr, DelAllRunsHooksFromTheLast)
{
    OwningList l(10);
    for (int i = 0; i < 5; ++i)
        l.AddElem(new int(i));
    EXPECT_EQ(l.log, (std::vector<std::string>{"+0", "+1", "+2", "+3", "+4"}));
    l.log.clear();
    l.DelAll();
    EXPECT_EQ(l.log, (std::vector<std::string>{"-4", "-3", "-2", "-1", "-0"}));
    EXPECT_EQ(l.GetCapacity(), 0u);
}

TEST(LCPPtr, SetCapacityBelowCountReleasesTheCutPointers)
{
    OwningList l(2);
    for (int i = 0; i < 7; ++i)
        l.AddElem(new int(i));
    EXPECT_EQ(l.GetCapacity(), 8u);
    l.log.clear();
    l.SetCapacity(3);  // rounds up to 4
    EXPECT_EQ(l.GetCapacity(), 4u);
    EXPECT_EQ(l.GetCount(), 4u);
    // The cut elements 4 to 6 are reported from the highest index down.
    EXPECT_EQ(l.log, (std::vector<std::string>{"-6", "-5", "-4"}));
    l.SetCapacity(9);
    EXPECT_EQ(l.GetCapacity(), 10u);
    EXPECT_EQ(l.GetCount(), 4u);
    l.SetCapacity(10);  // equal: nothing
    EXPECT_EQ(l.GetCapacity(), 10u);
    // The list destructor releases the rest; the sanitizer would see a leak otherwise.
}

TEST(LCPPtr, DelPtrAndFind)
{
    LCPPtr l(1);
    int a = 0, b = 0;
    l.AddElem(&a).AddElem(&b).AddElem(&a);
    EXPECT_EQ(l.FindPtr(&b), 1u);
    // &a sits in slots 0 and 2. The first match goes, so &b moves to 0 and the second &a to 1.
    l.DelPtr(&a);
    EXPECT_EQ(l.GetCount(), 2u);
    EXPECT_EQ(l[0], &b);
    EXPECT_EQ(l[1], &a);
    l.DelPtr(nullptr);
    EXPECT_EQ(l.GetCount(), 2u);
    EXPECT_EQ(l.FindPtr(nullptr), 0xFFFFFFFFu);
}

TEST(LCDynBuf, InsertsAtAnyPlaceAndHooks)
{
    LoggingBuf b(1, 8);
    b.SetCount(3);
    ASSERT_EQ(b.GetCount(), 3u);
    EXPECT_EQ(std::memcmp(b.GetData(), "\0\0\0", 3), 0);
    EXPECT_EQ(b.log, (std::vector<std::string>{"+0", "+1", "+2"}));
    b.log.clear();
    const BYTE x = 'X', y = 'Y';
    // X turns 0 0 0 into 0 X 0 0; the index 99 below lies past the end, so Y is appended at 4.
    b.InsElem(&x, 1);
    b.InsElem(&y, 99);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetData()), b.GetCount()), std::string("\0X\0\0Y", 5));
    EXPECT_EQ(b.log, (std::vector<std::string>{"+1", "+4"}));
    EXPECT_EQ(b.GetCapacity(), 8u);
    b.log.clear();
    b.SetCount(2);
    EXPECT_EQ(b.log, (std::vector<std::string>{"-2", "-3", "-4"}));
    ExpectBound([&] { b.GetElem(2); });
}

TEST(LCDynBuf, DelAllRunsHooksFromTheFirst)
{
    LoggingBuf b(4, 10);
    for (DWORD i = 0; i < 5; ++i)
        b.InsElem(&i, i);
    b.log.clear();
    b.DelAll();
    EXPECT_EQ(b.log, (std::vector<std::string>{"-0", "-1", "-2", "-3", "-4"}));
    EXPECT_EQ(b.GetData(), nullptr);
}

TEST(LCDynBuf, ValueFromInsideTheArraySurvivesGrowth)
{
    LCArrayDWORD a(1);  // every insertion reallocates
    a.AddElem(7).AddElem(8);
    // The argument points into the array's own block, so its value has to outlive both the
    // reallocation and the shift: 7 8 becomes 8 7 8.
    a.InsElem(&a[1], 0);  // the source element moves during the insertion
    ASSERT_EQ(a.GetCount(), 3u);
    EXPECT_EQ(a[0], 8u);
    EXPECT_EQ(a[1], 7u);
    EXPECT_EQ(a[2], 8u);
    ExpectBound([&] { a.GetAt(3); });
    EXPECT_EQ(LCArrayDWORD(0).GetStep(), 10u);
}

namespace {
size_t g_limit = 0;
// Above the limit it answers null and leaves the old block untouched, as a failing realloc does.
void* LimitedRealloc(void* p, size_t n)
{
    return n > g_limit ? nullptr : std::realloc(p, n);
}
struct FailingGrowth {
    explicit FailingGrowth(size_t limit) : previous(LCPPtrSetReallocHook(LimitedRealloc)) { g_limit = limit; }
    ~FailingGrowth() { LCPPtrSetReallocHook(previous); }
    LCPPtrReallocFn previous;
};
}  // namespace

TEST(LCPPtr, FailedGrowthLeavesTheCountTrue)
{
    OwningList l(2);
    LoggingBuf b(4, 2);
    {
        // Room for two pointers: the third element would need the next step, four slots, and is
        // refused.
        FailingGrowth guard(2 * sizeof(void*));
        l.AddElem(new int(0)).AddElem(new int(1));
        int* third = new int(2);
        EXPECT_EQ(ThrownClass([&] { l.AddElem(third); }), "CMemoryException");
        // The failed insertion did not take the pointer over, so the test still owns it.
        delete third;
        EXPECT_EQ(l.GetCount(), 2u);
        EXPECT_EQ(l.GetCapacity(), 2u);

        // The buffer's elements are 4 bytes long, so 8 bytes hold two and growing to four needs
        // 16.
        g_limit = 8;
        const DWORD v = 5;
        b.InsElem(&v, 0);
        b.InsElem(&v, 0);
        EXPECT_EQ(ThrownClass([&] { b.InsElem(&v, 1); }), "CMemoryException");
        EXPECT_EQ(b.GetCount(), 2u);
        EXPECT_EQ(b.GetCapacity(), 2u);
    }
    l.AddElem(new int(3));
    EXPECT_EQ(l.GetCount(), 3u);
    EXPECT_EQ(*static_cast<int*>(l[2]), 3);
}
