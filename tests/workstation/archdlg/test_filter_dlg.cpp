// The filter window: Apply with its progress and result, the two refusals, Enter while a query
// runs, the period buttons, the segment page's cell texts.
#include "ArchDlgTestKit.h"
#include "tests/common/MsgBoxRecorder.h"
#include "workstation/archdlg/PCArchTemplates.h"
#include "workstation/archdlg/PCFilterPeriod.h"

using namespace archdlgtest;

namespace {

// 2024-05-01 09:05:07 UTC.
constexpr LONGLONG kBase = 1714554307;

class FilterDlg : public ArchDlgFixture {
protected:
    void Open(int rows)
    {
        {
            archtest::RawDB db(m_db);
            const char* messages[] = {"тревога", "норма", "включен", "неисправность", "выключен (вручную)"};
            FillRows(db, rows, kBase, [&](int i) {
                return std::make_pair("Участок " + std::to_string(i % 4 + 1), std::string(messages[i % 5]));
            });
        }
        m_arch = std::make_unique<SCArch>(m_db);
        PCArchContext& c = PCGetArchContext();
        c.pArch = m_arch.get();
        c.strTitle = "Тесморин-М КСБ";
        c.segments = {{"Участок 1", "Омбрекс", "", 0x1234, 1},
                      {"Участок 2", "Омбрекс", "", 0x1234, 1},
                      {"Участок 3", "Тесморин-М QX72", "", 0, 3},
                      {"Участок 4", "Сирвел-200 NET", "post2", 0, 0}};
        m_dlg = PCShowFilterDlg();
        ASSERT_NE(m_dlg, nullptr);
    }
    void TearDown() override
    {
        PCDeleteFilterDlg();
        m_arch.reset();
        ArchDlgFixture::TearDown();
    }
    bool WaitIdle() { return WaitFor([&] { return !m_dlg->IsQueryRunning(); }); }
    bool ApplyEnabled() const { return m_dlg->GetDlgItem(IDC_FILTER_APPLY)->IsWindowEnabled() != FALSE; }

    std::unique_ptr<SCArch> m_arch;
    PCFilterDlg* m_dlg = nullptr;
};

}  // namespace

