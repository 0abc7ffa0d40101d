// The threads together: the writer's batches, the page reader and a filter's query on the same
// connection; every reader sees whole batches only.
#include <atomic>

#include "ArchTestUtil.h"

using namespace archtest;

namespace {
class ArchThreads : public ArchFolder {};
}  // namespace

TEST_F(ArchThreads, ReadersSeeWholeBatchesOnly)
{
    constexpr int kBatch = 50, kBatches = 20;
    SCArch arch(m_db);
    PageWindow wnd;
    arch.SetViewer(wnd.m_hWnd);
    arch.SetFollowLast(true);
    std::atomic<bool> done{false};
    std::atomic<int> queries{0}, partial{0};
    // The connection is taken anew on each pass, not held across the loop, as the writer needs it
    // too. A count that is no multiple of 50 means a batch was seen half written: 120 rows would
    // leave 20.
    std::thread filter([&] {
        while (!done) {
            SCArchConnection conn = arch.LockConnection();
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(conn.Handle(), "SELECT COUNT(*) FROM Arch;", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) % kBatch != 0)
                ++partial;
            sqlite3_finalize(st);
            ++queries;
        }
    });
    SCArchDBT view;
    for (int b = 0; b < kBatches; ++b) {
        // All 50 events are queued before the wake-up, and the wait below lets the batch be stored
        // before the next is queued, so batches neither merge nor split.
        for (int i = 0; i < kBatch; ++i)
            arch.AddMsgData(Msg(b, 'b' + std::to_string(b), std::to_string(i)));
        arch.Wake();
        arch.RequestPage(b % 3);
        ASSERT_TRUE(WaitFor([&] { return arch.GetRecordCount() == DWORD((b + 1) * kBatch); }));
        if (arch.TakePage(view)) {
            // A page holds up to 100 rows, two whole batches, so its count must also divide by 50.
            EXPECT_EQ(view.m_nRecords % kBatch, 0u);
        }
    }
    // The filter works on the archive's connection, so it is joined before Shutdown.
    done = true;
    filter.join();
    arch.Shutdown();
    EXPECT_EQ(partial, 0);
    EXPECT_GT(queries, 0);
    EXPECT_EQ(arch.GetRecordCount(), DWORD(kBatch * kBatches));
}
