/*
 * Binds a list control to an in-memory table and checks both directions: what the rows show from
 * the fields, and what clicks, selection and deletion do to the records. The parent's hook hands
 * its messages to a recorder, which logs state changes and can refuse them. The fixture fills the
 * table, binds it, adds the columns and then refreshes. Tests name the state, selection or colour
 * field they need before they act.
 */
#include <QWidget>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/UiTestParent.h"
#include "ui/LCDBTableCtrl.h"

namespace {
// Message numbers picked by the test; the check box test gives them to the list, and the recorder
// passes over all others.
constexpr UINT kChanging = 0x600;
constexpr UINT kChanged = 0x601;

struct Change {
    int record, oldState, newState;
    // Needed by EXPECT_EQ to compare whole vectors of changes.
    bool operator==(const Change& o) const
    {
        return record == o.record && oldState == o.oldState && newState == o.newState;
    }
};

// Records the state notices; with refuse set, the changing notice keeps the old state.
struct StateNotices {
    std::vector<Change> changing, changed;
    bool refuse = false;

    // wParam carries a pointer to the change, so the receiver can alter it in place. The result is
    // -1 for other messages, 0 to let the change go on and 1 when it was refused.
    LRESULT operator()(UINT message, WPARAM wParam, LPARAM)
    {
        if (message != kChanging && message != kChanged)
            return -1;
        auto* c = reinterpret_cast<LCDBTableCtrlStateChange*>(wParam);
        (message == kChanging ? changing : changed).push_back({c->record, c->oldState, c->newState});
        // Comes after the change was logged, so the changing list keeps the state that was asked
        // for even when it is refused.
        if (message == kChanging && refuse) {
            c->newState = c->oldState;
            return 1;
        }
        return 0;
    }
};

// The values serve as field indexes, so their order must match the AddField calls in MakeTable.
enum { kName, kOn, kSel, kColor, kCount };

// Gives each row known values: On is true for even rows, Color equals the row index, Sel is false
// and Count is 0. Only row 1 has a different name, so a text read from the wrong record shows up.
void MakeTable(LCDBTable& t, int rows)
{
    t.InternalInit();
    t.AddField("Name", LCDB_SZ, "Имя");
    t.AddField("On", LCDB_BOOL, "Включён");
    t.AddField("Sel", LCDB_BOOL, "Выбран");
    t.AddField("Color", LCDB_U32, "Цвет");
    t.AddField("Count", LCDB_U32, "Число");
    for (int i = 0; i < rows; ++i) {
        const DWORD r = t.AddRecord();
        t[r][kName].SetValueAsSZ(i == 1 ? "второй" : "строка");
        t[r][kOn].SetValueAsBOOL(i % 2 == 0);
        t[r][kSel].SetValueAsBOOL(false);
        t[r][kColor].SetValueAsU32(static_cast<DWORD>(i));
        t[r][kCount].SetValueAsU32(0);
    }
}
}  // namespace

class DBTableCtrl : public ::testing::Test {
protected:
    UiTestApp m_app;
    UiTestParent m_parent;
    StateNotices m_notices;
    // Declared before m_list and therefore destroyed after it, so the table outlives the control
    // bound to it.
    LCDBTable m_table{16, FALSE, TRUE};
    LCDBTableCtrl m_list;

    void SetUp() override
    {
        m_parent.m_hook = [this](UINT m, WPARAM w, LPARAM l) { return m_notices(m, w, l); };
        MakeTable(m_table, 5);
        // With LVS_OWNERDATA a list view stores no row texts but asks for them when needed, here
        // from the bound table.
        ASSERT_TRUE(m_list.Create(LVS_REPORT | LVS_OWNERDATA, RECT{0, 0, 400, 300}, &m_parent, 9));
        m_list.SetData(&m_table);
        // The tests rely on the resulting order: row number in column 0, record index in column 1
        // and the Name field in column 2.
        ASSERT_TRUE(m_list.InsCol(LCDBCTRL_SRC_NUMBER));
        ASSERT_TRUE(m_list.AddCol(nullptr, 1, LCDBCTRL_SRC_INDEX, 0, 40, false));
        ASSERT_TRUE(m_list.AddCol("Name", 1));
        m_list.Refresh(true);
    }
};

TEST_F(DBTableCtrl, RowNumbersIndexesTextsAndCaptions)
{
    ASSERT_EQ(m_list.GetItemCount(), 5);
    EXPECT_EQ(m_list.GetColumnText(0), "№");
    EXPECT_EQ(m_list.GetColumnText(2), "Имя");
    for (int i = 0; i < 3; ++i) {
        // The number column counts from 1 and the index column from 0.
        EXPECT_EQ(m_list.GetItemText(i, 0), std::to_string(i + 1));
        EXPECT_EQ(m_list.GetItemText(i, 1), std::to_string(i));
    }
    EXPECT_EQ(m_list.GetItemText(1, 2), "второй");
    EXPECT_TRUE(m_list.IsColBound(2));
    EXPECT_FALSE(m_list.IsColBound(0));

    LVITEMA beyond{};
    // Filled beforehand so that the check proves the request for row 99 of five really writes an
    // empty string.
    char buf[16] = "junk";
    beyond.mask = LVIF_TEXT;
    beyond.iItem = 99;
    beyond.pszText = buf;
    beyond.cchTextMax = sizeof(buf);
    m_list.OnGetDispInfo(&beyond);
    EXPECT_STREQ(beyond.pszText, "");
}

