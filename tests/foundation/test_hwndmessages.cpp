/*
 * Checks how a list of subscriber records delivers window messages. Real windows log what they
 * receive, so the tests can compare order, message number and both parameters across windows.
 * Records are held by pointer: the list calls through them while the test owns them, and handlers
 * may add, remove or free records in the middle of a notice. An announcing list also tells a
 * subscriber when it is added or removed; a quiet one sends only what is asked for.
 */
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Window.h"
#include "foundation/LCHWNDMessages.h"

namespace {

struct Got {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every subscriber window writes into one shared log, so the order across windows shows.
class SubWnd : public CWnd {
public:
    // The handle is created here, so a record can take it straight away. The log is held by
    // reference and must outlive the window.
    SubWnd(std::vector<Got>& log, LRESULT answer = 0) : m_log(log), m_answer(answer) { CreateHandle(); }
    ~SubWnd() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Kept out of the log, since tests destroy windows midway and then compare exact entry
        // counts.
        if (message == WM_DESTROY)
            return 0;
        // Logged before the hook runs, so an entry keeps its place even if the hook causes further
        // messages.
        m_log.push_back({m_hWnd, message, wParam, lParam});
        if (hook)
            hook(wParam);
        // Read after the hook, so a hook could still change the answer of the call in progress.
        return m_answer;
    }
    std::vector<Got>& m_log;
    LRESULT m_answer;
    std::function<void(WPARAM)> hook;
};

constexpr UINT kMsg = WM_USER + 0x20;

class HWNDMessagesTest : public ::testing::Test {
protected:
    // Three subscribers answering 0, 1, 0, subscribed to a quiet list (no added notices).
    void SubscribeThree(LCHWNDMessages& list)
    {
        // Messages are kMsg to kMsg + 2 and parameters 100 to 102, so an entry identifies its
        // record. Each record is allocated separately because the list keeps its address, which
        // growth of the vector must not move.
        for (int i = 0; i < 3; ++i) {
            wnds.push_back(std::make_unique<SubWnd>(log, i == 1 ? 1 : 0));
            recs.push_back(std::make_unique<LCHWNDMessage>(wnds.back()->GetSafeHwnd(), kMsg + i, 100 + i));
            list.AddElem(recs.back().get());
        }
    }
    // Declared first and so destroyed last: the windows hold a reference to it.
    std::vector<Got> log;
    std::vector<std::unique_ptr<SubWnd>> wnds;
    std::vector<std::unique_ptr<LCHWNDMessage>> recs;
};

}  // namespace

TEST_F(HWNDMessagesTest, EmptyListSendsNothing)
{
    LCHWNDMessages list;
    EXPECT_FALSE(list.Notify());
    EXPECT_FALSE(list.NotifyCommand(3, 0));
    EXPECT_EQ(list.FindByParam(0), LCCOLL_NOT_FOUND);
    EXPECT_TRUE(log.empty());
}

TEST_F(HWNDMessagesTest, EverySubscriberIsCalledAndAnyNonZeroAnswerCounts)
{
    LCHWNDMessages list;
    // Must come before subscribing; otherwise each added record would put a notice in the log.
    list.SetQuiet(true);
    SubscribeThree(list);
    ASSERT_TRUE(log.empty());

    // The answers are 0, 1, 0. Three entries show that the non-zero answer in the middle does not
    // end the round.
    EXPECT_TRUE(list.Notify());
    ASSERT_EQ(log.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i].hWnd, wnds[i]->GetSafeHwnd());
        EXPECT_EQ(log[i].message, kMsg + i);
        EXPECT_EQ(log[i].wParam, 0u);  // quiet
        EXPECT_EQ(log[i].lParam, 100 + i);
    }

    log.clear();
    // The given parameter replaces the record's own for this call: the last window gets 0x77, not
    // 102.
    EXPECT_TRUE(list.NotifyCommand(6, 0x77));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].lParam, 0x77);

    wnds[1]->m_answer = 0;
    EXPECT_FALSE(list.Notify());
}

