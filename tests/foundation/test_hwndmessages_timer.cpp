#include <gtest/gtest.h>

#include "platform/Window.h"
#include "platform/WindowTimer.h"
#include "foundation/LCWndTimer.h"

namespace {

class CountingTimer : public LCWndTimer {
public:
    void OnTick() override { ++ticks; }
    int ticks = 0;
};

// An owner whose WM_TIMER handler ticks its timer and counts the due ticks.
class TimerOwner : public CWnd {
public:
    TimerOwner() { CreateHandle(); }
    ~TimerOwner() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_TIMER) {
            ++timerMessages;
            if (timer.Tick(wParam))
                ++due;
        }
        return 0;
    }
    CountingTimer timer;
    int timerMessages = 0;
    int due = 0;
};

class WndTimerTest : public ::testing::Test {
protected:
    void SetUp() override { UseManualTimerClock(true); }
    void TearDown() override { UseManualTimerClock(false); }
    static void Advance(uint64_t ms) { AdvanceTimerClock(ms); }
    TimerOwner owner;
};

}  // namespace

TEST_F(WndTimerTest, DueOnTheThirtiethPeriodWithItsIdOnly)
{
    owner.timer.Configure(&owner, 7, 1000, 30);
    owner.timer.Start();
    ASSERT_TRUE(owner.timer.IsRunning());
    EXPECT_EQ(owner.timer.m_nRunningId, 7u);

    // Another id leaves the count alone.
    EXPECT_FALSE(owner.timer.Tick(8));
    EXPECT_EQ(owner.timer.m_nCounter, 0u);

    Advance(29999);
    EXPECT_EQ(owner.timerMessages, 29);
    EXPECT_EQ(owner.due, 0);
    EXPECT_EQ(owner.timer.m_nCounter, 29u);
    Advance(1);
    EXPECT_EQ(owner.due, 1);
    Advance(29999);
    EXPECT_EQ(owner.due, 1);
    Advance(1);
    EXPECT_EQ(owner.due, 2);
    EXPECT_EQ(owner.timer.ticks, 2);
    EXPECT_EQ(owner.timer.m_nCounter, 0u);
    EXPECT_TRUE(owner.timer.IsRunning());  // a due tick does not stop it
}

TEST_F(WndTimerTest, StartWhileRunningResetsTheCountAndKeepsThePhase)
{
    owner.timer.Configure(&owner, 3, 1000, 2);
    owner.timer.Start();
    Advance(1500);  // one tick at 1000
    EXPECT_EQ(owner.timer.m_nCounter, 1u);
    owner.timer.Start();
    EXPECT_EQ(owner.timer.m_nCounter, 0u);
    EXPECT_EQ(owner.timer.m_nRunningId, 3u);
    Advance(1499);  // tick at 2000 (not re-armed at 1500) counts 1
    EXPECT_EQ(owner.due, 0);
    Advance(1);  // tick at 3000 is due
    EXPECT_EQ(owner.due, 1);
}

TEST_F(WndTimerTest, StopAndDestructionAreSafeInEveryState)
{
    const HWND h = owner.GetSafeHwnd();

    // Without an owner Start only resets the counter.
    LCWndTimer orphan;
    orphan.m_nCounter = 4;
    orphan.Start();
    EXPECT_FALSE(orphan.IsRunning());
    EXPECT_EQ(orphan.m_nCounter, 0u);
    EXPECT_FALSE(orphan.Tick(0));

    // A refused SetTimer (id 0) leaves the timer stopped.
    LCWndTimer zero;
    zero.Configure(&owner, 0, 100, 1);
    zero.Start();
    EXPECT_EQ(zero.m_nRunningId, 0u);

    {
        LCWndTimer scoped;
        scoped.Configure(&owner, 11, 100, 1);
        scoped.Start();
        EXPECT_EQ(TimerCount(h), 1u);
        scoped.Stop();
        scoped.Stop();
        EXPECT_EQ(TimerCount(h), 0u);
        EXPECT_EQ(scoped.m_nRunningId, 0u);
        scoped.Start();
        EXPECT_EQ(TimerCount(h), 1u);
    }
    EXPECT_EQ(TimerCount(h), 0u);  // the destructor killed it

    // The owner's window goes: Stop clears the id without KillTimer.
    owner.timer.Configure(&owner, 5, 100, 1);
    owner.timer.Start();
    owner.DestroyWindow();
    EXPECT_FALSE(owner.timer.IsRunning());
    owner.timer.Stop();
    EXPECT_EQ(owner.timer.m_nRunningId, 0u);

    // Created again, a timer still marked running from the old window is set on the new one.
    owner.timer.Start();
    owner.CreateHandle();
    owner.timer.Start();
    EXPECT_TRUE(owner.timer.IsRunning());
    EXPECT_EQ(TimerCount(owner.GetSafeHwnd()), 1u);
    Advance(100);
    EXPECT_EQ(owner.timer.ticks, 1);
}
