// The archive viewer: pages, the counter, the page edit, follow mode, the printout under right 7,
// and closing when the user loses right 6.
#include <QLabel>

#include "ArchDlgTestKit.h"
#include "platform/Cp1251.h"
#include "rights/SCRAS.h"
#include "tests/common/MsgBoxRecorder.h"
#include "workstation/archdlg/PCArchDlg.h"
#include "workstation/archdlg/PCArchTemplates.h"

using namespace archdlgtest;

namespace {

// Fixture for the viewer tests. Each test calls Open first, which builds m_arch on the fixture's
// database and then m_dlg on m_arch. Clicks reach the dialog at once, but its pages load later, so
// tests wait with WaitForPage before reading the table. The expected values are worked out from
// the archive's own record and page counts.
class ArchViewer : public ArchDlgFixture {
protected:
    // An archive of n rows and the viewer open on it, its first page loaded.
    void Open(int n)
    {
        {
            // The inner scope ends the raw connection before SCArch opens the same database.
            archtest::RawDB db(m_db);
            // Ids start at 1 and equal i, so row 3 becomes "Участок 4" with "тревога" and row 4
            // "Участок 1" with "норма".
            FillRows(db, n, 1714554307, [](int i) {
                return std::make_pair("Участок " + std::to_string(i % 4 + 1), std::string(i % 3 ? "норма" : "тревога"));
            });
        }
        m_arch = std::make_unique<SCArch>(m_db);
        // The dialog finds its archive through this context, so the pointer is set before Create.
        PCGetArchContext().pArch = m_arch.get();
        m_dlg = std::make_unique<PCArchDlg>();
        ASSERT_TRUE(m_dlg->Create(IDD_ARCH, nullptr));
        ASSERT_TRUE(WaitForPage(n ? m_arch->GetLastPage() : 0));
    }
    void TearDown() override
    {
        // The dialog goes before the archive it works on, and both go before the base fixture
        // cleans up.
        m_dlg.reset();
        m_arch.reset();
        ArchDlgFixture::TearDown();
    }
    // Waits until the table shows the page (the counter and the first id agree).
    bool WaitForPage(DWORD page)
    {
        // All three must agree, since the page number alone could match while the counter or the
        // rows are still those of the previous page.
        return WaitFor([&] {
            return m_arch->GetCurrentPage() == page && Shown() == Expected(page) && FirstId() == FirstIdOf(page);
        });
    }
    // The first id on a page: the last page holds the newest 100 rows.
    DWORD FirstIdOf(DWORD page) const
    {
        const DWORD n = m_arch->GetRecordCount();
        if (n == 0)
            return 0;
        const DWORD offset = page * 100;
        // A partly filled last page is topped up with earlier rows. With n = 250, page 2 has
        // offset 200 and 250 < 300, so it starts at 151, not 201, and overlaps page 1 (101 to
        // 200). With n = 300 it starts at 201, and with 100 rows or fewer the only page starts at
        // 1.
        return n > 100 && n < offset + 100 ? n - 99 : offset + 1;
    }
    std::string Expected(DWORD page) const
    {
        // Pages count from 0 in the archive and from 1 on screen: page 2 of 3 reads "3/3".
        const DWORD pages = m_arch->GetPageCount();
        return pages ? std::to_string(page + 1) + "/" + std::to_string(pages) : "0/0";
    }
    std::string Text(UINT id) const
    {
        return id == IDC_ARCH_PAGE_EDIT ? m_dlg->m_PageEdit.GetWindowText() : m_dlg->GetDlgItem(id)->GetWindowText();
    }
    std::string Shown() const { return Text(IDC_ARCH_PAGES); }
    // Column 0 holds the id. An empty table gives 0, the value FirstIdOf returns for an empty
    // archive.
    DWORD FirstId() { return m_dlg->m_Table.m_nRecords ? m_dlg->m_Table[0][0u].GetValueAsU32() : 0; }
    DWORD LastId() { return m_dlg->m_Table.m_nRecords ? m_dlg->m_Table[m_dlg->m_Table.m_nRecords - 1][0u].GetValueAsU32() : 0; }
    bool Enabled(UINT id) const { return m_dlg->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // The command goes to the dialog, not to the button, so its handler runs even while the button
    // is disabled. It has returned when Click returns, though a page it asked for may still be
    // loading.
    void Click(UINT id) { ::SendMessage(m_dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    void ChoosePage(const char* text)
    {
        m_dlg->m_PageEdit.SetWindowText(text);
        Click(IDC_ARCH_GOTO);
    }

    std::unique_ptr<SCArch> m_arch;
    std::unique_ptr<PCArchDlg> m_dlg;
};

}  // namespace

TEST_F(ArchViewer, PagesOfTwoHundredFiftyRows)
{
    Open(250);
    // Follow mode opens on the last page, which holds the newest 100 rows.
    EXPECT_EQ(Shown(), "3/3");
    EXPECT_EQ(FirstId(), 151u);
    EXPECT_EQ(LastId(), 250u);
    EXPECT_EQ(m_dlg->m_Table.m_nRecords, 100u);
    EXPECT_EQ(Text(IDC_ARCH_COUNT_LABEL), "Всего записей:");
    EXPECT_EQ(Text(IDC_ARCH_COUNT), "250");
    EXPECT_TRUE(Enabled(IDC_ARCH_PREV));
    EXPECT_FALSE(Enabled(IDC_ARCH_NEXT));
    EXPECT_FALSE(m_dlg->GetDlgItem(IDC_ARCH_SEL)->IsWindowVisible());
    Screenshot(m_dlg->GetWidget(), "arch_viewer.png");

    Click(IDC_ARCH_FIRST);
    ASSERT_TRUE(WaitForPage(0));
    EXPECT_EQ(Shown(), "1/3");
    EXPECT_EQ(FirstId(), 1u);
    EXPECT_EQ(Text(IDC_ARCH_PAGE_EDIT), "1");
    EXPECT_FALSE(Enabled(IDC_ARCH_PREV));
    EXPECT_TRUE(Enabled(IDC_ARCH_NEXT));
    Click(IDC_ARCH_PREV);  // at the first page: nothing to load
    EXPECT_EQ(m_arch->GetCurrentPage(), 0u);

    // page is the zero-based page expected for the typed one-based number.
    struct Case {
        const char* typed;
        DWORD page;
    } cases[] = {{"2", 1}, {"abc", 0}, {"3", 2}, {"0", 0}, {"999", 2}, {" 2 ", 1}, {"2x", 0}, {"99999999999", 2}, {"", 0}};
    // Text that is not wholly a number, and "0", lead to the first page; numbers past the end,
    // even one too big for 32 bits, lead to the last; spaces around a number are ignored. Each
    // case expects a different page from the one before, so none can pass on a page already shown.
    for (const Case& c : cases) {
        ChoosePage(c.typed);
        ASSERT_TRUE(WaitForPage(c.page)) << c.typed;
        EXPECT_EQ(Text(IDC_ARCH_PAGE_EDIT), std::to_string(c.page + 1)) << c.typed;
    }
}

TEST_F(ArchViewer, NavigationDuringALoadEndsOnTheRequestedPage)
{
    Open(250);
    // Click only sends the command and does not toggle the box, so the check mark is cleared first
    // for the handler to read.
    m_dlg->CheckDlgButton(IDC_ARCH_FOLLOW, BST_UNCHECKED);
    Click(IDC_ARCH_FOLLOW);
    EXPECT_FALSE(m_arch->GetFollowLast());
    Click(IDC_ARCH_FIRST);
    // Next counts from the page asked for, not from the one still shown: 0 + 1 gives page 1, while
    // from page 2 there would be no next page.
    Click(IDC_ARCH_NEXT);  // requested before the first page has come
    // Both buttons stay disabled while a load is under way, whatever page is coming.
    EXPECT_FALSE(Enabled(IDC_ARCH_PREV));
    EXPECT_FALSE(Enabled(IDC_ARCH_NEXT));
    ASSERT_TRUE(WaitForPage(1));
    EXPECT_EQ(Shown(), "2/3");
    EXPECT_EQ(FirstId(), 101u);
    EXPECT_EQ(LastId(), 200u);
    EXPECT_TRUE(Enabled(IDC_ARCH_PREV));
    EXPECT_TRUE(Enabled(IDC_ARCH_NEXT));
}

TEST_F(ArchViewer, EmptyArchiveShowsNoPages)
{
    Open(0);
    EXPECT_EQ(Shown(), "0/0");
    EXPECT_EQ(Text(IDC_ARCH_COUNT), "0");
    EXPECT_FALSE(Enabled(IDC_ARCH_PREV));
    EXPECT_FALSE(Enabled(IDC_ARCH_NEXT));
    EXPECT_EQ(m_dlg->m_Table.m_nRecords, 0u);
    // The handler runs although the button is disabled, and must leave an empty archive as it is.
    Click(IDC_ARCH_NEXT);
    EXPECT_EQ(Shown(), "0/0");
}

TEST_F(ArchViewer, FollowModeShowsANewEventAtTheBottom)
{
    Open(120);
    SCArchMsgData msg = archtest::Msg(1714600000, "Участок 9", "тревога");
    ASSERT_TRUE(m_arch->AddMsgData(msg));
    m_arch->Wake();
    // With 120 or 121 rows the viewer is on page 2 of 2, so the counter cannot tell that the event
    // came; only the new last id can.
    ASSERT_TRUE(WaitFor([&] { return LastId() == 121u; }));
    EXPECT_EQ(Text(IDC_ARCH_COUNT), "121");
    EXPECT_EQ(Shown(), "2/2");
}

TEST_F(ArchViewer, PrintoutOfTheSelectedRowsNeedsRightSeven)
{
    Open(250);
    // The last page starts at id 151, so items 0, 2 and 5 are ids 151, 153 and 156.
    for (int item : {0, 2, 5})
        m_dlg->m_List.SelectItem(item, true);
    ASSERT_EQ(m_dlg->m_List.GetSelectedCount(), 3);
    // Without right 7 the print command must leave neither a file nor a viewer.
    m_rights = {6};
    Click(IDC_ARCH_PRINT);
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_FALSE(m_dlg->m_Printout.IsViewerRunning());

    m_rights = {6, 7};
    Click(IDC_ARCH_PRINT);
    const std::vector<std::string> files = TempFiles();
    ASSERT_EQ(files.size(), 1u);
    // The file is UTF-8; back in Windows-1251 each character is one byte, so size() counts
    // columns.
    const std::string text = Utf8ToCp1251(ReadFile(files[0]));
    std::vector<std::string> lines;
    // Only text ended by CR LF becomes a line, so a last row without it would be missing from the
    // count.
    for (size_t pos = 0, next; (next = text.find("\r\n", pos)) != std::string::npos; pos = next + 2)
        lines.push_back(text.substr(pos, next - pos));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 6), "   151");
    EXPECT_EQ(lines[1].substr(0, 6), "   153");
    EXPECT_EQ(lines[2].substr(0, 6), "   156");
    for (const std::string& l : lines)
        EXPECT_EQ(l.size(), 79u);
    EXPECT_TRUE(m_dlg->m_Printout.IsViewerRunning());
}

TEST_F(ArchViewer, PrintoutWithoutAViewerNamesItsFileWhichGoesWithTheViewer)
{
    // A viewer that does not start, and none found on an empty PATH.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const std::vector<std::string>& viewer : {std::vector<std::string>{m_dir + "/missing/viewer"},
                                                   std::vector<std::string>{}}) {
        SCOPED_TRACE(viewer.empty() ? "none on PATH" : viewer[0]);
        PCGetArchContext().viewer = viewer;
        // PATH is changed just for the search case and put back right after the first print.
        setenv("PATH", viewer.empty() ? (m_dir + "/missing").c_str() : oldPath.c_str(), 1);
        Open(5);
        m_dlg->m_List.SelectItem(0, true);
        MsgBoxRecorder boxes;
        Click(IDC_ARCH_PRINT);
        setenv("PATH", oldPath.c_str(), 1);
        EXPECT_FALSE(m_dlg->m_Printout.IsViewerRunning());
        const std::vector<std::string> files = TempFiles();
        ASSERT_EQ(files.size(), 1u);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Печать невозможна");
        // The box text is Windows-1251, so the UTF-8 path is converted before the search.
        EXPECT_NE(boxes.Last().text.find(Utf8ToCp1251(files[0])), std::string::npos) << boxes.Last().text;
        // The next printout replaces the file; the viewer's end removes it.
        Click(IDC_ARCH_PRINT);
        EXPECT_EQ(TempFiles().size(), 1u);
        EXPECT_NE(TempFiles(), files);
        // Destroying the dialog ends its printout and removes the file. The archive follows, so
        // the next round can open afresh.
        m_dlg.reset();
        EXPECT_TRUE(TempFiles().empty());
        m_arch.reset();
    }
}

