// The event archive against raw SQLite running the same statements: a 1000-event batch, batches of
// a full archive (against raw SQLite trimming at every batch), a page read of a full archive, and the
// user-interface thread's cost of queueing events. The files go in a folder of the run's own,
// removed at its end.
#include <sqlite3.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/archive/BenchFolder.h"
#include "bench/archive/BenchTiming.h"
#include "platform/Window.h"
#include "workstation/archive/SCArch.h"

namespace {

std::string TempDb(const char* name) { return BenchFolder::Get("vesk_bench_arch_").Database(name); }

// What the process has written so far: bytes handed to write calls, and bytes sent towards the disk.
struct WrittenBytes {
    long long wchar = 0;
    long long writeBytes = 0;
};

WrittenBytes ReadWritten()
{
    WrittenBytes w;
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "wchar:")
            w.wchar = value;
        else if (key == "write_bytes:")
            w.writeBytes = value;
    }
    return w;
}

// Kilobytes written per batch since `since`, as counters.
void CountWritten(benchmark::State& state, const WrittenBytes& since)
{
    const WrittenBytes now = ReadWritten();
    const double batches = static_cast<double>(state.iterations());
    state.counters["kb_wchar_per_batch"] = static_cast<double>(now.wchar - since.wchar) / 1024 / batches;
    state.counters["kb_disk_per_batch"] = static_cast<double>(now.writeBytes - since.writeBytes) / 1024 / batches;
}

void Exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

sqlite3* OpenRaw(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    Exec(db, "PRAGMA cache_size = -16384;");
    Exec(db, "CREATE TABLE IF NOT EXISTS Arch (id INTEGER PRIMARY KEY, datetime INTEGER, segment TEXT, message TEXT);");
    return db;
}

void Insert(sqlite3* db, int n)
{
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Arch (datetime, segment, message) VALUES (?, ?, ?);", -1, &ins, nullptr);
    for (int i = 0; i < n; ++i) {
        sqlite3_bind_int64(ins, 1, 1700000000 + i);
        sqlite3_bind_text(ins, 2, "Участок периметра 12", -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 3, "Тревога (по таймауту)", -1, SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
}

// The writer's statements for one batch of n events on rows 1..count: the inserts, the look at the
// first id, and over the cap the trim down to the lower mark with the renumbering, in one transaction.
void RawBatch(sqlite3* db, int n, sqlite3_int64& count)
{
    Exec(db, "BEGIN IMMEDIATE TRANSACTION;");
    Insert(db, n);
    count += n;
    sqlite3_stmt* first = nullptr;
    sqlite3_prepare_v2(db, "SELECT MIN(id) FROM Arch;", -1, &first, nullptr);
    sqlite3_step(first);
    benchmark::DoNotOptimize(sqlite3_last_insert_rowid(db) == count && sqlite3_column_int64(first, 0) == 1);
    sqlite3_finalize(first);
    if (count > SCARCH_MAX_RECORDS) {
        const sqlite3_int64 cut = count - SCARCH_TRIM_TO;
        for (const char* sql : {"DELETE FROM Arch WHERE id <= ?;", "UPDATE Arch SET id = id - ?;"}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            sqlite3_bind_int64(st, 1, cut);
            sqlite3_step(st);
            sqlite3_finalize(st);
        }
        count = SCARCH_TRIM_TO;
    }
    Exec(db, "COMMIT TRANSACTION;");
}

// The reader's statement for the last page of rows 1..count, every column read.
int RawLastPage(sqlite3* db, sqlite3_int64 count)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, datetime, segment, message FROM Arch WHERE id > ?2 ORDER BY id LIMIT ?1;", -1,
                       &st, nullptr);
    sqlite3_bind_int(st, 1, SCARCH_PAGE_SIZE);
    sqlite3_bind_int64(st, 2, count > SCARCH_PAGE_SIZE ? count - SCARCH_PAGE_SIZE : 0);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0) + sqlite3_column_int(st, 1));
        benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
        benchmark::DoNotOptimize(sqlite3_column_text(st, 3));
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// The statements of a batch without the stepped trim: the inserts in one transaction, then at the cap
// as many of the oldest rows deleted and the rest renumbered at every batch, each in a transaction of
// its own.
void RawBatchTrimEvery(sqlite3* db, int n, sqlite3_int64& count)
{
    Exec(db, "BEGIN TRANSACTION;");
    Insert(db, n);
    Exec(db, "COMMIT TRANSACTION;");
    count += n;
    if (count > SCARCH_MAX_RECORDS) {
        const std::string cut = std::to_string(count - SCARCH_MAX_RECORDS);
        Exec(db, ("DELETE FROM Arch WHERE id<=" + cut + ";").c_str());
        Exec(db, ("UPDATE Arch SET id = id - " + cut + ";").c_str());
        count = SCARCH_MAX_RECORDS;
    }
}

