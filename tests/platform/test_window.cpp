/*
 * Checks the window layer by recording what each window receives. Tests create RecWnd objects,
 * whose WindowProc logs a message and then lets an optional hook answer it, and drive them by
 * direct sends, by passes over the posted queue or by timer ticks. Time comes either from a clock
 * the test moves by hand or from the real event loop through RunUntil. The queue and the timer
 * clock outlive a single test, so the fixture drains the first and resets the second after each
 * one.
 */
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "platform/Window.h"
#include "platform/WindowTimer.h"
#include "tests/common/MsgBoxRecorder.h"

namespace {

struct Received {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A window that records what it receives and answers through an optional hook.
class RecWnd : public CWnd {
public:
    RecWnd() { CreateHandle(); }
    // The handle is destroyed here, while log and hook still exist and the override is still in
    // force, so WM_DESTROY can reach WindowProc.
    ~RecWnd() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Logging comes before the hook, so a message whose hook throws is still recorded, and one
        // whose hook starts a nested pass stands ahead of the messages that pass delivers.
        log.push_back({m_hWnd, message, wParam, lParam});
        return hook ? hook(message, wParam, lParam) : 0;
    }

    std::vector<Received> log;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> hook;
};

class TextException : public CException {
public:
    // Only the pointer is kept, so the text must outlive the exception; the tests pass string
    // literals.
    explicit TextException(const char* text) : m_text(text) {}
    BOOL GetErrorMessage(LPSTR buf, UINT size, PUINT help) const override
    {
        return CopyMessage(m_text, buf, size, help);
    }
    const char* m_text;
};

QCoreApplication* App()
{
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return QCoreApplication::instance();
}

// Runs the event loop until the condition holds or 30 seconds pass (only a fault waits that long).
bool RunUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(30000);
    // The condition is tested before the deadline and before any event is processed, so a
    // condition that already holds returns true without running the loop.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    void TearDown() override
    {
        // One pass leaves behind what its handlers post, so passes repeat until one delivers
        // nothing. The windows of the test body are already gone by now.
        while (PumpPostedMessages()) {
        }
        UseManualTimerClock(false);
    }
};

}  // namespace

