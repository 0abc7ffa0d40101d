// The archive filter over a full archive (100000 rows): the filter's worker (statement with bound
// segment names, MATCHMESS, rows into the result table, progress notices) against the same
// statement stepped raw through SQLite with the same function, reading the same columns.
// Range 0: few matches, the whole table is scanned; range 1: the row limit is reached.
#include <sqlite3.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Window.h"
#include "workstation/archdlg/PCFilterQuery.h"
#include "workstation/archdlg/PCMatchMess.h"
#include "workstation/archive/SCArch.h"

namespace {

const char* const kMessages[] = {"норма", "тревога", "неисправность", "снят с охраны", "включен", "выключен (вручную)",
                                 "потеря связи", "регулировка порога", "вскрытие корпуса", "норма (по таймауту)"};

// One archive file of 100000 rows for the whole run: ten segments, ten messages.
const std::string& ArchivePath()
{
    static std::string path;
    if (!path.empty())
        return path;
    const std::string dir =
        std::filesystem::temp_directory_path().string() + "/vesk_bench_filter_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    path = dir + "/Arch.db";
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE Arch (id INTEGER PRIMARY KEY, datetime INTEGER, segment TEXT, message TEXT);"
                     "BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Arch (datetime, segment, message) VALUES (?, ?, ?);", -1, &st, nullptr);
    for (int i = 0; i < static_cast<int>(SCARCH_MAX_RECORDS); ++i) {
        const std::string segment = "Участок периметра " + std::to_string(i % 10);
        sqlite3_bind_int64(st, 1, 1700000000 + i * 30);
        sqlite3_bind_text(st, 2, segment.c_str(), -1, SQLITE_TRANSIENT);
        // Every 37th row is an alarm, so that few rows match in range 0.
        sqlite3_bind_text(st, 3, i % 37 == 0 ? "тревога" : kMessages[i % 10 == 1 ? 0 : i % 10], -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// Seven of ten segments (the three others excluded by name) and the chosen event types.
PCFilterRequest Request(int dense, std::vector<std::string>& patterns)
{
    PCFilterRequest r;
    r.from = 0;
    r.to = 0xFFFFFFFF;
    r.segments = PCFilterRequest::Segments::NotIn;
    r.names = {"Участок периметра 7", "Участок периметра 8", "Участок периметра 9"};
    r.byType = true;
    patterns = dense ? std::vector<std::string>{"норма", "тревога", "включен", "выключен"}
                     : std::vector<std::string>{"тревога"};
    return r;
}

class Sink : public CWnd {
public:
    Sink() { CreateHandle(); }
    ~Sink() override { DestroyWindow(); }
};

void BM_FilterQuery(benchmark::State& state)
{
    SCArch arch(ArchivePath());
    PCFilterQuery query;
    std::vector<std::string> patterns;
    const PCFilterRequest r = Request(static_cast<int>(state.range(0)), patterns);
    query.GetPatterns()->Set(patterns);
    Sink sink;
    SCArchDBT result;
    DWORD rows = 0;
    for (auto _ : state) {
        query.Start(&arch, r, sink.m_hWnd);
        query.Wait();
        query.TakeResult(result);
        rows = result.m_nRecords;
        PumpPostedMessages();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FilterQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FilterRawSQLite(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(ArchivePath().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    std::vector<std::string> patterns;
    const PCFilterRequest r = Request(static_cast<int>(state.range(0)), patterns);
    auto list = std::make_shared<PCMatchPatterns>();
    list->Set(patterns);
    PCRegisterMatchMess(db, list);
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = PCFilterPrepare(db, r);
        rows = 0;
        std::string segment, message;
        while (sqlite3_step(st) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0) + sqlite3_column_int(st, 1));
            segment = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            message = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
            ++rows;
        }
        sqlite3_finalize(st);
    }
    state.counters["rows"] = static_cast<double>(rows);
    sqlite3_close(db);
}
BENCHMARK(BM_FilterRawSQLite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