TEST_F(HWNDMessagesTest, CodesOfAnnouncingAndQuietLists)
{
    struct Case {
        WPARAM code;
        WPARAM announcing;
        WPARAM quiet;
    };
    // An announcing list clears the bit of value 2 and sets the bit of value 1: code 6 (110
    // binary) arrives as 5 (101), and code 2 as 1. A quiet list passes the code through unchanged.
    const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 5, 4}, {5, 5, 5}, {6, 5, 6}, {7, 5, 7}};

    SubWnd wnd(log);
    LCHWNDMessage rec(wnd.GetSafeHwnd(), kMsg, 9);
    for (bool quiet : {false, true}) {
        LCHWNDMessages list;
        list.SetQuiet(quiet);
        list.AddElem(&rec);
        // Cleared after the add, because the announcing list has already sent its added notice by
        // then.
        log.clear();
        for (const Case& c : cases) {
            list.NotifyCommand(c.code, 0x1234);
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back().wParam, quiet ? c.quiet : c.announcing) << "code " << c.code << " quiet " << quiet;
            EXPECT_EQ(log.back().lParam, 0x1234);
        }
        list.Notify();
        EXPECT_EQ(log.back().wParam, quiet ? 0u : 1u);
        EXPECT_EQ(log.back().lParam, 9);
        EXPECT_EQ(log.size(), std::size(cases) + 1);
        list.DelElem(0, 1);
    }
}

TEST_F(HWNDMessagesTest, AddedAndRemovedNoticesComeBeforeTheCallReturns)
{
    SubWnd a(log);
    SubWnd b(log);
    LCHWNDMessage ra(a.GetSafeHwnd(), kMsg, 1);
    LCHWNDMessage rb(b.GetSafeHwnd(), kMsg + 1, 2);
    // Held by pointer so that the list can be destroyed while both windows still live and log.
    auto list = std::make_unique<LCHWNDMessages>();

    // The handler sees itself already in the list.
    DWORD seenCount = 0;
    // Runs inside AddElem, so the count it reads shows whether the record was stored before the
    // notice went out.
    a.hook = [&](WPARAM) { seenCount = list->GetCount(); };
    ASSERT_TRUE(list->AddElem(&ra));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].wParam, LCHWNDMSGS_ADDED);
    EXPECT_EQ(log[0].lParam, 1);
    EXPECT_EQ(seenCount, 1u);
    a.hook = nullptr;

    LCHWNDMessage* pb = &rb;  // a template insert takes the address of the pointer
    ASSERT_TRUE(list->InsElem(1, &pb));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].hWnd, b.GetSafeHwnd());
    EXPECT_EQ(log[1].wParam, LCHWNDMSGS_ADDED);

    // The notice still reaches the window being removed, and carries that record's own parameter,
    // 1.
    ASSERT_TRUE(list->DelElem(list->FindElem(&ra), 1));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].hWnd, a.GetSafeHwnd());
    EXPECT_EQ(log[2].wParam, LCHWNDMSGS_REMOVED);
    EXPECT_EQ(log[2].lParam, 1);

    // Destroying the list tells nobody.
    list.reset();
    EXPECT_EQ(log.size(), 3u);

    // A quiet list announces nothing.
    LCHWNDMessages quiet;
    quiet.SetQuiet(true);
    quiet.AddElem(&ra);
    quiet.DelElem(0, 1);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(HWNDMessagesTest, DestroyedSubscriberIsSkippedAndKept)
{
    LCHWNDMessages list;
    list.SetQuiet(true);
    SubscribeThree(list);
    const HWND dead = wnds[1]->GetSafeHwnd();
    wnds[1]->DestroyWindow();

    EXPECT_FALSE(list.Notify());  // the one that answered 1 is gone
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].hWnd, wnds[0]->GetSafeHwnd());
    EXPECT_EQ(log[1].hWnd, wnds[2]->GetSafeHwnd());
    // Skipping does not prune: the record stays, with its old handle, until someone removes it.
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetRecord(1)->m_hWnd, dead);

    // Removing a dead subscriber from an announcing list sends nothing.
    LCHWNDMessages announcing;
    // This add is silent too. The log still holding 2 entries below covers both calls.
    announcing.AddElem(recs[1].get());
    announcing.DelElem(0, 1);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(HWNDMessagesTest, ParameterIsComparedAtFullWidth)
{
    LCHWNDMessages list;
    list.SetQuiet(true);
    SubWnd wnd(log);
    // The low 32 bits are 5. A comparison cut to 32 bits would find this record, at index 0, when
    // searching for 5 instead of the one at index 1.
    const LPARAM high = static_cast<LPARAM>(0x100000005ll);
    LCHWNDMessage r0(wnd.GetSafeHwnd(), kMsg, high);
    LCHWNDMessage r1(wnd.GetSafeHwnd(), kMsg, 5);
    int channel = 0;
    LCHWNDMessage r2(wnd.GetSafeHwnd(), kMsg, reinterpret_cast<LPARAM>(&channel));
    list.AddElem(&r0);
    list.AddElem(&r1);
    list.AddElem(&r2);

    EXPECT_EQ(list.FindByParam(5), 1u);
    EXPECT_EQ(list.FindByParam(high), 0u);
    EXPECT_EQ(list.FindByParam(reinterpret_cast<LPARAM>(&channel)), 2u);
    EXPECT_EQ(list.FindByParam(6), LCCOLL_NOT_FOUND);

    list.Notify();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].lParam, high);
    EXPECT_EQ(reinterpret_cast<int*>(log[2].lParam), &channel);
}

