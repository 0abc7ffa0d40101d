/*
 * Checks how a dialog moves and stretches its controls when its client area changes, and how it
 * limits its own size. LayoutDlg registers its controls with the layout in InitLayout, picked by
 * m_mode, so the mode has to be set before Create. The tests then resize the window or call the
 * size handlers directly and compare the resulting geometry. Further tests cover the rounding that
 * shares out growth, the veto on closing and the relaying of mouse messages to the tooltip.
 */
#include <QListWidget>
#include <QPushButton>
#include <QMouseEvent>
#include <QWidget>
#include <string>

#include <gtest/gtest.h>

#include "tests/ui/test_gdi_app.h"
#include "ui/DlgTemplate.h"
#include "ui/LCDialog.h"

namespace {
constexpr UINT kTplLayout = 9001;
constexpr UINT kIdList = 100;
constexpr UINT kIdButton = 101;
constexpr UINT kIdUpper = 102;
constexpr UINT kIdLower = 103;

void RegisterTemplates()
{
    DlgTemplate t;
    t.id = kTplLayout;
    t.caption = "Проба";
    t.cx = 400;
    t.cy = 300;
    t.pixels = true;
    t.items = {
        {DlgCtl::ListBox, kIdList, "", 10, 10, 380, 250},
        {DlgCtl::PushButton, kIdButton, "OK", 320, 270, 70, 20},
        {DlgCtl::Edit, kIdUpper, "", 10, 10, 100, 40},
        {DlgCtl::Edit, kIdLower, "", 10, 60, 100, 40},
    };
    RegisterDlgTemplate(t);
}

// OnOK and OnCancel just count, so the dialog stays open and one test can send several commands to
// it.
class LayoutDlg : public LCDialog {
public:
    LayoutDlg() : LCDialog(kTplLayout) {}
    int m_mode = 0;  // 0: list and button, 1: two stacked edits, 2: a right-following button
    bool m_canClose = true;
    int m_oks = 0;
    int m_cancels = 0;

protected:
    // The controls are added before the base class runs. Code 10 makes a control grow both ways, 5
    // moves it with the bottom right corner and 1 with the right edge. Code 14 shares vertical
    // growth in a stack, here of 2 controls at positions 0 and 1.
    void InitLayout() override
    {
        if (m_mode == 0) {
            AddControl(10, GetDlgItem(kIdList)->GetSafeHwnd());
            AddControl(5, GetDlgItem(kIdButton)->GetSafeHwnd());
        } else if (m_mode == 1) {
            AddControl(14, GetDlgItem(kIdUpper)->GetSafeHwnd(), 2, 0);
            AddControl(14, GetDlgItem(kIdLower)->GetSafeHwnd(), 2, 1);
        } else {
            AddControl(1, GetDlgItem(kIdButton)->GetSafeHwnd());
        }
        LCDialog::InitLayout();
    }
    bool CanClose(int) override { return m_canClose; }
    void OnOK() override { ++m_oks; }
    void OnCancel() override { ++m_cancels; }
};

QRect Geo(LayoutDlg& d, UINT id) { return d.GetDlgItem(id)->GetWidget()->geometry(); }

// SWP_NOMOVE makes the two zeros for the position irrelevant; just the size changes.
void ResizeClient(LayoutDlg& d, int w, int h)
{
    d.SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

class DialogLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGdiTestApp();
        RegisterTemplates();
    }
};

