#include <QTabBar>
#include <QWidget>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCExceptions.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/ui/UiTestParent.h"
#include "ui/LCTabCtrl.h"

namespace {
// A top-level window that records the notices it gets and the current tab at each.
class NoticeParent : public CWndWidget {
public:
    NoticeParent()
    {
        auto* w = new QWidget;
        w->resize(400, 300);
        Attach(w, 0, true);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
            codes.push_back(hdr->code);
            if (tab && hdr->hwndFrom == tab->m_hWnd)
                curAt.push_back(tab->GetCurSel());
        }
        return CWndWidget::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> codes;
    std::vector<int> curAt;
    CTabCtrl* tab = nullptr;
};

class Page : public CWndWidget {
public:
    Page(CWndWidget& parent, const char* caption)
    {
        auto* w = new QWidget(parent.GetWidget());
        w->setGeometry(0, 0, 50, 50);
        Attach(w, 0, false);
        SetWindowText(caption);
    }
    QRect Geometry() const { return GetWidget()->geometry(); }
};

using AppFirst = UiTestApp;

class TabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.tab = &tab;
        ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 310, 210}, &parent, 1541));
        row = tab.GetRowHeight();
    }
    AppFirst app;
    NoticeParent parent;
    LCTabCtrl tab;
    int row = 0;
};

TEST_F(TabTest, PagesBecomeTabsOnTheDisplayArea)
{
    Page p1(parent, "Общие"), p2(parent, "Связь");
    ASSERT_TRUE(tab.AddPage(p1.m_hWnd));
    ASSERT_TRUE(tab.AddPage(p2.m_hWnd));
    ASSERT_EQ(tab.GetItemCount(), 2);
    EXPECT_EQ(tab.GetItemText(0), "Общие");
    EXPECT_EQ(tab.GetItemText(1), "Связь");
    EXPECT_EQ(tab.GetCurSel(), 0);
    // Display area: inside a 2-pixel frame, below the tab row; in the parent's coordinates.
    const RECT& area = tab.GetPageArea();
    EXPECT_EQ(area.left, 2);
    EXPECT_EQ(area.top, row + 2);
    EXPECT_EQ(area.right, 298);
    EXPECT_EQ(area.bottom, 198);
    EXPECT_EQ(p1.Geometry(), QRect(12, 12 + row, 296, 196 - row));
    EXPECT_EQ(p2.Geometry(), QRect(12, 12 + row, 296, 196 - row));
    EXPECT_TRUE(parent.codes.empty());

    // Removing a group of pages removes each one's own tab.
    Page p3(parent, "Третья");
    ASSERT_TRUE(tab.AddPage(p3.m_hWnd));
    ASSERT_TRUE(tab.DelElem(0, 2));
    ASSERT_EQ(tab.GetItemCount(), 1);
    EXPECT_EQ(tab.GetItemText(0), "Третья");
    EXPECT_EQ(tab.GetPage(0), p3.m_hWnd);

    // The page list throws on a bad index.
    EXPECT_THROW(
        {
            try {
                tab.GetPage(5);
            } catch (CException* e) {
                const bool bound = dynamic_cast<LCBoundException*>(e) != nullptr;
                e->Delete();
                if (bound)
                    throw 1;
            }
        },
        int);
}

TEST_F(TabTest, SelectTabNotifiesAsAClick)
{
    Page p1(parent, "A"), p2(parent, "B");
    tab.AddPage(p1.m_hWnd);
    tab.AddPage(p2.m_hWnd);
    p1.ShowWindow(SW_HIDE);
    p2.ShowWindow(SW_HIDE);

    // The current tab: only the changed notice, and its page is shown.
    tab.SelectTab(0);
    EXPECT_EQ(parent.codes, (std::vector<UINT>{TCN_SELCHANGE}));
    EXPECT_FALSE(p1.GetWidget()->isHidden());
    EXPECT_TRUE(p2.GetWidget()->isHidden());

    parent.codes.clear();
    parent.curAt.clear();
    tab.SelectTab(1);
    EXPECT_EQ(parent.codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(parent.curAt, (std::vector<int>{0, 1}));
    EXPECT_TRUE(p1.GetWidget()->isHidden());
    EXPECT_FALSE(p2.GetWidget()->isHidden());

    // A click on the bar gives the same pair, the old tab current at the first.
    parent.codes.clear();
    parent.curAt.clear();
    tab.GetTabBar()->setCurrentIndex(0);
    EXPECT_EQ(parent.codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(parent.curAt, (std::vector<int>{1, 0}));
    EXPECT_FALSE(p1.GetWidget()->isHidden());
    EXPECT_TRUE(p2.GetWidget()->isHidden());

    // SetCurSel alone notifies nobody.
    parent.codes.clear();
    EXPECT_EQ(tab.SetCurSel(1), 0);
    EXPECT_TRUE(parent.codes.empty());
}

TEST_F(TabTest, RegisteredPagesFollowTheDisplayArea)
{
    Page p1(parent, "A");
    tab.AddPage(p1.m_hWnd);
    tab.AddControl(10, p1.m_hWnd);  // stretches both ways
    const QRect start = p1.Geometry();

    tab.SetWindowPos(nullptr, 0, 0, 320, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(p1.Geometry(), QRect(start.x(), start.y(), start.width() + 20, start.height()));

    // A taller tab row moves the display origin down; the page moves with it and loses the height.
    tab.SetItemSize(0, row + 10);
    Page p2(parent, "B");
    tab.AddPage(p2.m_hWnd);
    EXPECT_EQ(tab.GetPageArea().top, row + 12);
    EXPECT_EQ(p1.Geometry(), QRect(start.x(), start.y() + 10, start.width() + 20, start.height() - 10));
    EXPECT_EQ(p2.Geometry(), p1.Geometry());

    // Back to the design size: the page is where the new row leaves it.
    tab.SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(p1.Geometry(), QRect(start.x(), start.y() + 10, start.width(), start.height() - 10));
}

TEST_F(TabTest, DestroyEmptiesPagesAndTabs)
{
    Page p1(parent, "A");
    tab.AddPage(p1.m_hWnd);
    tab.AddControl(10, p1.m_hWnd);
    tab.DestroyWindow();
    EXPECT_EQ(tab.GetPageCount(), 0u);
    EXPECT_EQ(tab.m_Controls.GetCount(), 0u);
    EXPECT_EQ(tab.GetPageArea().left, -1);
}
}  // namespace

namespace {
// A reflected handler that fails: the click's handler shows the error and the program goes on.
class ThrowingTab : public LCTabCtrl {
public:
    BOOL OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) override { LCThrowUserException("Сбой вкладки"); }
};

TEST(TabGuardTest, ExceptionInTheClickHandlerIsShown)
{
    EnsureGdiTestApp();
    MsgBoxRecorder boxes;
    NoticeParent parent;
    ThrowingTab tab;
    ASSERT_TRUE(tab.Create(WS_CHILD, RECT{0, 0, 200, 100}, &parent, 7));
    tab.InsertItem(0, "A");
    tab.InsertItem(1, "B");
    tab.GetTabBar()->setCurrentIndex(1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("Сбой вкладки"), std::string::npos);
    EXPECT_TRUE(parent.codes.empty());
}
}  // namespace