TEST_F(WindowTest, HandlesAreNeverReusedAndDestroyKeepsTheObject)
{
    RecWnd a;
    const HWND first = a.GetSafeHwnd();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(IsWindow(first));
    // A window that has a live handle refuses to create a second one.
    EXPECT_FALSE(a.CreateHandle());

    // WM_DESTROY arrives while the handle is still alive.
    bool aliveInDestroy = false;
    a.hook = [&](UINT msg, WPARAM, LPARAM) {
        if (msg == WM_DESTROY)
            aliveInDestroy = IsWindow(first) != FALSE;
        return LRESULT(0);
    };
    EXPECT_TRUE(a.DestroyWindow());
    EXPECT_TRUE(aliveInDestroy);
    // DestroyWindow delivers WM_DESTROY before it returns, and it is the only message the window
    // has seen so far.
    ASSERT_EQ(a.log.size(), 1u);
    EXPECT_EQ(a.log[0].message, WM_DESTROY);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(a.GetSafeHwnd(), nullptr);
    // With the handle gone there is nothing left to destroy, so a second call reports failure and
    // sends nothing.
    EXPECT_FALSE(a.DestroyWindow());

    // Created again: a new handle; the stale one stays dead.
    ASSERT_TRUE(a.CreateHandle());
    EXPECT_NE(a.GetSafeHwnd(), first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(SendMessage(first, WM_USER, 0, 0), 0);
    EXPECT_EQ(CWnd::FromHandle(a.GetSafeHwnd()), &a);
    EXPECT_EQ(CWnd::FromHandle(first), nullptr);

    // Deleting an object releases its handle without a message.
    HWND gone;
    {
        // A plain CWnd has no destructor of the test's own that calls DestroyWindow, so the base
        // class alone must give the handle up.
        CWnd plain;
        plain.CreateHandle();
        gone = plain.GetSafeHwnd();
        EXPECT_TRUE(IsWindow(gone));
    }
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(DestroyWindow(gone));
}

TEST_F(WindowTest, SendIsDirectAndOnlyOnTheUIThread)
{
    RecWnd a;
    a.hook = [](UINT, WPARAM wp, LPARAM lp) { return static_cast<LRESULT>(wp) + lp; };
    // The value needs more than 32 bits; cut to 32 it would be 0x56789ABC, and both the returned
    // sum and the logged wParam would differ.
    const WPARAM wide = static_cast<WPARAM>(0x123456789ABCull);
    EXPECT_EQ(SendMessage(a.GetSafeHwnd(), WM_USER + 1, wide, 1), static_cast<LRESULT>(wide + 1));
    ASSERT_EQ(a.log.size(), 1u);
    EXPECT_EQ(a.log[0].message, WM_USER + 1);
    EXPECT_EQ(a.log[0].wParam, wide);

    LRESULT offThread = -1;
    BOOL seenAlive = FALSE;
    DWORD error = 0;
    // IsWindow answers on any thread, but SendMessage refuses to run a handler off the UI thread.
    // The error is read on the worker itself, right after the failed send, and join makes the
    // three results readable here.
    std::thread worker([&] {
        seenAlive = IsWindow(a.GetSafeHwnd());
        offThread = SendMessage(a.GetSafeHwnd(), WM_USER + 2, 7, 7);
        error = GetLastError();
    });
    worker.join();
    EXPECT_TRUE(seenAlive);
    EXPECT_EQ(offThread, 0);
    EXPECT_EQ(error, ERROR_WRONG_THREAD);
    // Still the one entry from the first send: the refused message never reached WindowProc.
    EXPECT_EQ(a.log.size(), 1u);
}

TEST_F(WindowTest, HandlerExceptionsAreReportedAtTheDeliveryPoint)
{
    MsgBoxRecorder boxes;
    RecWnd a;
    // Exceptions of the CException family are thrown as pointers and standard ones by value. The
    // three failing messages cover the three ways in: a direct send, the posted queue and a timer.
    a.hook = [](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_USER)
            throw new TextException("Сбой обработчика");
        if (msg == WM_USER + 1)
            throw std::runtime_error("std failure");
        if (msg == WM_TIMER)
            throw new TextException("Сбой таймера");
        return 1;
    };
    // A send whose handler throws returns 0; the hook's normal answer would be 1.
    EXPECT_EQ(SendMessage(a.GetSafeHwnd(), WM_USER, 0, 0), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Сбой обработчика");
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONERROR);

    ASSERT_TRUE(PostMessage(a.GetSafeHwnd(), WM_USER + 1, 0, 0));
    // A message counts as delivered even if its handler throws, so the pass still returns 1. The
    // same holds for the timer tick below.
    EXPECT_EQ(PumpPostedMessages(), 1u);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, "std failure");

    UseManualTimerClock(true);
    ASSERT_EQ(SetTimer(a.GetSafeHwnd(), 5, 100, nullptr), 5u);
    EXPECT_EQ(AdvanceTimerClock(100), 1u);
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(boxes.Last().text, "Сбой таймера");
    // After three failures the window still takes messages and returns the hook's own answer.
    EXPECT_EQ(SendMessage(a.GetSafeHwnd(), WM_USER + 2, 0, 0), 1);
}