void Fill(const std::string& path, int n)
{
    sqlite3* db = OpenRaw(path);
    Exec(db, "PRAGMA synchronous = OFF;");
    Exec(db, "BEGIN; DELETE FROM Arch;");
    Insert(db, n);
    Exec(db, "COMMIT;");
    sqlite3_close_v2(db);
}

void Queue(SCArch& arch, int n)
{
    SCArchMsgData msg;
    msg.m_Time = 1700000000;
    msg.m_strSegment = "Участок периметра 12";
    msg.m_strMessage = "Тревога (по таймауту)";
    for (int i = 0; i < n; ++i)
        arch.AddMsgData(msg);
}

// Shows the last page after every batch, as the viewer does in follow mode: the page's arrival
// marks the end of the batch.
class Viewer : public CWnd {
public:
    Viewer() { CreateHandle(); }
    ~Viewer() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == SCARCH_MSG_PAGE_LOADED)
            ++m_nNotices;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int m_nNotices = 0;
};

// Waits as the viewer does, for the notice in its message queue (the archive's own locks left to the
// archive), then takes the page.
void WaitPage(SCArch& arch, Viewer& viewer, SCArchDBT& page)
{
    const int notices = viewer.m_nNotices;
    while (viewer.m_nNotices == notices) {
        PumpPostedMessages();
        std::this_thread::yield();
    }
    arch.TakePage(page);
}

// The archive writes batches of n events (woken, written, last page loaded), its connection
// open throughout as in the running program.
void ArchBatch(benchmark::State& state, const std::string& path, int n)
{
    SCArch arch(path);
    Viewer viewer;
    arch.SetViewer(viewer.m_hWnd);
    arch.SetFollowLast(true);
    SCArchDBT page;
    for (auto _ : state) {
        state.PauseTiming();  // queueing is measured on its own below
        Queue(arch, n);
        state.ResumeTiming();
        arch.Wake();
        WaitPage(arch, viewer, page);
    }
    arch.Shutdown();
}

// Raw SQLite on a thread of its own that sleeps until it is given a batch, as the archive's writer
// does: the cost of that hand-over apart from the archive's.
class RawThread {
public:
    explicit RawThread(std::function<void()> work) : m_Work(std::move(work)), m_Thread([this] { Run(); }) {}
    ~RawThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_bQuit = true;
        }
        m_CV.notify_all();
        m_Thread.join();
    }
    // Wakes the thread for one run and waits for its end.
    void RunOnce()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_bGo = true;
        m_bDone = false;
        m_CV.notify_all();
        m_CV.wait(lock, [&] { return m_bDone; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        for (;;) {
            m_CV.wait(lock, [&] { return m_bGo || m_bQuit; });
            if (m_bQuit)
                return;
            m_bGo = false;
            lock.unlock();
            m_Work();
            lock.lock();
            m_bDone = true;
            m_CV.notify_all();
        }
    }

    std::function<void()> m_Work;
    std::mutex m_Lock;
    std::condition_variable m_CV;
    bool m_bGo = false, m_bDone = false, m_bQuit = false;
    std::thread m_Thread;
};

