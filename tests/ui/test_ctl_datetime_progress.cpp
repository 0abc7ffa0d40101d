// The date-time picker and the progress bar.
#include <QDateTimeEdit>
#include <QProgressBar>

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "tests/ui/UiTestParent.h"
#include "ui/CDateTimeCtrl.h"
#include "ui/CProgressCtrl.h"

TEST(CtlProgressTest, PositionStaysInTheRangeAndStepsWrap)
{
    UiTestApp app;
    UiTestParent parent;
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(0, RECT{0, 0, 100, 10}, &parent, 7));
    bar.SetRange32(0, 100);
    // SetStep and SetPos return the value they replace: 10 is the step a new bar starts with.
    EXPECT_EQ(bar.SetStep(1), 10);
    EXPECT_EQ(bar.SetPos(40), 0);
    EXPECT_EQ(bar.GetPos(), 40);
    bar.SetPos(150);
    EXPECT_EQ(bar.GetPos(), 100);
    bar.SetPos(-5);
    EXPECT_EQ(bar.GetPos(), 0);
    bar.SetStep(30);
    bar.SetPos(90);
    // 90 + 30 passes the top by 20, which becomes the new position; StepIt returns the position
    // before the step.
    EXPECT_EQ(bar.StepIt(), 90);
    EXPECT_EQ(bar.GetPos(), 20);  // past the top: from the bottom again
    // Both start outside the range, so the checks pass only if GetRange fills them.
    int lo = -1, hi = -1;
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    bar.DestroyWindow();
}

TEST(CtlDateTimeTest, RangeValueAndTheChangeNotice)
{
    UiTestApp app;
    // The text expected below is local time, so 09:05 needs the zone fixed to UTC. The setting
    // outlives this test in the process.
    setenv("TZ", "UTC", 1);
    tzset();
    UiTestParent parent;
    std::vector<UINT> notices;
    // The hook answers WM_NOTIFY itself; -1 leaves other messages to the default handling.
    parent.m_hook = [&](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        if (message != WM_NOTIFY)
            return -1;
        notices.push_back(reinterpret_cast<const NMHDR*>(lParam)->code);
        return 0;
    };
    CDateTimeCtrl picker;
    ASSERT_TRUE(picker.Create(0, RECT{0, 0, 200, 20}, &parent, 1112));
    ASSERT_TRUE(picker.SetFormat("HH:mm  d MMMM yyyy"));
    const LONGLONG first = 1714554307, last = first + 86400 * 3;  // 2024-05-01 09:05:07 UTC
    ASSERT_TRUE(picker.SetRange(first, last));
    LONGLONG a = 0, b = 0;
    picker.GetRange(a, b);
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, last);
    // Seconds the format does not show are kept; values outside the range are clamped.
    picker.SetTime(first + 61);
    // This is 09:06:08; a time read back from the shown text would lose the 8 seconds.
    EXPECT_EQ(picker.GetTime(), first + 61);
    picker.SetTime(first - 1000);
    EXPECT_EQ(picker.GetTime(), first);
    picker.SetTime(last + 1000);
    EXPECT_EQ(picker.GetTime(), last);
    EXPECT_EQ(picker.GetEdit()->text(), QStringLiteral("09:05  4 мая 2024"));
    // Only the operator's change is told.
    EXPECT_TRUE(notices.empty());
    // Setting the Qt editor directly plays the operator. The time lies inside the range and
    // differs from the current one, last, so it is a real change.
    picker.GetEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(first + 3600, Qt::UTC).toLocalTime());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], DTN_DATETIMECHANGE);
    picker.DestroyWindow();
}
