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

void BM_DamagedSegmentTableLoad(benchmark::State& state)
{
    const std::string text = bustest::ManyHeaderLinesTable(static_cast<unsigned>(state.range(0)),
                                                          static_cast<unsigned>(state.range(1)));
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
BENCHMARK(BM_DamagedSegmentTableLoad)->Args({400, 4000})->Args({1000, 10000})->ArgNames({"lines", "records"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