TEST_F(FilterDlg, ApplyFillsTheResultPage)
{
    Open(250);
    EXPECT_EQ(m_dlg->m_Tab.GetCurSel(), 1);
    EXPECT_EQ(m_dlg->m_Tab.GetItemText(0), "Фильтр");
    EXPECT_EQ(m_dlg->m_Tab.GetItemText(1), "Выбор даты и типа событий");
    EXPECT_EQ(m_dlg->m_Tab.GetItemText(2), "Выбор участков");
    EXPECT_EQ(m_dlg->m_Tab2.m_From.GetTime(), kBase);
    EXPECT_EQ(m_dlg->m_Tab2.m_To.GetTime(), kBase + 249 * 60);
    EXPECT_FALSE(m_dlg->m_Progress.IsWindowVisible());
    Screenshot(m_dlg->GetWidget(), "arch_filter_period.png");

    // "Тревога" only, segments 1 and 2.
    m_dlg->m_Tab2.SelectAll(false);
    m_dlg->m_Tab2.m_Types[3][0u].SetValueAsBOOL(TRUE);
    m_dlg->m_Tab3.m_Segments[2][0u].SetValueAsBOOL(FALSE);
    m_dlg->m_Tab3.m_Segments[3][0u].SetValueAsBOOL(FALSE);
    // Enter on a page applies the filter.
    ::SendMessage(m_dlg->m_Tab2.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(m_dlg->IsQueryRunning());
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(m_dlg->m_Tab.GetCurSel(), 0);
    // Enter while the query runs does nothing.
    ::SendMessage(m_dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_FALSE(m_dlg->m_Progress.IsWindowVisible());
    EXPECT_EQ(m_dlg->m_Progress.GetPos(), 100);
    // i % 5 == 0 is "тревога", i % 4 + 1 in {1, 2}: i = 5, 20, 25, 40, ...
    SCArchDBT& t = m_dlg->m_Tab1.m_Table;
    ASSERT_EQ(t.m_nRecords, 25u);
    EXPECT_EQ(t[0][0u].GetValueAsU32(), 5u);
    EXPECT_STREQ(t[0][4u].GetValueAsSZ(), "тревога");
    EXPECT_STREQ(t[0][1u].GetValueAsSZ(), "01.05.2024");
    EXPECT_STREQ(t[0][2u].GetValueAsSZ(), "09:09:07");
    EXPECT_EQ(m_dlg->m_Tab1.m_List.GetItemCount(), 25);
    Screenshot(m_dlg->GetWidget(), "arch_filter_results.png");

    m_dlg->m_Tab.SelectTab(2);
    Screenshot(m_dlg->GetWidget(), "arch_filter_segments.png");

    // Escape on a page closes the filter; it comes back as it was.
    ::SendMessage(m_dlg->m_Tab3.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(WaitFor([&] { return !m_dlg->IsWindowVisible(); }));
    EXPECT_EQ(PCShowFilterDlg(), m_dlg);
    EXPECT_TRUE(WaitFor([&] { return m_dlg->IsWindowVisible() != FALSE; }));
    // Apply is the window's focus (the keyboard's once the window is active), also when the command
    // finds the filter shown already.
    QWidget* apply = m_dlg->GetDlgItem(IDC_FILTER_APPLY)->GetWidget();
    EXPECT_EQ(m_dlg->GetWidget()->focusWidget(), apply);
    EXPECT_EQ(PCShowFilterDlg(), m_dlg);
    EXPECT_EQ(m_dlg->GetWidget()->focusWidget(), apply);
    EXPECT_EQ(m_dlg->m_Tab.GetCurSel(), 1);
    EXPECT_EQ(m_dlg->m_Tab1.m_Table.m_nRecords, 25u);
}

TEST_F(FilterDlg, NoSegmentOrNoTypeIsRefused)
{
    Open(20);
    MsgBoxRecorder boxes;
    m_dlg->m_Tab3.SelectAll(false);
    m_dlg->OnApply();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Участки не выбраны. Необходимо выбрать хотя бы один участок.");
    EXPECT_EQ(boxes.Last().caption, "Тесморин-М КСБ");
    EXPECT_EQ(boxes.Last().type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    EXPECT_FALSE(m_dlg->IsQueryRunning());
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_FALSE(m_dlg->m_Progress.IsWindowVisible());
    EXPECT_EQ(m_dlg->m_Tab1.m_Table.m_nRecords, 0u);

    m_dlg->m_Tab3.SelectAll(true);
    m_dlg->m_Tab2.SelectAll(false);
    m_dlg->OnApply();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, "Тип событий не выбран. Необходимо выбрать хотя бы один тип.");
    EXPECT_TRUE(ApplyEnabled());

    // Everything selected: the whole period's rows.
    m_dlg->m_Tab2.SelectAll(true);
    ::SendMessage(m_dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // Enter
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_dlg->m_Tab1.m_Table.m_nRecords, 20u);
}

TEST_F(FilterDlg, QuickPeriodsAndCorrections)
{
    // Last event 2024-05-10 10:15:00 UTC, first 2024-04-01 08:00:00.
    const LONGLONG first = 1711958400, last = 1715336100;
    PCFilterPeriod p{first, last, first, last};
    p.LastDay();
    EXPECT_EQ(p.from, last - 86400);  // 10:15 the day before
    EXPECT_EQ(p.to, last);
    p.LastWeek();
    EXPECT_EQ(p.from, 1714694400);  // 2024-05-03 00:00
    p.LastMonth();
    EXPECT_EQ(p.from, 1712707200);  // 2024-04-10 00:00
    PCFilterPeriod short_{last - 3600, last, 0, 0};
    short_.LastWeek();
    EXPECT_EQ(short_.from, last - 3600);  // not below the archive's first event
    p.Whole();
    EXPECT_EQ(p.from, first);
    EXPECT_EQ(p.to, last);

    // A start after the end moves the end to the end of the start's day, not past the last event.
    p.from = 1714521600 + 3600;  // 2024-05-01 01:00
    p.to = 1712707200;           // 2024-04-10
    p.FromChanged();
    EXPECT_EQ(p.from, 1714521600);
    EXPECT_EQ(p.to, 1714521600 + 86399);
    p.from = 1715300000;
    p.to = 1712707200;
    p.FromChanged();
    EXPECT_EQ(p.to, last);
    // An end before the start moves the start to the end's day.
    p.from = 1714521600;
    p.to = 1712707200 + 7200;
    p.ToChanged();
    EXPECT_EQ(p.from, 1712707200);
    EXPECT_EQ(p.to, 1712707200 + 86399);

    // The buttons of the page do the same on the pickers.
    Open(250);
    ::SendMessage(m_dlg->m_Tab2.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_FILTER_DAY, BN_CLICKED), 0);
    EXPECT_EQ(m_dlg->m_Tab2.m_From.GetTime(), kBase);  // the archive spans only four hours
    EXPECT_EQ(m_dlg->m_Tab2.m_To.GetTime(), kBase + 249 * 60);
}

TEST_F(FilterDlg, SegmentPageTextsAndDeviceSelection)
{
    Open(5);
    PCFilterTab3Dlg& page = m_dlg->m_Tab3;
    struct Case {
        int record, column;
        bool given;
        const char* text;
    } cases[] = {
        {0, 3, true, "00001234"}, {0, 4, true, "USB №0001"}, {2, 3, true, "USB №0003"},
        {3, 3, false, ""},        {3, 4, true, "TCP//post2"}, {0, 1, false, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(page.CellText(c.record, c.column, text), c.given) << c.record << "," << c.column;
        if (c.given) {
            EXPECT_EQ(text, c.text) << c.record << "," << c.column;
        }
    }
    page.SelectAll(false);
    page.m_List.SetItemState(1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    ::SendMessage(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_FILTER_DEVICE, BN_CLICKED), 0);
    EXPECT_TRUE(LCDBTableCtrl::ReadFlag(page.m_Segments[0][0u]));
    EXPECT_TRUE(LCDBTableCtrl::ReadFlag(page.m_Segments[1][0u]));
    EXPECT_FALSE(LCDBTableCtrl::ReadFlag(page.m_Segments[2][0u]));
    EXPECT_FALSE(LCDBTableCtrl::ReadFlag(page.m_Segments[3][0u]));
}