// Batches of 1000 events from an empty archive on (woken, written, the last page loaded and handed
// over), its connection open throughout as in the running program; in the same iterations, untimed,
// raw SQLite runs the writer's statements and the page read on files of its own, once on the
// benchmark's thread and once on a thread woken for it, the order rotating. batch_vs_raw is the
// median of the ratios of each archive batch to the raw one beside it, batch_vs_raw_on_thread the
// same against the raw one on its thread.
void BM_Batch1000_Archive(benchmark::State& state)
{
    SCArch arch(TempDb("batch.db"));
    Viewer viewer;
    arch.SetViewer(viewer.m_hWnd);
    arch.SetFollowLast(true);
    sqlite3* db = OpenRaw(TempDb("batch_raw.db"));
    sqlite3* threadDb = OpenRaw(TempDb("batch_raw_thread.db"));
    sqlite3_int64 rawCount = 0, threadCount = 0;
    RawThread rawThread([&] {
        RawBatch(threadDb, 1000, threadCount);
        benchmark::DoNotOptimize(RawLastPage(threadDb, threadCount));
    });
    SCArchDBT page;
    std::vector<double> archive, raw, onThread;
    const auto runRaw = [&] {
        auto start = std::chrono::steady_clock::now();
        RawBatch(db, 1000, rawCount);
        benchmark::DoNotOptimize(RawLastPage(db, rawCount));
        raw.push_back(SecondsSince(start));
        start = std::chrono::steady_clock::now();
        rawThread.RunOnce();
        onThread.push_back(SecondsSince(start));
    };
    for (auto _ : state) {
        state.PauseTiming();
        Queue(arch, 1000);
        if (raw.size() % 2)
            runRaw();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        arch.Wake();
        WaitPage(arch, viewer, page);
        archive.push_back(SecondsSince(start));
        if (raw.size() < archive.size()) {
            state.PauseTiming();
            runRaw();
            state.ResumeTiming();
        }
    }
    arch.Shutdown();
    sqlite3_close_v2(db);
    sqlite3_close_v2(threadDb);
    state.counters["archive_ms"] = Median(archive) * 1e3;
    state.counters["raw_ms"] = Median(raw) * 1e3;
    state.counters["raw_on_thread_ms"] = Median(onThread) * 1e3;
    state.counters["batch_vs_raw"] = MedianRatio(archive, raw);
    state.counters["batch_vs_raw_on_thread"] = MedianRatio(archive, onThread);
}
BENCHMARK(BM_Batch1000_Archive)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

// A full archive takes batches of 5 events: the average over 1000 batches, with the bytes written.
void BM_TrimBatch_Archive(benchmark::State& state)
{
    const std::string path = TempDb("trim.db");
    Fill(path, SCARCH_MAX_RECORDS);
    const WrittenBytes before = ReadWritten();
    ArchBatch(state, path, 5);
    CountWritten(state, before);
}
BENCHMARK(BM_TrimBatch_Archive)->Unit(benchmark::kMillisecond)->Iterations(1000)->UseRealTime();

// The same batches trimmed and renumbered at every one.
void BM_TrimBatch_RawTrimEvery(benchmark::State& state)
{
    const std::string path = TempDb("trim_raw.db");
    Fill(path, SCARCH_MAX_RECORDS);
    sqlite3* db = OpenRaw(path);
    sqlite3_int64 count = SCARCH_MAX_RECORDS;
    const WrittenBytes before = ReadWritten();
    for (auto _ : state)
        RawBatchTrimEvery(db, 5, count);
    CountWritten(state, before);
    sqlite3_close_v2(db);
}
BENCHMARK(BM_TrimBatch_RawTrimEvery)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_PageRead_Archive(benchmark::State& state)
{
    const std::string path = TempDb("page.db");
    Fill(path, SCARCH_MAX_RECORDS);
    SCArch arch(path);
    Viewer viewer;
    arch.SetViewer(viewer.m_hWnd);
    SCArchDBT page;
    for (auto _ : state) {
        arch.RequestLastPage();
        WaitPage(arch, viewer, page);
    }
    benchmark::DoNotOptimize(page.m_nRecords);
}
BENCHMARK(BM_PageRead_Archive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageRead_RawSqlite(benchmark::State& state)
{
    const std::string path = TempDb("page_raw.db");
    Fill(path, SCARCH_MAX_RECORDS);
    sqlite3* db = OpenRaw(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(RawLastPage(db, SCARCH_MAX_RECORDS));
    sqlite3_close_v2(db);
}
BENCHMARK(BM_PageRead_RawSqlite)->Unit(benchmark::kMillisecond);

// The user-interface thread's share: 10000 events queued (the writer is not woken while timed).
void BM_Queue10000(benchmark::State& state)
{
    const std::string path = TempDb("queue.db");
    Fill(path, 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto arch = std::make_unique<SCArch>(path);
        state.ResumeTiming();
        Queue(*arch, 10000);
        state.PauseTiming();
        arch.reset();
        Fill(path, 0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Queue10000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
