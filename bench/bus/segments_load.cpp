// The load of a damaged segment table: many header lines with an alias list and a parameter line
// announcing far more records than the text holds (1.6 KB: 400 lines, 4000 records; 4 KB: 1000
// lines, 10000 records). Once this took roughly cubic time on the user-interface thread at start-up.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bus/core/LCPTPIPSegment.h"
#include "tests/bus/SegmentTableText.h"

namespace {

void BM_DamagedSegmentTableLoad(benchmark::State& state)
{
    const std::string text = bustest::ManyHeaderLinesTable(static_cast<unsigned>(state.range(0)),
                                                          static_cast<unsigned>(state.range(1)));
    char path[] = "/tmp/vesk_segments_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        state.SkipWithError("no temporary file");
        return;
    }
    close(fd);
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