TEST_F(HWNDMessagesTest, HandlersThatChangeTheListMakeNobodyMissTheNotice)
{
    LCHWNDMessages list;
    list.SetQuiet(true);
    SubscribeThree(list);

    // The first unsubscribes itself: the two others are still told.
    wnds[0]->hook = [&](WPARAM) { list.DelElem(list.FindElem(recs[0].get()), 1); };
    // Once record 0 is gone the others move down by one. A plain loop going on to index 1 would
    // then miss the second window, whose answer 1 makes this result true.
    EXPECT_TRUE(list.Notify());
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].hWnd, wnds[1]->GetSafeHwnd());
    EXPECT_EQ(log[2].hWnd, wnds[2]->GetSafeHwnd());
    EXPECT_EQ(list.GetCount(), 2u);

    // One removes and frees a later record: that one is skipped, never touched.
    log.clear();
    // Goes to the same window as the third record, so only the message number tells the two apart:
    // kMsg + 9 must not appear, kMsg + 2 must.
    auto extra = std::make_unique<LCHWNDMessage>(wnds[2]->GetSafeHwnd(), kMsg + 9, 0);
    list.AddElem(extra.get());
    wnds[1]->hook = [&](WPARAM) {
        list.DelElem(list.FindElem(extra.get()), 1);
        extra.reset();
    };
    list.NotifyCommand(1, 0);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].hWnd, wnds[1]->GetSafeHwnd());
    EXPECT_EQ(log[1].message, kMsg + 2);

    // One subscribes another record and destroys a later window: the new record waits for the next
    // notice, the dead window is skipped.
    log.clear();
    SubWnd late(log);
    LCHWNDMessage lateRec(late.GetSafeHwnd(), kMsg + 5, 0);
    wnds[1]->hook = [&](WPARAM) {
        // Keeps the record from being added twice if the hook runs again.
        if (list.FindElem(&lateRec) == LCCOLL_NOT_FOUND)
            list.AddElem(&lateRec);
        wnds[2]->DestroyWindow();
    };
    list.Notify();
    ASSERT_EQ(log.size(), 1u);
    // The second and third records plus the new one; the destroyed window's record still counts.
    EXPECT_EQ(list.GetCount(), 3u);
    wnds[1]->hook = nullptr;
    log.clear();
    list.Notify();
    // The dead record sits between the two live ones, so the new one is third in the list but
    // second in the log.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].hWnd, late.GetSafeHwnd());
}
