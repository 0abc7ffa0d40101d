/*
 * Drives a list box through its own calls, raw window messages and mouse events sent to its view,
 * then checks the selection, the tooltip and the scroll extent. The parent collects the command
 * notices, so a test can compare exactly what the list reported. Tests that use the fixture's list
 * call Make first, as the fixture itself creates no control. Tooltip checks either force the tip
 * up with Popup or move a manual clock, so no real time has to pass.
 */
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/UiTestParent.h"
#include "ui/CDialogEx.h"
#include "ui/LCListBox.h"

namespace {
using AppFirst = UiTestApp;

using CommandParent = UiCommandParent;

// Input events name a device of their own: Qt's default devices would be made on first use and
// outlive the application object at exit.
const QPointingDevice* TestMouse()
{
    // Made on the first call and shared by later events. Nothing deletes it, so no destructor runs
    // for it at exit.
    static const QPointingDevice* const device =
        new QPointingDevice(QStringLiteral("test mouse"), 2, QInputDevice::DeviceType::Mouse,
                            QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
    return device;
}

// Takes viewport coordinates. sendEvent delivers at once, so the handlers have finished when this
// returns and the caller can check the result on the next line.
void Mouse(LCListBox& list, QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::NoButton)
{
    QWidget* vp = list.GetView()->viewport();
    // Qt wants both the button that caused the event and the buttons held down. Only a press has
    // its button in the held set; a move passes NoButton for both.
    QMouseEvent e(type, QPointF(x, y), vp->mapToGlobal(QPointF(x, y)), button,
                  type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier, TestMouse());
    QCoreApplication::sendEvent(vp, &e);
}

class ListBoxTest : public ::testing::Test {
protected:
    // Fills the list with short, long and short texts; only the second is wider than the 100-pixel
    // box. Three rows of 16 pixels end at 48, so the points at y 90 and 95 used by the tests lie
    // below the last item. It returns void because ASSERT_TRUE needs that.
    void Make(DWORD style)
    {
        ASSERT_TRUE(list.Create(WS_CHILD | style, RECT{10, 10, 110, 110}, &parent, 1103));
        list.AddString("Коротко");
        list.AddString("Очень длинный текст, который в список не входит");
        list.AddString("Ещё");
        list.SetItemHeight(0, 16);
    }
    // Declaration order matters: widgets need a living application object, and members are
    // destroyed in reverse, so the list goes before its parent and the parent before the
    // application.
    AppFirst app;
    CommandParent parent;
    LCListBox list;
};

TEST_F(ListBoxTest, SelectItemSelectsAndNotifies)
{
    struct Case {
        DWORD style;
        bool multi;
    };
    for (const Case c : {Case{0, false}, Case{LBS_EXTENDEDSEL, true}, Case{LBS_MULTIPLESEL, true}}) {
        LCListBox l;
        CommandParent p;
        ASSERT_TRUE(l.Create(WS_CHILD | c.style, RECT{0, 0, 100, 100}, &p, 7));
        l.AddString("a");
        l.AddString("b");
        l.SelectItem(0);
        l.SelectItem(1);
        EXPECT_EQ(l.GetSel(1), 1);
        // With single selection, selecting item 1 drops item 0; the two multi-selection styles
        // keep both.
        EXPECT_EQ(l.GetSel(0), c.multi ? 1 : 0) << c.style;
        // One notice per SelectItem call, with control id 7 in the low word and the notification
        // code in the high word.
        EXPECT_EQ(p.commands, (std::vector<WPARAM>(2, MAKEWPARAM(7, LBN_SELCHANGE))));
    }
    // Control id 0 tells nobody.
    LCListBox quiet;
    CommandParent p;
    ASSERT_TRUE(quiet.Create(WS_CHILD, RECT{0, 0, 100, 100}, &p, 0));
    quiet.AddString("a");
    quiet.SelectItem(0);
    EXPECT_EQ(quiet.GetCurSel(), 0);
    EXPECT_TRUE(p.commands.empty());
}

TEST_F(ListBoxTest, TooltipOnlyForItemsWiderThanTheList)
{
    Make(0);
    ASSERT_TRUE(list.CreateToolTip());
    ASSERT_TRUE(list.CreateToolTip());  // once
    // The second call reports success but registers no second tool.
    EXPECT_EQ(list.m_ToolTip.GetToolCount(), 1);

    RECT r0, r1;
    list.GetItemRect(0, &r0);
    list.GetItemRect(1, &r1);
    // The short item: no tip.
    Mouse(list, QEvent::MouseMove, 5, r0.top + 3);
    EXPECT_EQ(list.m_nHoverItem, 0);
    // Popup asks for the tip at once instead of waiting for the delay. The hover item is already 0
    // here, so being over an item is not enough to show a tip.
    list.m_ToolTip.Popup();
    EXPECT_FALSE(list.m_ToolTip.IsShown());

    // The long one: its full text over the item.
    Mouse(list, QEvent::MouseMove, 5, r1.top + 3);
    Mouse(list, QEvent::MouseMove, 6, r1.top + 4);
    EXPECT_EQ(list.m_nHoverItem, 1);
    list.m_ToolTip.Popup();
    ASSERT_TRUE(list.m_ToolTip.IsShown());
    EXPECT_TRUE(list.m_bTipShown);
    EXPECT_EQ(list.m_ToolTip.GetShownText(), "Очень длинный текст, который в список не входит");
    POINT at{r1.left, r1.top};
    list.ListClientToScreen(&at);
    // An empty rectangle at the item's corner, grown by AdjustRect with TRUE from text area to tip
    // window, gives the position that puts the tip's text over the item's own. The list adds 2
    // pixels to the left edge.
    RECT tip{at.x, at.y, at.x, at.y};
    list.m_ToolTip.AdjustRect(&tip, TRUE);
    EXPECT_EQ(list.m_ToolTip.GetWidget()->pos(), QPoint(tip.left + 2, tip.top));

    // Leaving the items takes it down and clears the tool.
    Mouse(list, QEvent::MouseMove, 5, 95);
    EXPECT_FALSE(list.m_ToolTip.IsShown());
    EXPECT_FALSE(list.m_bTipShown);
    EXPECT_EQ(list.m_nHoverItem, -1);
    TOOLINFOA ti{};
    ti.hwnd = list.m_hWnd;
    ti.uId = 1;
    // The tool stays registered after the mouse leaves; only its text and rectangle are emptied.
    ASSERT_TRUE(list.m_ToolTip.GetToolInfo(&ti));
    EXPECT_STREQ(ti.lpszText, "");
    EXPECT_EQ(RectWidth(ti.rect), 0);
}

TEST_F(ListBoxTest, TooltipPopsUpAfterTheInitialDelay)
{
    Make(0);
    ASSERT_TRUE(list.CreateToolTip());
    UseManualTimerClock(true);
    RECT r1;
    list.GetItemRect(1, &r1);
    Mouse(list, QEvent::MouseMove, 5, r1.top + 3);
    Mouse(list, QEvent::MouseMove, 6, r1.top + 3);
    // One millisecond short of the delay, so the next single step is what brings the tip up.
    AdvanceTimerClock(static_cast<uint64_t>(list.m_ToolTip.GetDelayTime(TTDT_INITIAL)) - 1);
    EXPECT_FALSE(list.m_ToolTip.IsShown());
    AdvanceTimerClock(1);
    EXPECT_TRUE(list.m_ToolTip.IsShown());
    // It goes by itself after the display time.
    AdvanceTimerClock(static_cast<uint64_t>(list.m_ToolTip.GetDelayTime(TTDT_AUTOPOP)));
    EXPECT_FALSE(list.m_ToolTip.IsShown());
    // The list's own flag must follow even when the tip expires without any mouse event.
    EXPECT_FALSE(list.m_bTipShown);
    // Shown again, a click takes it down.
    list.m_ToolTip.Popup();
    ASSERT_TRUE(list.m_ToolTip.IsShown());
    Mouse(list, QEvent::MouseButtonPress, 6, r1.top + 3, Qt::LeftButton);
    EXPECT_FALSE(list.m_ToolTip.IsShown());
    UseManualTimerClock(false);
}

TEST_F(ListBoxTest, OutsideClickClearsTheSelection)
{
    Make(LBS_EXTENDEDSEL);
    list.m_bClearOnOutsideClick = true;
    list.SetSel(0, TRUE);
    list.SetSel(2, TRUE);
    // Drops notices from the setup, so the next comparison sees only the click's.
    parent.commands.clear();
    // Below the last item: the selection goes, the parent hears of it.
    EXPECT_EQ(::SendMessage(list.m_hWnd, WM_LBUTTONDOWN, 1, MAKELPARAM(5, 90)), 0);
    EXPECT_EQ(list.GetSelCount(), 0);
    // Two items are deselected by one click, yet the parent gets a single notice.
    EXPECT_EQ(parent.commands, (std::vector<WPARAM>{MAKEWPARAM(1103, LBN_SELCHANGE)}));
    // Nothing selected: the click is swallowed.
    EXPECT_NE(::SendMessage(list.m_hWnd, WM_LBUTTONDOWN, 1, MAKELPARAM(5, 90)), 0);
    EXPECT_EQ(parent.commands.size(), 1u);
    // A click on an item is the list's own.
    RECT r0;
    list.GetItemRect(0, &r0);
    EXPECT_EQ(::SendMessage(list.m_hWnd, WM_LBUTTONDOWN, 1, MAKELPARAM(5, r0.top + 2)), 0);

    // Single selection, through the view's own mouse event.
    LCListBox single;
    CommandParent p;
    ASSERT_TRUE(single.Create(WS_CHILD, RECT{0, 0, 100, 100}, &p, 9));
    single.AddString("a");
    single.m_bClearOnOutsideClick = true;
    single.SetCurSel(0);
    Mouse(single, QEvent::MouseButtonPress, 5, 90, Qt::LeftButton);
    // LB_ERR is how a single-selection list says that nothing is selected.
    EXPECT_EQ(single.GetCurSel(), LB_ERR);
    EXPECT_EQ(p.commands, (std::vector<WPARAM>{MAKEWPARAM(9, LBN_SELCHANGE)}));
}

TEST_F(ListBoxTest, HorizontalExtentFitsTheWidestItem)
{
    Make(0);
    list.UpdateHorizontalExtent();
    // Item 1 is the widest, so the extent is its text width plus 4 pixels.
    EXPECT_EQ(list.GetHorizontalExtent(), list.MeasureText(list.GetText(1)) + 4);
}
}  // namespace