TEST_F(WindowTest, PostedMessagesWaitForTheQueueAndDropDeadWindows)
{
    RecWnd a;
    auto b = std::make_unique<RecWnd>();
    const HWND hb = b->GetSafeHwnd();
    ASSERT_TRUE(PostMessage(a.GetSafeHwnd(), WM_USER, 1, -1));
    ASSERT_TRUE(PostMessage(hb, WM_USER, 2, 0));
    ASSERT_TRUE(PostMessage(a.GetSafeHwnd(), WM_USER, 3, 0));
    EXPECT_TRUE(a.log.empty());
    EXPECT_EQ(PostedMessageCount(), 3u);

    b.reset();  // gone before delivery
    EXPECT_FALSE(PostMessage(hb, WM_USER, 4, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    // A handler that posts again is not called twice in one pass.
    a.hook = [&](UINT, WPARAM wp, LPARAM) {
        if (wp == 3)
            PostMessage(a.GetSafeHwnd(), WM_USER, 5, 0);
        return LRESULT(0);
    };
    // Three entries are taken from the queue, the one for the destroyed window included, though
    // only two reach a handler. The message with wParam 5, posted during the pass, stays queued
    // for the next one.
    EXPECT_EQ(PumpPostedMessages(), 3u);
    ASSERT_EQ(a.log.size(), 2u);
    EXPECT_EQ(a.log[0].wParam, 1u);
    EXPECT_EQ(a.log[0].lParam, -1);
    EXPECT_EQ(a.log[1].wParam, 3u);
    EXPECT_EQ(PostedMessageCount(), 1u);
    EXPECT_EQ(PumpPostedMessages(), 1u);
    EXPECT_EQ(a.log.back().wParam, 5u);
}

// A handler that runs a pass of its own (a nested message loop) gets what the outer pass has taken
// before anything posted later, so the order of posting holds across the two passes.
TEST_F(WindowTest, NestedPassKeepsThePostingOrder)
{
    RecWnd a;
    size_t nested = 0;
    // With 1, 2 and 3 queued, the outer pass delivers 1, whose handler posts 4 and starts the
    // inner pass. That one delivers 2, 3 and 4 and returns 3, which leaves the outer pass with a
    // count of 1.
    a.hook = [&](UINT, WPARAM wp, LPARAM) {
        if (wp == 1) {
            PostMessage(a.GetSafeHwnd(), WM_USER, 4, 0);
            nested = PumpPostedMessages();
        }
        return LRESULT(0);
    };
    for (WPARAM i = 1; i <= 3; ++i)
        ASSERT_TRUE(PostMessage(a.GetSafeHwnd(), WM_USER, i, 0));
    EXPECT_EQ(PumpPostedMessages(), 1u);  // the rest went in the nested pass
    EXPECT_EQ(nested, 3u);
    ASSERT_EQ(a.log.size(), 4u);
    for (size_t i = 0; i < a.log.size(); ++i)
        EXPECT_EQ(a.log[i].wParam, i + 1);
    EXPECT_EQ(PostedMessageCount(), 0u);
}

// Several threads post to two windows through the event loop; one window is destroyed halfway.
TEST_F(WindowTest, PostsFromThreadsArriveInOrderAndNeverAtADeadWindow)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 400;
    RecWnd live;
    RecWnd doomed;
    // The value is copied because GetSafeHwnd returns null once the window is destroyed, while the
    // workers must go on posting to the stale handle.
    const HWND hDoomed = doomed.GetSafeHwnd();
    // Plain variables are enough here: the hook runs on the thread that runs the loop, which is
    // also the one that sets the flag. Only `finished` is written by the workers and has to be
    // atomic.
    bool destroyed = false;
    int afterDestroy = 0;
    doomed.hook = [&](UINT msg, WPARAM, LPARAM) {
        // WM_DESTROY is left out because it is part of the destruction itself; any other message
        // after it is a fault.
        if (msg != WM_DESTROY && destroyed)
            ++afterDestroy;
        return LRESULT(0);
    };

    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                PostMessage(live.GetSafeHwnd(), WM_USER, static_cast<WPARAM>(t), i);
                PostMessage(hDoomed, WM_USER, static_cast<WPARAM>(t), i);
            }
            finished.fetch_add(1);
        });

    // Half of the 4 * 400 = 1600 messages for the live window is 800, a point at which the doomed
    // window has had traffic too.
    ASSERT_TRUE(RunUntil([&] { return live.log.size() >= kThreads * kEach / 2; }));
    doomed.DestroyWindow();
    destroyed = true;
    ASSERT_TRUE(RunUntil([&] { return finished.load() == kThreads && live.log.size() == kThreads * kEach; }));
    for (auto& w : workers)
        w.join();
    // The live window has everything by now, but entries for the dead handle may still be queued;
    // they must be passed over before the counter is checked.
    RunUntil([] { return PostedMessageCount() == 0; });

    EXPECT_EQ(afterDestroy, 0);
    EXPECT_FALSE(IsWindow(hDoomed));
    // Order is promised per sending thread, not between threads, so each thread has its own
    // expected lParam. After thread 2 delivers 0, its next message must carry 1, whatever the
    // others sent in between.
    std::vector<LPARAM> next(kThreads, 0);
    for (const Received& r : live.log) {
        ASSERT_LT(r.wParam, static_cast<WPARAM>(kThreads));
        EXPECT_EQ(r.lParam, next[r.wParam]) << "thread " << r.wParam;
        next[r.wParam] = r.lParam + 1;
    }
    EXPECT_EQ(live.log.size(), static_cast<size_t>(kThreads * kEach));
}

