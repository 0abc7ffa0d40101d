// The page reader: 100 rows a page, the last page holding the newest rows, follow mode, and the
// private table handed over on the notice.
#include "ArchTestUtil.h"

using namespace archtest;

namespace {
class ArchPages : public ArchFolder {};
}  // namespace

TEST_F(ArchPages, PageOffsetsAndCounts)
{
    // Each entry fills a file with ids 1..rows and states what one request must bring. A page
    // starts at page * 100 + 1, except that the last page starts at rows - 99 once there are more
    // than 100 rows: 250 rows give 151..250, and 101 rows give 2..101.
    struct Row {
        int rows;
        DWORD pages;
        DWORD page;
        DWORD count;    // rows on the page
        DWORD firstId;  // 0: none
    } rows[] = {
        {0, 0, 0, 0, 0},          // empty: no pages, and a page request finds nothing
        {80, 1, 0, 80, 1},        // no overlap below 101 rows
        {250, 3, 0, 100, 1},
        {250, 3, 1, 100, 101},
        {250, 3, 2, 100, 151},    // the last page overlaps the one before
        {250, 3, 9, 100, 151},    // a page past the end is the last page
        {100, 1, 0, 100, 1},
        {101, 2, 1, 100, 2},
    };
    for (const Row& r : rows) {
        const std::string path = m_dir + "/p" + std::to_string(r.rows) + "_" + std::to_string(r.page) + ".db";
        RawDB(path).Fill(r.rows);
        SCArch arch(path);
        EXPECT_EQ(arch.GetPageCount(), r.pages) << r.rows;
        PageWindow wnd;
        SCArchDBT page;
        // 99 is a page number no entry expects, so a load that leaves the variable untouched fails
        // the check below.
        DWORD loaded = 99;
        ASSERT_TRUE(LoadPage(arch, wnd, r.page, page, &loaded)) << r.rows;
        // With 250 rows a request for page 9 gives min(9, 2) = 2. The test for zero pages keeps
        // the unsigned pages - 1 from wrapping.
        EXPECT_EQ(loaded, r.pages ? std::min(r.page, r.pages - 1) : 0u);
        EXPECT_EQ(arch.GetCurrentPage(), loaded);
        ASSERT_EQ(page.m_nRecords, r.count) << r.rows << " rows, page " << r.page;
        // An empty page has no record 0, and count - 1 would wrap, so the cells are read only when
        // rows are expected.
        if (r.count) {
            EXPECT_EQ(page[0][0u].GetValueAsU32(), r.firstId);
            EXPECT_EQ(page[r.count - 1][0u].GetValueAsU32(), r.firstId + r.count - 1);
            EXPECT_EQ(Cell(page, 0, 3), "fill");
            EXPECT_EQ(Cell(page, 0, 4), std::to_string(r.firstId));
        }
        PumpPostedMessages();
        EXPECT_GE(wnd.m_nNotices, 1);
    }
}

TEST_F(ArchPages, TakePageHandsOverOnceAndReplacesTheViewersRows)
{
    RawDB(m_db).Fill(150);
    SCArch arch(m_db);
    PageWindow wnd;
    SCArchDBT view;
    // A record already in the view shows that loading replaces its rows: appending would give 101,
    // not 100.
    view.AddRecord();
    ASSERT_TRUE(LoadPage(arch, wnd, 0, view));
    EXPECT_EQ(view.m_nRecords, 100u);
    EXPECT_FALSE(arch.TakePage(view));  // nothing new waiting
    ASSERT_TRUE(LoadPage(arch, wnd, 1, view));
    EXPECT_EQ(view.m_nRecords, 100u);
    // 150 rows make two pages, and the last one begins at 150 - 99 = 51.
    EXPECT_EQ(view[0][0u].GetValueAsU32(), 51u);
}

TEST_F(ArchPages, RequestsWhileLoadingAreMergedIntoTheLatestPage)
{
    RawDB(m_db).Fill(1000);
    SCArch arch(m_db);
    PageWindow wnd;
    arch.SetViewer(wnd.m_hWnd);
    for (DWORD p = 0; p < 10; ++p)
        arch.RequestPage(p);
    SCArchDBT view;
    DWORD loaded = 0;
    // An earlier page may be ready first, so the wait goes on taking pages until the one handed
    // over is page 9, which starts at id 901.
    ASSERT_TRUE(WaitFor([&] { return arch.TakePage(view, &loaded) && loaded == 9; }));
    EXPECT_EQ(view[0][0u].GetValueAsU32(), 901u);
    PumpPostedMessages();
    EXPECT_LE(wnd.m_nNotices, 10);
}

TEST_F(ArchPages, FollowModeLoadsTheLastPageAfterEachBatch)
{
    // Exactly one full page, so the single new event makes a second one holding ids 2..101.
    RawDB(m_db).Fill(100);
    SCArch arch(m_db);
    PageWindow wnd;
    arch.SetViewer(wnd.m_hWnd);
    arch.SetFollowLast(true);
    arch.AddMsgData(Msg(1, "Участок", "Новое событие"));
    arch.Wake();
    SCArchDBT view;
    DWORD loaded = 0;
    // No page is requested here; follow mode alone must bring it. A page taken before the batch
    // was stored fails the id test and the wait goes on. The record count is tested first because
    // view[99] needs 100 records.
    ASSERT_TRUE(WaitFor([&] { return arch.TakePage(view, &loaded) && view.m_nRecords == 100
                                  && view[99][0u].GetValueAsU32() == 101; }));
    EXPECT_EQ(loaded, 1u);
    EXPECT_EQ(arch.GetCurrentPage(), 1u);
    EXPECT_EQ(Cell(view, 99, 4), "Новое событие");
}

TEST_F(ArchPages, NoViewerLoadsNothing)
{
    RawDB(m_db).Fill(10);
    SCArch arch(m_db);
    arch.RequestPage(0);
    arch.Shutdown();
    SCArchDBT view;
    EXPECT_FALSE(arch.TakePage(view));
}
