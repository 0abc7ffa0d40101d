// The load of a damaged segment table: many header lines with an alias list and a parameter line
// announcing far more records than the text holds (1.6 KB: 400 lines, 4000 records; 4 KB: 1000
// lines, 10000 records). Once this took roughly cubic time on the user-interface thread at start-up.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bus/core/LCPTPIPSegment.h"
#include "tests/bus/SegmentTableText.h"

namespace {

void LoadTable(benchmark::State& state, const std::string& text)
{
    std::string file = (std::filesystem::temp_directory_path() / "vesk_segments_XXXXXX").string();
    const char* path = file.c_str();
    const int fd = mkstemp(file.data());
    const bool written = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        close(fd);
    if (!written) {
        if (fd >= 0)
            std::remove(path);
        state.SkipWithError("no temporary file");
        return;
    }
    DWORD count = 0;
    for (auto _ : state) {
        LCPTPIPSegments segments;
        segments.Load(path, nullptr);
        count = segments.GetCount();
        benchmark::DoNotOptimize(count);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["segments"] = count;
    std::remove(path);
}
void BM_DamagedSegmentTableLoad(benchmark::State& state)
{
    LoadTable(state, bustest::ManyHeaderLinesTable(static_cast<unsigned>(state.range(0)),
                                                   static_cast<unsigned>(state.range(1))));
}

// A type line of many columns ("|0" repeated to 256 KiB or 1 MiB) before two records: once its cells
// grew the cell list one step of 10 at a time.
void BM_WideTypeLineSegmentTableLoad(benchmark::State& state)
{
    std::string wide = "|0|0|0|0|A01";
    while (wide.size() < static_cast<size_t>(state.range(0)) << 10)
        wide += "|0";
    LoadTable(state, "|1|3|2|5|Участки\r\n" + wide + "\r\n|\r\n|А|Б|Вход|Вход 1|0\r\n|В|Б|Вход|Вход 1|0\r\n");
}
BENCHMARK(BM_WideTypeLineSegmentTableLoad)->Arg(256)->Arg(1024)->ArgName("KiB")->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DamagedSegmentTableLoad)->Args({400, 4000})->Args({1000, 10000})->ArgNames({"lines", "records"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