TEST_F(WindowTest, TimersTickPerWindowAndId)
{
    UseManualTimerClock(true);
    RecWnd a;
    RecWnd b;
    const HWND ha = a.GetSafeHwnd();
    // SetTimer returns the id on success and 0 on refusal. Id 0, a callback function and a null
    // window are all refused.
    EXPECT_EQ(SetTimer(ha, 0, 100, nullptr), 0u);
    EXPECT_EQ(SetTimer(ha, 7, 100, [](HWND, UINT, UINT_PTR, DWORD) {}), 0u);
    EXPECT_EQ(SetTimer(nullptr, 7, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    ASSERT_EQ(SetTimer(ha, 1, 1000, nullptr), 1u);
    ASSERT_EQ(SetTimer(ha, 2, 300, nullptr), 2u);
    // The same id on another window is a separate timer, so it neither replaces the one on the
    // first window nor adds to its count.
    ASSERT_EQ(SetTimer(b.GetSafeHwnd(), 1, 700, nullptr), 1u);
    EXPECT_EQ(TimerCount(ha), 2u);

    EXPECT_EQ(AdvanceTimerClock(999), 4u);  // a:2 at 300, 600, 900; b:1 at 700
    EXPECT_EQ(AdvanceTimerClock(1), 1u);    // a:1 at 1000
    for (const Received& r : a.log) {
        EXPECT_EQ(r.message, WM_TIMER);
        EXPECT_EQ(r.lParam, 0);
    }
    // Ticks are logged in order of due time: id 2 at 300, 600 and 900, then id 1 at 1000.
    ASSERT_EQ(a.log.size(), 4u);
    EXPECT_EQ(a.log[0].wParam, 2u);
    EXPECT_EQ(a.log[3].wParam, 1u);
    ASSERT_EQ(b.log.size(), 1u);
    EXPECT_TRUE(KillTimer(b.GetSafeHwnd(), 1));

    // Setting an existing id restarts it with the new period.
    a.log.clear();
    AdvanceTimerClock(150);  // a:2 was due at 1200, now 1150
    // Restarted at 1150 with a period of 400, the timer is due at 1550: 399 ms later nothing
    // ticks, and one more brings it. The count stays at 2 because the id is replaced, not added.
    ASSERT_EQ(SetTimer(ha, 2, 400, nullptr), 2u);
    EXPECT_EQ(AdvanceTimerClock(399), 0u);
    EXPECT_EQ(AdvanceTimerClock(1), 1u);
    EXPECT_EQ(TimerCount(ha), 2u);

    EXPECT_TRUE(KillTimer(ha, 2));
    EXPECT_FALSE(KillTimer(ha, 2));
    a.log.clear();
    // The clock goes from 1550 to 6550, so id 1 ticks at 2000, 3000, 4000, 5000 and 6000, and the
    // killed id 2 not once.
    AdvanceTimerClock(5000);
    for (const Received& r : a.log)
        EXPECT_EQ(r.wParam, 1u);
    EXPECT_EQ(a.log.size(), 5u);

    // Destroying the window kills its timers; a new handle starts with none.
    a.DestroyWindow();
    EXPECT_EQ(TimerCount(ha), 0u);
    a.CreateHandle();
    EXPECT_EQ(TimerCount(a.GetSafeHwnd()), 0u);
    EXPECT_EQ(TimerCount(), 0u);
}

TEST_F(WindowTest, TimerHandlersMayKillOtherTimersOfTheSamePass)
{
    UseManualTimerClock(true);
    RecWnd a;
    const HWND ha = a.GetSafeHwnd();
    // Both timers fall due at 100. The handler of id 1 kills id 2 before its turn, so only one
    // tick is delivered, and the new id 3 is due at 150, ahead of the next tick of id 1 at 200.
    a.hook = [&](UINT msg, WPARAM id, LPARAM) {
        if (msg == WM_TIMER && id == 1) {
            KillTimer(ha, 2);
            SetTimer(ha, 3, 50, nullptr);
        }
        return LRESULT(0);
    };
    SetTimer(ha, 1, 100, nullptr);
    SetTimer(ha, 2, 100, nullptr);
    EXPECT_EQ(AdvanceTimerClock(100), 1u);
    ASSERT_EQ(a.log.size(), 1u);
    EXPECT_EQ(AdvanceTimerClock(50), 1u);
    EXPECT_EQ(a.log.back().wParam, 3u);
}

TEST_F(WindowTest, TimersRunOnTheEventLoop)
{
    RecWnd a;
    ASSERT_EQ(SetTimer(a.GetSafeHwnd(), 9, 10, nullptr), 9u);
    // The clock is the real one here. Waiting for two ticks shows that the timer repeats and is
    // not a single shot.
    ASSERT_TRUE(RunUntil([&] { return a.log.size() >= 2; }));
    EXPECT_EQ(a.log[0].message, WM_TIMER);
    EXPECT_EQ(a.log[0].wParam, 9u);
    KillTimer(a.GetSafeHwnd(), 9);
}