TEST_F(DBTableCtrl, CheckBoxClicksWriteTheTableAndTellTheParent)
{
    m_list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    ASSERT_TRUE(m_list.SetStateField("On"));
    m_list.m_nStateChangingMsg = kChanging;
    m_list.m_nStateChangedMsg = kChanged;
    // State image 2 is the checked box and 1 the unchecked one. Row 0 starts checked, so the click
    // below reports a change from 2 to 1.
    EXPECT_EQ(m_list.GetDisplayStateImage(0), INDEXTOSTATEIMAGEMASK(2));
    m_list.ClickStateIcon(0);
    EXPECT_FALSE(m_table[0][kOn].GetValueAsBOOL());
    EXPECT_EQ(m_notices.changing, (std::vector<Change>{{0, 2, 1}}));
    EXPECT_EQ(m_notices.changed, (std::vector<Change>{{0, 2, 1}}));

    m_notices.refuse = true;
    m_list.ClickStateIcon(2);
    EXPECT_TRUE(m_table[2][kOn].GetValueAsBOOL());  // the parent kept it
    // The count is still 1 from the first click: a refused change sends no changed notice.
    EXPECT_EQ(m_notices.changed.size(), 1u);

    // An integer state of 0 has no check box and never toggles.
    ASSERT_TRUE(m_list.SetStateField("Count"));
    EXPECT_EQ(m_list.GetDisplayStateImage(3), 0u);
    m_notices.refuse = false;
    m_list.ClickStateIcon(3);
    EXPECT_EQ(m_table[3][kCount].GetValueAsU32(), 0u);
}

TEST_F(DBTableCtrl, SelectionMirrorsIntoTheFieldAndDeselectAllTouchesOnlyTheSelectedRange)
{
    m_list.m_dwSelField = kSel;
    m_list.SelectItem(1, true);
    m_list.SelectItem(3, true);
    EXPECT_TRUE(m_table[1][kSel].GetValueAsBOOL());
    EXPECT_TRUE(m_table[3][kSel].GetValueAsBOOL());
    // A row outside the selection that is marked in the table stays marked by a deselect-all.
    m_table[4][kSel].SetValueAsBOOL(true);
    // Item -1 addresses all rows at once. Rows 1 and 3 lose their marks, while row 4 was marked
    // only in the table and is left alone.
    m_list.SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_FALSE(m_table[1][kSel].GetValueAsBOOL());
    EXPECT_FALSE(m_table[3][kSel].GetValueAsBOOL());
    EXPECT_TRUE(m_table[4][kSel].GetValueAsBOOL());

    // Restoring the selection from the field writes nothing back.
    m_list.Refresh(true);
    // The mark made directly in the table has now become a selected row.
    EXPECT_EQ(m_list.GetItemState(4, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_TRUE(m_table[4][kSel].GetValueAsBOOL());
}

TEST_F(DBTableCtrl, RowColoursFromTheColourField)
{
    // The field's value is an index into both colour lists. Row 1 holds 1, giving the second text
    // colour and the second background.
    m_list.m_dwColorField = kColor;
    m_list.m_TextColors.AddElem(0x111111u);
    m_list.m_TextColors.AddElem(0x222222u);
    for (COLORREF c : {0xA0u, 0xA1u, 0xA2u, 0xA3u})
        m_list.m_BackColors.AddElem(c);
    COLORREF text = 0, back = 0;
    ASSERT_TRUE(m_list.GetItemColors(1, 0, text, back));
    EXPECT_EQ(text, 0x222222u);
    EXPECT_EQ(back, 0xA1u);
    ASSERT_TRUE(m_list.GetItemColors(3, 0, text, back));
    // Only two text colours exist, so index 3 falls back to the list's own, while the four
    // backgrounds still cover it.
    EXPECT_EQ(text, m_list.GetTextColor());  // index 3: no such text colour
    EXPECT_EQ(back, 0xA3u);
}

TEST_F(DBTableCtrl, DeleteRemovesRecordsAndUnbindDropsColumns)
{
    m_list.SelectItem(1, true);
    m_list.SelectItem(2, true);
    EXPECT_EQ(m_list.DeleteSelectedItems(), 2);
    // Five records less the two selected leave three, in the table as well as in the list.
    EXPECT_EQ(m_table.m_nRecords, 3u);
    EXPECT_EQ(m_list.GetItemCount(), 3);

    // Double-clicking a divider with the left button fits the column to its content.
    m_list.OnHeaderDblClick(2, true, 0);
    EXPECT_EQ(m_list.GetColumnWidth(2), m_list.GetColumnTextWidth(2));

    // Unbinding clears the columns, the rows and the table pointer together.
    EXPECT_TRUE(m_list.UnSetData());
    EXPECT_EQ(m_list.GetHeaderItemCount(), 0);
    EXPECT_EQ(m_list.GetItemCount(), 0);
    EXPECT_EQ(m_list.GetData(), nullptr);
    EXPECT_EQ(m_table.m_nRecords, 3u);  // never freed or changed by unbinding
}
