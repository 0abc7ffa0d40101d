/*
 * Checks a list control from both sides: the tests call its methods or send it keys and timer
 * messages, and a hook on the parent window records or answers the messages it sends back. A
 * notice goes out under a message number that the test has set on the list first. The fixture owns
 * the parent and the record, while each test creates its own list, so counts start at zero. Two
 * derived lists supply texts from a function, one of them by failing.
 */
#include <QKeyEvent>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Format.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/ui/UiTestParent.h"
#include "ui/LCListCtrl.h"

namespace {
// The list sends its parent the number stored in it for the purpose. They must differ, since the
// parent's hook tells the notices apart by number alone.
constexpr UINT kSelMsg = 0x500;
constexpr UINT kCellMsg = 0x501;
constexpr UINT kDrawMsg = 0x502;

// Records the list's notices.
struct Notices {
    int sel = 0;
    std::vector<int> focus;  // item * 10 + focused

    // Stands in for the parent window. Selection and focus notices are just recorded and fall
    // through to -1, a cell text request is answered with 1 and a drawing request with 0.
    LRESULT operator()(UINT message, WPARAM wParam, LPARAM)
    {
        if (message == kSelMsg)
            ++sel;
        if (message == LCLIST_FOCUS_MSG) {
            const auto* n = reinterpret_cast<LCListFocusNotice*>(wParam);
            // Packs both values into one number: 21 is item 2 gaining the focus, 20 the same item
            // losing it, and -10 means no item.
            focus.push_back(n->item * 10 + n->focused);
        }
        if (message == kCellMsg) {
            auto* req = reinterpret_cast<LCListCellText*>(wParam);
            // Longer than the buffer on purpose: the list must keep it bounded.
            const std::string text(static_cast<size_t>(req->textMax) + 50, 'x');
            // Fills the buffer to its last byte and leaves no terminating zero, so the list has to
            // end the text itself.
            std::memcpy(req->text, text.data(), static_cast<size_t>(req->textMax));
            return 1;
        }
        if (message == kDrawMsg) {
            auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(wParam);
            // Item 1 alone gets a colour, so that the other rows show what the list reports when
            // nothing was changed.
            if (cd->nmcd.dwItemSpec == 1)
                cd->clrTextBk = 0x0000FF;
            return 0;
        }
        return -1;
    }
};

// An owner-data list whose texts come from its text function.
class OwnerList : public LCListCtrl {
public:
    std::vector<std::string> m_rows;
    using LCListCtrl::GetItemText;
    // Returning false for another column or a bad index means that there is no text here, and the
    // list then asks its parent. The using declaration keeps the base class overloads visible,
    // which this one would hide.
    bool GetItemText(int item, int subItem, std::string& text) override
    {
        if (subItem != 0 || item < 0 || item >= static_cast<int>(m_rows.size()))
            return false;
        text = m_rows[static_cast<size_t>(item)];
        return true;
    }
};

void Fill(LCListCtrl& list, int n)
{
    for (int i = 0; i < n; ++i)
        list.InsertItem(i, StrFormat("item %d", i).c_str());
}
}  // namespace

class ListCtrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_parent.m_hook = [this](UINT m, WPARAM w, LPARAM l) { return m_notices(m, w, l); };
    }
    // Declared first and so destroyed last: widgets need a living application.
    UiTestApp m_app;
    UiTestParent m_parent;
    Notices m_notices;
};

TEST_F(ListCtrl, SelectionNoticesAtOnceOrCoalesced)
{
    LCListCtrl list;
    ASSERT_TRUE(list.Create(LVS_REPORT, RECT{0, 0, 300, 200}, &m_parent, 7));
    list.InsertColumn(0, "Имя");
    Fill(list, 10);
    list.m_nSelMsg = kSelMsg;
    list.SelectItem(1, true);
    list.SelectItem(2, true);
    EXPECT_EQ(m_notices.sel, 2);
    EXPECT_EQ(list.m_nSelCount, 2);
    EXPECT_EQ(list.m_nFirstSel, 1);
    EXPECT_EQ(list.m_nLastSel, 2);

    // From here on a change starts the timer instead of sending a notice. Two changes follow and
    // one notice comes out of them.
    list.SetSelNotifyDelay();
    list.SelectItem(3, true);
    list.SelectItem(1, false);
    EXPECT_EQ(m_notices.sel, 2);  // waiting for the timer
    EXPECT_TRUE(list.m_SelTimer.IsRunning());
    // Delivers the timer message by hand, so the test need not wait. Items 2 and 3 are selected by
    // then, which gives the new first and last index.
    SendMessage(list.GetSafeHwnd(), WM_TIMER, LCLIST_SELTIMER_ID, 0);
    EXPECT_EQ(m_notices.sel, 3);
    EXPECT_FALSE(list.m_SelTimer.IsRunning());
    EXPECT_EQ(list.m_nFirstSel, 2);
    EXPECT_EQ(list.m_nLastSel, 3);
}