TEST_F(ArchViewer, ClosesWhenTheNewUserMayNotViewTheArchive)
{
    std::string error;
    SCRAS ras(m_dir + "/missing/RAS.dbc", error);  // the default database in memory
    ASSERT_TRUE(error.empty()) << error;
    // Set before Open, so that both windows can register with this object as they are created.
    PCGetArchContext().pRights = &ras;
    Open(10);
    ASSERT_TRUE(m_dlg->IsWindowVisible());
    ASSERT_TRUE(PCShowFilterDlg());
    ASSERT_TRUE(PCGetFilterDlg()->IsWindowVisible());
    // A user who still may view the archive keeps both open.
    ras.m_Observers[SCRAS_LIST_USER_CHANGED].Notify();
    // Closing may arrive as a posted message, so the queue is emptied before the windows are found
    // still open.
    PumpPostedMessages();
    EXPECT_TRUE(m_dlg->IsWindowVisible());
    // Right 6 is gone; right 7 alone does not keep the windows open.
    m_rights = {7};
    ras.m_Observers[SCRAS_LIST_USER_CHANGED].Notify();
    ASSERT_TRUE(WaitFor([&] { return !m_dlg->IsWindowVisible() && !PCGetFilterDlg()->IsWindowVisible(); }));
    // ras is local to the test, so both windows must be gone, and their observers with them,
    // before it is destroyed.
    m_dlg.reset();
    PCDeleteFilterDlg();
    EXPECT_EQ(ras.m_Observers[SCRAS_LIST_USER_CHANGED].GetCount(), 0u);
}
