/*
 * Checks collections whose elements share one constant size, and the ring index that maps logical
 * to stored positions. Small helpers turn strings into character collections and back, so that
 * moves and copies can be written as short before-and-after texts. A logging subclass records the
 * hook calls in order and can refuse an operation, and an owning pointer list frees its pointees
 * from the deletion hook. Errors are observed in two ways: by the class name of the thrown
 * exception and by a recorder that captures message boxes instead of showing them.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCCollectCSE.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCRingIndex.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/foundation/CollTestUtil.h"

namespace {

std::string Chars(const LCCollectCSET<char>& c)
{
    std::string s;
    for (DWORD i = 0; i < c.GetCount(); ++i)
        s += c[i];
    return s;
}

// Stops at the terminating zero and does not store it, so the count equals the string length.
LCCollectCSET<char> Make(const char* s)
{
    LCCollectCSET<char> c;
    for (; *s; ++s)
        c.AddElem(*s);
    return c;
}

// Logs every hook; answers of the asking hooks are switchable.
class Logged : public LCCollectCSET<int> {
public:
    // The elements must go while the object is still a Logged: once the base destructor runs,
    // virtual calls no longer reach these overrides. The log member is still alive in this body.
    ~Logged() override { DeleteAllForDestruction(); }
    std::vector<std::string> log;
    // For an insertion without a template, construct and filled must be switched together. With
    // construct false nothing writes the element, and filled false then keeps OnElemCreated from
    // reading it.
    bool insOk = true, delOk = true, repOk = true, construct = true, filled = true;

    bool OnInsElem(DWORD i, DWORD s, DWORD n) override
    {
        Log("ins", i, s, n);
        return insOk;
    }
    bool OnDelElem(DWORD i, DWORD n, DWORD b) override
    {
        Log("askdel", i, n, b);
        return delOk;
    }
    bool OnRepElem(DWORD i, DWORD s, DWORD n, DWORD b) override
    {
        Log("askrep", i, s, n, b);
        return repOk;
    }
    bool ConstructElem(void* e, DWORD i) override
    {
        Log("construct", i);
        if (construct)
            *static_cast<int*>(e) = 42;
        return construct;
    }
    // Only logs and copies nothing, yet the copies are expected to hold the right value by the
    // time OnElemCreated runs. The collection therefore moves the bytes itself.
    void CopyConstructElem(void*, DWORD t, const void*, DWORD s, DWORD) override { Log("copy", t, s); }
    void OnElemCreated(void* e, DWORD i) override
    {
        // An element that was neither given nor constructed holds no defined value.
        if (filled)
            Log("created", i, static_cast<DWORD>(*static_cast<int*>(e)));
        else
            Log("created", i);
    }
    void OnElemDeleted(void* e, DWORD i) override { Log("deleted", i, static_cast<DWORD>(*static_cast<int*>(e))); }

private:
    template <class... A>
    void Log(const char* what, A... a)
    {
        // The fold expression appends each number after a space, so Log("ins", 1, 4, 3) stores
        // "ins 1 4 3".
        std::string s = what;
        ((s += ' ' + std::to_string(a)), ...);
        log.push_back(s);
    }
};

// A pointer list that owns its pointees, as the station and modem lists do.
class OwningPtrs : public LCAPtr {
public:
    // Needed in this class for the same reason as in Logged: from the base destructor
    // OnElemDeleted would not reach the override, and the remaining strings would leak.
    ~OwningPtrs() override { DeleteAllForDestruction(); }
    bool refuse = false;
    bool OnDelElem(DWORD, DWORD, DWORD) override { return !refuse; }
    bool OnRepElem(DWORD, DWORD, DWORD, DWORD) override { return !refuse; }
    // The hook gets the address of the slot in the array, not the stored pointer, hence the extra
    // dereference before the delete.
    void OnElemDeleted(void* e, DWORD) override { delete *static_cast<std::string**>(e); }
};

}  // namespace

// Wrong indices and counts throw in all four error modes, even in mode 0; the mode only decides
// whether a message box appears first. Compare the overflow test below, where mode 0 gives a plain
// false.
TEST(LCCollect, IndexAndCountErrorsThrowInEveryMode)
{
    struct Case {
        const char* what;
        std::string (*op)(LCAColor&);
        const char* thrown;
    };
    // The lambdas capture nothing, so they convert to plain function pointers. Each works on a
    // collection of two elements, where index 2 is the first bad one and a group of 2 starting at
    // 1 is one too long.
    const Case cases[] = {
        {"insert past the end", [](LCAColor& a) { return ThrownClass([&] { a.InsElem(3, 7u, 1); }); }, "LCBoundException"},
        {"element past the end", [](LCAColor& a) { return ThrownClass([&] { a.GetElemAddress(2); }); }, "LCBoundException"},
        {"size past the end", [](LCAColor& a) { return ThrownClass([&] { a.GetElemSize(2); }); }, "LCBoundException"},
        {"delete past the end", [](LCAColor& a) { return ThrownClass([&] { a.DelElem(2, 0); }); }, "LCBoundException"},
        {"delete too many", [](LCAColor& a) { return ThrownClass([&] { a.DelElem(1, 2); }); }, "LCCollectionException"},
        {"replace past the end", [](LCAColor& a) { return ThrownClass([&] { a.RepElem(2, 7u); }); }, "LCBoundException"},
        {"replace too many", [](LCAColor& a) { return ThrownClass([&] { a.RepElem(1, 7u, 2); }); }, "LCCollectionException"},
        {"move to past the end", [](LCAColor& a) { return ThrownClass([&] { a.MoveElem(0, 2, 1); }); }, "LCBoundException"},
        {"move group too long", [](LCAColor& a) { return ThrownClass([&] { a.MoveElem(0, 1, 2); }); }, "LCCollectionException"},
        {"copy group too long", [](LCAColor& a) { return ThrownClass([&] { a.CopyElem(1, 0, 2); }); }, "LCCollectionException"},
        {"check group", [](LCAColor& a) { return ThrownClass([&] { a.CheckGroup(1, 2); }); }, "LCCollectionException"},
    };
    const DWORD modes[] = {0, LC_ERRMODE_SHOW, LC_ERRMODE_THROW, LC_ERRMODE_SHOW | LC_ERRMODE_THROW};
    for (DWORD mode : modes) {
        for (const Case& c : cases) {
            // A new recorder and a new collection for each case keep the box count and the
            // contents independent of the case before.
            MsgBoxRecorder boxes;
            LCAColor a((mode & LC_ERRMODE_SHOW) != 0, (mode & LC_ERRMODE_THROW) != 0);
            a.AddElem(1u);
            a.AddElem(2u);
            EXPECT_EQ(c.op(a), c.thrown) << c.what << " mode " << mode;
            EXPECT_EQ(a.GetCount(), 2u) << c.what;
            // The elements were 1 and 2, so the sum 3 shows that the failed call left the values
            // alone.
            EXPECT_EQ(a[0] + a[1], 3u) << c.what;
            ASSERT_EQ(boxes.Count(), (mode & LC_ERRMODE_SHOW) ? 1u : 0u) << c.what << " mode " << mode;
            if (mode & LC_ERRMODE_SHOW) {
                const MessageBoxCall box = boxes.Last();
                // 0x10 is the Windows stop icon and 0x30 the warning icon. The stop icon goes with
                // the mode that also throws, the warning icon with the mode that only shows.
                EXPECT_EQ(box.type & MB_ICONMASK, (mode & LC_ERRMODE_THROW) ? 0x10u : 0x30u);
                EXPECT_NE(box.text.find("Класс-источник ошибки: LCCollect\n"), std::string::npos) << box.text;
                EXPECT_NE(box.text.find("Класс-обработчик ошибки: LCAColor\n"), std::string::npos) << box.text;
                // 1073741823 is 0xFFFFFFFF / 4 rounded down, the largest count of 4-byte elements
                // whose total size still fits in a DWORD.
                EXPECT_NE(box.text.find("Количество элементов (текущее/максимальное): 2/1073741823"),
                          std::string::npos)
                    << box.text;
            }
        }
    }
}

TEST(LCCollect, ReportTextOfAnInvalidIndex)
{
    MsgBoxRecorder boxes;
    LCADWORD a(TRUE, FALSE);
    a.AddElem(5u, 3);
    EXPECT_EQ(ThrownClass([&] { a.GetElemAddress(7); }), "LCBoundException");
    // The whole text is compared, so a changed label, tab or line order fails here. Three elements
    // of 4 bytes give 12/12, which means the block holds no spare room.
    EXPECT_EQ(boxes.Last().text,
              "Ошибка при обращении к элементу коллекции (ERR_ON_INVALIDINDEX).\n\tИндекс элемента: 7"
              "\n\tКоличество элементов (текущее/максимальное): 3/1073741823"
              "\n\tРазмер блока памяти (доступный/реальный): 12/12\n"
              "Дополнительно:\n\tСтек: Неопределён\n\tКласс-источник ошибки: LCCollect\n"
              "\tКласс-обработчик ошибки: LCADWORD\n\tСистемный код ошибки: Неопределён или неуказан");
}

TEST(LCCollect, CountOverflowFollowsTheErrorMode)
{
    {
        MsgBoxRecorder boxes;
        LCAU64 a;
        // 0x20000000 elements of 8 bytes make exactly 2^32 bytes, one more than a DWORD can hold.
        // In mode 0 the call must return false without a box and without touching the count.
        EXPECT_FALSE(a.InsElem(0, nullptr, 0x20000000));
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(a.GetCount(), 0u);
    }
    {
        MsgBoxRecorder boxes;
        LCAU64 a(TRUE, TRUE);
        // The same request with both mode flags set shows one box and then throws.
        EXPECT_EQ(ThrownClass([&] { a.InsElem(0, nullptr, 0x20000000); }), "LCOverflowException");
        EXPECT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Last().text.find("Ошибка при вставке/добавлении элементов коллекции (ERR_ON_COUNTOVERFLOW)"),
                  std::string::npos);
    }
    LCADWORD a;
    const int wrongSize = 0;
    // The qualified name selects the base overload, which takes the element size explicitly. Size
    // 2 does not match the 4-byte elements, and mode 0 turns that into a false.
    EXPECT_FALSE(a.LCCollect::InsElem(0, &wrongSize, 2, 1));  // a foreign element size is refused
    EXPECT_EQ(a.GetCount(), 0u);
}

// With a template only the first new element is filled from it, and the rest are copied from that
// first one. Without a template ConstructElem is asked once, for the first element; if it
// declines, there is nothing to copy. The creation notices come after all the copies, so a handler
// sees the finished group. A count of 0 succeeds without calling a hook.
TEST(LCCollect, TemplateInsertHookOrder)
{
    struct Case {
        const char* what;
        bool tmpl, construct;
        DWORD count;
        std::vector<std::string> log;
    };
    // In "ins 1 4 3" the numbers are index, element size and count; in "copy 2 1" they are target
    // and source index.
    const Case cases[] = {
        {"template x3", true, true, 3, {"ins 1 4 3", "copy 2 1", "copy 3 1", "created 1 9", "created 2 9", "created 3 9"}},
        {"constructed x2", false, true, 2, {"ins 1 4 2", "construct 1", "copy 2 1", "created 1 42", "created 2 42"}},
        {"not constructed", false, false, 2, {"ins 1 4 2", "construct 1", "created 1", "created 2"}},
        {"none", true, true, 0, {}},
    };
    for (const Case& c : cases) {
        Logged l;
        l.InsElem(0, 5);
        l.InsElem(1, 6);
        // The two setup insertions were logged as well and must not count.
        l.log.clear();
        l.construct = l.filled = c.construct;
        const int nine = 9;
        EXPECT_TRUE(l.InsElem(1, c.tmpl ? &nine : nullptr, c.count)) << c.what;
        EXPECT_EQ(l.log, c.log) << c.what;
        EXPECT_EQ(l.GetCount(), 2 + c.count) << c.what;
        EXPECT_EQ(l[0], 5) << c.what;
        // The element that stood at index 1 is pushed behind the group: after three insertions it
        // is at index 4.
        EXPECT_EQ(l[1 + c.count], 6) << c.what;
    }
    Logged l;
    l.InsElem(0, 5);
    l.insOk = false;
    l.log.clear();
    EXPECT_FALSE(l.InsElem(0, 7, 2));
    EXPECT_EQ(l.log, (std::vector<std::string>{"ins 0 4 2"}));
    EXPECT_EQ(l.GetCount(), 1u);
    // After a refusal the block is still one 4-byte element long, so no room for the two refused
    // elements is left behind.
    EXPECT_EQ(l.GetMem().GetSize(), 4u);
    EXPECT_EQ(l[0], 5);
}

TEST(LCCollect, DeleteAndReplaceAskBeforeNotifying)
{
    Logged l;
    for (int v : {10, 11, 12, 13})
        l.AddElem(v);
    l.log.clear();
    l.delOk = false;
    EXPECT_FALSE(l.DelElem(1, 2));
    // The numbers are index, count and bytes: two elements of 4 bytes give 8.
    EXPECT_EQ(l.log, (std::vector<std::string>{"askdel 1 2 8"}));
    l.delOk = true;
    l.log.clear();
    EXPECT_TRUE(l.DelElem(1, 2));
    // The notices carry the old indices and values, so they run while the elements are still in
    // the block. An owning list depends on this to reach its pointers.
    EXPECT_EQ(l.log, (std::vector<std::string>{"askdel 1 2 8", "deleted 1 11", "deleted 2 12"}));
    l.log.clear();
    l.repOk = false;
    EXPECT_FALSE(l.RepElem(0, 20));
    EXPECT_EQ(l.log, (std::vector<std::string>{"askrep 0 4 1 4"}));
    l.repOk = true;
    l.log.clear();
    EXPECT_TRUE(l.RepElem(0, 20, 2));
    // The collection is 10, 13 by now. Both old elements are reported as deleted before the new
    // value is copied and announced.
    EXPECT_EQ(l.log, (std::vector<std::string>{"askrep 0 4 2 8", "deleted 0 10", "deleted 1 13", "copy 1 0",
                                               "created 0 20", "created 1 20"}));

    // An owning list that refuses keeps its pointees alive (the sanitizer sees any use after free).
    OwningPtrs p;
    p.AddElem(new std::string("a"));
    p.AddElem(new std::string("b"));
    p.refuse = true;
    EXPECT_FALSE(p.DelElem(0, 1));
    // A refused replacement does not take over the new pointer, so the test still owns it and
    // frees it. RepElem is given the address of the pointer because the pointer itself is the
    // element.
    std::string* fresh = new std::string("c");
    EXPECT_FALSE(p.RepElem(1, &fresh));
    delete fresh;
    EXPECT_EQ(*static_cast<std::string*>(p[0]), "a");
    EXPECT_EQ(*static_cast<std::string*>(p[1]), "b");
    p.refuse = false;
    EXPECT_TRUE(p.DelElem(0, 1));
    EXPECT_EQ(*static_cast<std::string*>(p[0]), "b");
}

TEST(LCCollect, MoveElem)
{
    // The target is the index of the group's first element after the move, counted with the group
    // taken out. For "ABCD" moved 0 to 1 by 2, removing AB leaves CD, and inserting AB at index 1
    // gives CABD. Moving to the same place and moving 0 elements succeed and change nothing.
    const struct {
        const char* in;
        DWORD from, to, count;
        const char* out;
    } cases[] = {
        {"ABC", 0, 2, 1, "BCA"}, {"ABC", 2, 0, 1, "CAB"}, {"ABCD", 0, 1, 2, "CABD"}, {"ABCDE", 3, 0, 2, "DEABC"},
        {"ABCDE", 1, 3, 2, "ADEBC"}, {"ABC", 1, 1, 1, "ABC"}, {"ABC", 1, 2, 0, "ABC"},
    };
    for (const auto& c : cases) {
        LCCollectCSET<char> a = Make(c.in);
        EXPECT_TRUE(a.MoveElem(c.from, c.to, c.count));
        EXPECT_EQ(Chars(a), c.out) << c.in << " " << c.from << "->" << c.to << " x" << c.count;
    }
}

TEST(LCCollect, CopyOverlappingGroups)
{
    // Source and target ranges may overlap, and the result must be as if the source had been read
    // first. Copying ABC one place on gives AABCE; a naive forward loop would give AAAAE.
    const struct {
        DWORD from, to, count;
        const char* out;
    } cases[] = {
        {0, 1, 3, "AABCE"}, {2, 0, 3, "CDEDE"}, {1, 3, 2, "ABCBC"}, {4, 0, 1, "EBCDE"}, {2, 2, 2, "ABCDE"},
    };
    for (const auto& c : cases) {
        LCCollectCSET<char> a = Make("ABCDE");
        EXPECT_TRUE(a.CopyElem(c.from, c.to, c.count));
        EXPECT_EQ(Chars(a), c.out) << c.from << "->" << c.to << " x" << c.count;
    }
    LCCollectCSET<char> a = Make("ABCDE");
    // The arguments are source, target, group length and the number of elements to fill. Here one
    // A is repeated over indices 2 to 4.
    EXPECT_TRUE(a.CopyGroup(0, 2, 1, 3));
    EXPECT_EQ(Chars(a), "ABAAA");
    LCCollectCSET<char> b = Make("ABCDE");
    // The group AB fills indices 1 to 4 as ABAB. Index 1 belongs to both source and target, so B
    // must not be lost when A is written over it.
    EXPECT_TRUE(b.CopyGroup(0, 1, 2, 4));
    EXPECT_EQ(Chars(b), "AABAB");
}

TEST(LCCollect, PointerArrayFindAndTemplateFromInside)
{
    LCAPtr p;
    int x = 0, y = 0;
    p.AddElem(&x);
    p.AddElem(&y);
    p.AddElem(&x);
    // &x is stored at 0 and 2, and the search returns the lower index.
    EXPECT_EQ(p.FindElem(&x), 0u);
    EXPECT_EQ(p.FindElem(&y), 1u);
    EXPECT_EQ(p.FindElem(nullptr), LCCOLL_NOT_FOUND);
    EXPECT_EQ(p.GetConstElemSize(), sizeof(void*));

    // The template is an element of the array itself and moves while the block grows.
    LCAint a;
    a.AddElem(-3);
    a.AddElem(4);
    // Three copies of 4 go in front, which pushes -3 and the original 4 to indices 3 and 4.
    EXPECT_TRUE(a.InsElem(0, a[1], 3));
    EXPECT_TRUE(a.RepElem(4, a[0]));
    std::vector<int> got;
    for (DWORD i = 0; i < a.GetCount(); ++i)
        got.push_back(a[i]);
    EXPECT_EQ(got, (std::vector<int>{4, 4, 4, -3, 4}));
}

TEST(LCCollect, CopyAndErrorModeSetter)
{
    LCAU64 a;
    a.AddElem(0x1122334455667788ull, 2);
    LCAU64 b(a);
    EXPECT_EQ(b.GetCount(), 2u);
    EXPECT_EQ(b[1], 0x1122334455667788ull);
    EXPECT_EQ(b.GetErrMode(), 0u);
    b.SetErrMode(FALSE, TRUE);
    EXPECT_EQ(b.GetErrMode(), LC_ERRMODE_THROW);
    // Size 3 does not fit the 8-byte elements. The mismatch that is a quiet false in mode 0
    // becomes an exception once the throw flag is set.
    EXPECT_EQ(ThrownClass([&] { b.LCCollect::InsElem(0, nullptr, 3, 1); }), "LCCollectionException");
    EXPECT_EQ(b.GetCount(), 2u);
}

TEST(LCRingIndex, MapsAndChecks)
{
    // Index i maps to (2 + i) mod 5, so 2 is the last index before the wrap: it maps to 4, and 3
    // maps to 0.
    const LCRingIndex r(5, 7);  // start reduced to 2
    EXPECT_EQ(r.GetStart(), 2u);
    const DWORD expected[] = {2, 3, 4, 0, 1};
    for (DWORD i = 0; i < 5; ++i)
        EXPECT_EQ(r[i], expected[i]);
    EXPECT_EQ(ThrownClass([&] { r.Map(5); }), "LCBoundException");
    // With a count of 0 there is nothing to reduce by, so the start becomes 0 and index 0 is
    // already out of bounds.
    const LCRingIndex empty(0, 3);
    EXPECT_EQ(empty.GetStart(), 0u);
    EXPECT_EQ(ThrownClass([&] { empty.Map(0); }), "LCBoundException");
}