TEST_F(ListCtrl, SelectAllSendsOneNoticeAndCtrlAOnlyForMultipleSelection)
{
    LCListCtrl list;
    ASSERT_TRUE(list.Create(LVS_REPORT, RECT{0, 0, 300, 200}, &m_parent, 7));
    list.InsertColumn(0, "Имя");
    Fill(list, 1000);
    list.m_nSelMsg = kSelMsg;
    EXPECT_TRUE(list.SelectAllItems(true));
    EXPECT_EQ(m_notices.sel, 1);
    EXPECT_EQ(list.GetSelectedCount(), 1000);
    // Selecting again still succeeds, but without a change there is no notice.
    EXPECT_TRUE(list.SelectAllItems(true));
    EXPECT_EQ(m_notices.sel, 1);  // nothing changed
    EXPECT_TRUE(list.SelectAllItems(false));
    EXPECT_EQ(m_notices.sel, 2);
    EXPECT_EQ(list.GetSelectedCount(), 0);

    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(list.GetView(), &ctrlA);
    EXPECT_EQ(list.GetSelectedCount(), 1000);
    list.SelectAllItems(false);
    // The Windows code of this key, VK_NUMPAD1, is 0x61, which is also the character code of a
    // small a. Ctrl with it must not pass for Ctrl+A.
    QKeyEvent ctrlNum1(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, QStringLiteral("1"));
    QCoreApplication::sendEvent(list.GetView(), &ctrlNum1);
    EXPECT_EQ(list.GetSelectedCount(), 0);

    list.ModifyListStyle(0, LVS_SINGLESEL);
    QCoreApplication::sendEvent(list.GetView(), &ctrlA);
    EXPECT_EQ(list.GetSelectedCount(), 0);
}

TEST_F(ListCtrl, NestedRedrawSuspensionRedrawsOnceAndDeleteItems)
{
    LCListCtrl list;
    ASSERT_TRUE(list.Create(LVS_REPORT, RECT{0, 0, 300, 200}, &m_parent, 7));
    list.InsertColumn(0, "Имя");
    Fill(list, 6);
    // Creating and filling the list may already have switched drawing on, so just the difference
    // counts.
    const int before = list.GetRedrawOnCount();
    list.SuspendRedraw();
    list.SuspendRedraw();
    // Suspensions are counted: after two of them the first resume leaves one open, and the second
    // switches drawing on once.
    list.ResumeRedraw();
    EXPECT_FALSE(list.IsRedrawOn());
    list.ResumeRedraw();
    EXPECT_TRUE(list.IsRedrawOn());
    EXPECT_EQ(list.GetRedrawOnCount(), before + 1);

    // Asks for three items from index 5, but the list ends there, so one is deleted and the result
    // says so.
    EXPECT_EQ(list.DeleteItems(5, 3), 1);
    EXPECT_EQ(list.GetItemCount(), 5);
    list.SelectItem(0, true);
    list.SelectItem(3, true);
    // Removing item 0 moves the later ones down, so the selected item 3 must still be the one that
    // goes. Items 1, 2 and 4 remain.
    EXPECT_EQ(list.DeleteSelectedItems(), 2);
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), "item 1");
}

TEST_F(ListCtrl, OwnerDataTextsAutosizeAndAllItemsNoticeOnEmptyList)
{
    OwnerList list;
    ASSERT_TRUE(list.Create(LVS_REPORT | LVS_OWNERDATA, RECT{0, 0, 300, 200}, &m_parent, 7));
    EXPECT_TRUE(list.m_bOwnerData);
    list.InsertColumn(0, "Заголовок столбца");
    list.InsertColumn(1, "Б");

    // An all-items notice on an empty list changes nothing.
    NMLISTVIEW nm{};
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = -1;
    nm.uNewState = LVIS_SELECTED;
    nm.uChanged = LVIF_STATE;
    LRESULT r = 0;
    list.OnChildNotify(WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&nm), &r);
    EXPECT_EQ(list.m_nSelCount, 0);

    list.m_rows = {"a", "очень длинная строка текста для столбца", "b"};
    list.SetItemCount(3);
    EXPECT_EQ(list.GetItemText(1, 0), list.m_rows[1]);
    list.SetColumnWidth(0, LVSCW_AUTOSIZE);
    // The longest row sets the width, plus 12 pixels of margin.
    EXPECT_EQ(list.GetColumnWidth(0), list.MeasureText(list.m_rows[1]) + 12);
    // Short rows, so that the header is now the widest text of the column.
    list.m_rows = {"a", "b", "c"};
    list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_GE(list.GetColumnWidth(0), list.GetHeaderTextWidth(0));

    // Sub-item 1 has no text of the function: the parent's text is taken, bounded by the buffer.
    list.m_nCellTextMsg = kCellMsg;
    EXPECT_EQ(list.GetItemText(0, 1), std::string(1023, 'x'));
}

