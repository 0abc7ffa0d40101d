// The archive filter over a full archive (100000 rows): the filter's worker (statement with bound
// segment names, MATCHMESS, rows into the result table, progress notices) against the same
// statement stepped raw through SQLite with the same function, reading the same columns, in the
// same iterations. Range 0: few matches, the whole table is scanned; range 1: the row limit is
// reached.
#include <sqlite3.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/archive/BenchFolder.h"
#include "bench/archive/BenchTiming.h"
#include "platform/Window.h"
#include "workstation/archdlg/PCFilterQuery.h"
#include "workstation/archdlg/PCMatchMess.h"
#include "workstation/archive/SCArch.h"

namespace {

const char* const kMessages[] = {"норма", "тревога", "неисправность", "снят с охраны", "включен", "выключен (вручную)",
                                 "потеря связи", "регулировка порога", "вскрытие корпуса", "норма (по таймауту)"};

// One archive file of 100000 rows for the whole run, in a folder of the run's own removed at its end:
// ten segments, ten messages.
const std::string& ArchivePath()
{
    static std::string path;
    if (!path.empty())
        return path;
    path = BenchFolder::Get("vesk_bench_filter_").Database("Arch.db");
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

// The statement stepped raw on a connection of its own with the same function, the same columns
// read; returns the rows.
size_t RawQuery(sqlite3* db, const PCFilterRequest& r)
{
    sqlite3_stmt* st = PCFilterPrepare(db, r);
    size_t rows = 0;
    std::string segment, message;
    while (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0) + sqlite3_column_int(st, 1));
        segment = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        message = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

// The filter's worker from start to the result taken over; in the same iterations, untimed, the
// statement run raw, which of the two goes first alternating. The ratio is the median of the ratios
// of each pair: filter_limit_vs_raw where the row limit is reached, filter_scan_vs_raw where the
// whole table is scanned.
void BM_FilterQuery(benchmark::State& state)
{
    SCArch arch(ArchivePath());
    PCFilterQuery query;
    std::vector<std::string> patterns;
    const PCFilterRequest r = Request(static_cast<int>(state.range(0)), patterns);
    query.GetPatterns()->Set(patterns);
    sqlite3* db = nullptr;
    sqlite3_open_v2(ArchivePath().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    auto list = std::make_shared<PCMatchPatterns>();
    list->Set(patterns);
    PCRegisterMatchMess(db, list);
    Sink sink;
    SCArchDBT result;
    DWORD rows = 0;
    size_t rawRows = 0;
    std::vector<double> filter, raw;
    const auto runRaw = [&] {
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        rawRows = RawQuery(db, r);
        raw.push_back(SecondsSince(start));
        state.ResumeTiming();
    };
    for (auto _ : state) {
        if (raw.size() % 2)
            runRaw();
        const auto start = std::chrono::steady_clock::now();
        query.Start(&arch, r, sink.m_hWnd);
        query.Wait();
        query.TakeResult(result);
        filter.push_back(SecondsSince(start));
        rows = result.m_nRecords;
        PumpPostedMessages();
        if (raw.size() < filter.size())
            runRaw();
    }
    sqlite3_close(db);
    state.counters["rows"] = rows;
    state.counters["raw_rows"] = static_cast<double>(rawRows);
    state.counters["filter_ms"] = Median(filter) * 1e3;
    state.counters["raw_ms"] = Median(raw) * 1e3;
    state.counters[state.range(0) ? "filter_limit_vs_raw" : "filter_scan_vs_raw"] = MedianRatio(filter, raw);
}
BENCHMARK(BM_FilterQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