TEST(MulDiv, RoundsHalfAwayFromZero)
{
    struct Case {
        int a, b, c, r;
    };
    // 11 / 2 = 5.5 goes to 6 and -5.5 to -6; 15 / -2 = -7.5 goes to -8. A zero divisor gives -1.
    // The last case needs a product wider than 32 bits, although its result fits.
    const Case cases[] = {{11, 1, 2, 6}, {-11, 1, 2, -6}, {10, 1, 3, 3}, {20, 1, 3, 7}, {-20, 1, 3, -7},
                          {5, 3, -2, -8}, {7, 0, 5, 0},  {1, 1, 0, -1}, {0x7FFFFFFF, 2, 2, 0x7FFFFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.r) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(DialogLayout, ListAndButtonFollowTheClientAndReturnExactly)
{
    LayoutDlg d;
    ASSERT_TRUE(d.Create(kTplLayout));
    d.ShowWindow(SW_SHOW);
    EXPECT_EQ(d.GetSizeState(), 3u);
    // 100 wider and 50 taller than the template: the list goes from 380 x 250 to 480 x 300, and
    // the button moves by the same amounts and keeps its size.
    ResizeClient(d, 500, 350);
    EXPECT_EQ(Geo(d, kIdList), QRect(10, 10, 480, 300));
    EXPECT_EQ(Geo(d, kIdButton), QRect(420, 320, 70, 20));
    ResizeClient(d, 400, 300);
    EXPECT_EQ(Geo(d, kIdList), QRect(10, 10, 380, 250));
    EXPECT_EQ(Geo(d, kIdButton), QRect(320, 270, 70, 20));
    // The button follows the right edge from x = 320: the window cannot get narrower than the point
    // where it would leave the client area.
    EXPECT_EQ(d.m_nMinCX, 80);
    EXPECT_EQ(d.m_nMaxCX, -1);
    d.DestroyWindow();
}

TEST_F(DialogLayout, StackedControlsShareTheGrowth)
{
    LayoutDlg d;
    d.m_mode = 1;
    ASSERT_TRUE(d.Create(kTplLayout));
    d.ShowWindow(SW_SHOW);
    // The growth of 11 is halved and rounded to 6. The upper edit becomes 40 + 6 high; the lower
    // one moves down by 6 to 66 and also grows by 6.
    ResizeClient(d, 400, 311);
    EXPECT_EQ(Geo(d, kIdUpper), QRect(10, 10, 100, 46));
    EXPECT_EQ(Geo(d, kIdLower), QRect(10, 66, 100, 46));
}

TEST_F(DialogLayout, LimitsClampResizesAndSparePositions)
{
    LayoutDlg d;
    d.m_mode = 2;
    ASSERT_TRUE(d.Create(kTplLayout));
    d.ShowWindow(SW_SHOW);
    EXPECT_EQ(d.m_nMinCX, 80);
    ResizeClient(d, 50, 300);
    EXPECT_EQ(d.GetWidget()->width(), 80);
    d.SetMaxWidth(450);
    RECT before;
    d.GetWindowRect(&before);
    // Sizing at the left edge past the maximum keeps the right edge.
    WINDOWPOS wp{d.GetSafeHwnd(), nullptr, before.left - 500, before.top, RectWidth(before) + 500, 300, SWP_NOZORDER};
    d.OnWndPosChanging(&wp);
    EXPECT_EQ(wp.cx, 450);
    EXPECT_EQ(wp.x + wp.cx, before.right);
    // A minimised window's parking position is left alone.
    WINDOWPOS parked{d.GetSafeHwnd(), nullptr, -32000, -32000, 10, 10, 0};
    d.OnWndPosChanging(&parked);
    EXPECT_EQ(parked.cx, 10);
}

TEST_F(DialogLayout, MinimiseFirstTakesNoEmptyReferenceAndDestroyResets)
{
    LayoutDlg d;
    ASSERT_TRUE(d.Create(kTplLayout));
    // A minimise before any other size message must not become the reference.
    d.Reset();
    d.OnWndSize(SIZE_MINIMIZED, 0, 0);
    EXPECT_EQ(d.GetSizeState(), 1u);
    // This first real size becomes the reference, so the totals stay 0. Had the 0 x 0 of the
    // minimise been taken, they would be 400 and 300.
    d.OnWndSize(SIZE_RESTORED, 400, 300);
    EXPECT_EQ(d.m_nTotalDX, 0);
    EXPECT_EQ(d.m_nTotalDY, 0);

    d.DestroyWindow();
    EXPECT_EQ(d.GetSizeState(), 0u);
    EXPECT_EQ(d.m_Controls.GetCount(), 0u);
    ASSERT_TRUE(d.Create(kTplLayout));
    // Creating the dialog again registers the controls again: 2 and not 4, because destroying it
    // emptied the list.
    EXPECT_EQ(d.m_Controls.GetCount(), 2u);
}

TEST_F(DialogLayout, OkAndCancelBlockedWhenTheDialogMayNotClose)
{
    LayoutDlg d;
    ASSERT_TRUE(d.Create(kTplLayout));
    d.m_canClose = false;
    SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    SendMessage(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(d.m_oks + d.m_cancels, 0);
    d.m_canClose = true;
    SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    // WM_CLOSE arrives as a cancel, which is why one cancel is counted without an IDCANCEL being
    // sent.
    SendMessage(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(d.m_oks, 1);
    EXPECT_EQ(d.m_cancels, 1);
    // The button clicked becomes its command.
    static_cast<QPushButton*>(d.GetDlgItem(kIdButton)->GetWidget())->click();
}

namespace {
// A dialog with the layout's tooltip: mouse messages over its controls are relayed to it, and the
// dialog supplies the texts.
class TipDlg : public LayoutDlg {
public:
    bool GetToolTipText(NMTTDISPINFOA* info, HWND, UINT id) override
    {
        // The text is kept in a member because info receives just a pointer to its characters; a
        // local string would be gone when the tooltip reads it.
        m_text = "Кнопка " + std::to_string(id);
        info->lpszText = m_text.c_str();
        return true;
    }
    std::string m_text;
};
}  // namespace

TEST_F(DialogLayout, MouseMessagesOverControlsReachTheTooltip)
{
    TipDlg d;
    ASSERT_TRUE(d.Create(kTplLayout));
    d.ShowWindow(SW_SHOW);
    ASSERT_TRUE(d.m_ToolTip.Create(&d));
    CWndWidget* button = d.GetDlgItem(kIdButton);
    // The tool is identified by the button's window handle, and the callback value in lpszText
    // makes the tooltip ask for its text through GetToolTipText when it is needed.
    TOOLINFOA tool{};
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = d.GetSafeHwnd();
    tool.uId = reinterpret_cast<UINT_PTR>(button->GetSafeHwnd());
    tool.lpszText = LPSTR_TEXTCALLBACKA;
    ASSERT_TRUE(d.m_ToolTip.AddTool(&tool));

    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button->GetWidget(), &move);
    // Shows the tip now instead of waiting for its delay. The text proves that the callback
    // received the control id 101, not the handle the tool was registered with.
    d.m_ToolTip.Popup();
    ASSERT_TRUE(d.m_ToolTip.IsShown());
    EXPECT_EQ(d.m_ToolTip.GetShownText(), "Кнопка 101");
}