TEST_F(ListCtrl, FocusNoticesAndCustomDrawColours)
{
    LCListCtrl list;
    ASSERT_TRUE(list.Create(LVS_REPORT, RECT{0, 0, 300, 200}, &m_parent, 7));
    list.InsertColumn(0, "Имя");
    Fill(list, 3);
    list.SetFocusNotifyMsg();
    // Notices as item * 10 + focused.
    ASSERT_EQ(m_notices.focus, std::vector<int>{-10});
    list.SetItemState(2, LVIS_FOCUSED, LVIS_FOCUSED);
    list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    EXPECT_EQ(list.GetFocusedItem(), 0);
    // Moving the focus from item 2 to item 0 reports the loss (20) before the gain (1).
    EXPECT_EQ(m_notices.focus, (std::vector<int>{-10, 21, 20, 1}));

    COLORREF text = 0, back = 0;
    EXPECT_FALSE(list.GetItemColors(1, 0, text, back));  // no custom-draw message yet
    list.m_nCustomDrawMsg = kDrawMsg;
    EXPECT_TRUE(list.GetItemColors(1, 0, text, back));
    EXPECT_EQ(back, 0x0000FFu);
    EXPECT_FALSE(list.GetItemColors(0, 0, text, back));
}

TEST_F(ListCtrl, AutoSizeGivesTheFillToTheColumnShownLast)
{
    LCListCtrl list;
    ASSERT_TRUE(list.Create(LVS_REPORT, RECT{0, 0, 500, 200}, &m_parent, 7));
    list.InsertColumn(0, "A", LVCFMT_LEFT, 50);
    list.InsertColumn(1, "B", LVCFMT_LEFT, 50);
    list.InsertColumn(2, "C", LVCFMT_LEFT, 50);
    Fill(list, 3);
    const int order[] = {2, 0, 1};  // the user dragged the last column to the front
    ASSERT_TRUE(list.SetColumnOrderArray(3, order));
    // Column 1 is now the last on screen, so it takes the width left over, although column 2 has
    // the highest index.
    ASSERT_TRUE(list.AutoSizeColumns());
    const int c2 = list.GetColumnWidth(2);
    // The stretched-by-position column keeps only what its text (or header) needs.
    EXPECT_EQ(c2, std::max(list.GetColumnTextWidth(2), list.GetHeaderTextWidth(2)));
    EXPECT_GT(list.GetColumnWidth(1), list.GetColumnTextWidth(1));  // the fill went to column 1
    int now[3];
    list.GetColumnOrderArray(now, 3);
    EXPECT_EQ(now[0], 2);
}

namespace {
// A list whose text function fails.
class FailingList : public LCListCtrl {
public:
    using LCListCtrl::GetItemText;
    // Thrown by pointer, as MFC code does, so whoever catches it has to catch a pointer.
    bool GetItemText(int, int, std::string&) override { throw new CMemoryException(); }
};
}  // namespace

TEST_F(ListCtrl, AnExceptionInANoticeIsReportedNotPassedIntoQt)
{
    MsgBoxRecorder boxes;
    FailingList list;
    ASSERT_TRUE(list.Create(LVS_REPORT | LVS_OWNERDATA, RECT{0, 0, 300, 200}, &m_parent, 7));
    list.InsertColumn(0, "Имя");
    list.SetItemCount(2);
    // The base class version asks for the text through a notice, which ends in the failing
    // function. The exception must stop there, since Qt does not support exceptions passing
    // through its event code; the caller gets an empty text and one message box appears.
    EXPECT_EQ(list.CListCtrl::GetItemText(0, 0), "");
    EXPECT_EQ(boxes.Count(), 1u);
}
