#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/UiTestParent.h"
#include "ui/LCComboBox.h"

namespace {
using AppFirst = UiTestApp;

using CommandParent = UiCommandParent;

int Open(LCComboLB& list, int cy)
{
    list.SetWindowPos(nullptr, 0, 0, 120, cy, SWP_NOMOVE | SWP_NOZORDER);
    return list.GetWidget()->height();
}

TEST(ComboListTest, DropDownHeightFitsWholeItems)
{
    AppFirst app;
    CommandParent parent;
    struct Case {
        bool fit;
        bool hscroll;
        int items;
        int asked;
        int opens;
    };
    const std::vector<Case> cases = {
        // 10-pixel items, at most 100: 9 items and 2.
        {true, false, 20, 100, 92},
        {true, false, 20, 150, 92},
        {true, false, 20, 60, 60},
        // An empty list opens 4 pixels high.
        {true, false, 0, 120, 4},
        // A horizontal bar (17) is added, then room for whole items under the limit.
        {true, true, 20, 100, 99},
        {true, true, 20, 50, 67},
        // Without fitting: the limit only, and only with the bar.
        {false, true, 20, 90, 100},
        {false, false, 20, 150, 150},
    };
    for (const Case& c : cases) {
        LCComboLB list(c.fit);
        ASSERT_TRUE(list.Create(WS_CHILD | (c.hscroll ? WS_HSCROLL : 0), RECT{0, 0, 120, 100}, &parent, 0));
        EXPECT_EQ(list.m_nMaxHeight, 100);
        list.SetItemHeight(0, 10);
        for (int i = 0; i < c.items; ++i)
            list.AddString("x");
        EXPECT_EQ(Open(list, c.asked), c.opens) << c.fit << c.hscroll << c.items << " " << c.asked;
        // Every opening is fitted, not only every other one.
        EXPECT_EQ(Open(list, c.asked), c.opens);
    }
}

TEST(ComboBoxTest, PartsAttachLazilyAndLetGo)
{
    AppFirst app;
    CommandParent parent;
    LCComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWN, RECT{10, 10, 150, 30}, &parent, 1200));
    combo.SetItemHeight(0, 10);
    for (int i = 0; i < 30; ++i)
        combo.AddString("Пункт");
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_FALSE(combo.m_Edit.m_hWnd);
    EXPECT_FALSE(combo.m_List.m_hWnd);

    // The edit part is taken at its first colour request, when the combo shows.
    parent.ShowWindow(SW_SHOW);
    ASSERT_TRUE(combo.m_Edit.m_hWnd);
    EXPECT_EQ(combo.m_Edit.GetWidget(), combo.GetComboBox()->lineEdit());

    // The list part when it drops down; the parent hears of the drop-down and the close-up.
    combo.ShowDropDown(TRUE);
    ASSERT_TRUE(combo.m_List.m_hWnd);
    EXPECT_TRUE(combo.GetDroppedState());
    EXPECT_TRUE(combo.m_List.m_bFitToItems);
    QWidget* list = combo.m_List.GetWidget();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(combo.m_List.GetCount(), 30);
    EXPECT_EQ(combo.m_List.GetItemHeight(0), 10);
    // It opened as many whole items high as its first height holds.
    EXPECT_GT(combo.m_List.m_nMaxHeight, 12);
    EXPECT_EQ(list->height(), (combo.m_List.m_nMaxHeight - 2) / 10 * 10 + 2);
    combo.ShowDropDown(FALSE);
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(parent.codes, (std::vector<WORD>{CBN_DROPDOWN, CBN_CLOSEUP}));

    // Destroying the combo lets both parts go.
    combo.DestroyWindow();
    EXPECT_FALSE(combo.m_Edit.m_hWnd);
    EXPECT_FALSE(combo.m_List.m_hWnd);
    parent.ShowWindow(SW_HIDE);
}

TEST(ComboBoxTest, ItemsAndSelection)
{
    AppFirst app;
    CommandParent parent;
    LCComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, RECT{0, 0, 100, 20}, &parent, 5));
    EXPECT_EQ(combo.AddString("Выкл"), 0);
    EXPECT_EQ(combo.AddString("Вкл"), 1);
    EXPECT_EQ(combo.InsertString(1, "Авто"), 1);
    combo.SetItemData(2, 77);
    EXPECT_EQ(combo.GetLBText(1), "Авто");
    EXPECT_EQ(combo.GetItemData(2), 77u);
    EXPECT_EQ(combo.SetCurSel(2), 2);
    EXPECT_EQ(combo.GetWindowText(), "Вкл");
    EXPECT_EQ(combo.DeleteString(0), 2);
    EXPECT_EQ(combo.GetCurSel(), 1);
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_TRUE(parent.codes.empty());
}
}  // namespace
