// The edge map of a build instrumented with -fsanitize-coverage=trace-pc: the compiler calls
// __sanitizer_cov_trace_pc at every basic block; consecutive blocks hash to one of the map's
// counters (an edge, as AFL counts them). This file itself is built without the instrumentation.
#include "fuzz/FuzzCoverage.h"

#include <cstdint>

unsigned char g_FuzzEdges[kFuzzEdgeCount];
bool g_FuzzCoverageSeen = false;

namespace {
thread_local uintptr_t t_prev = 0;
}

extern "C" __attribute__((no_sanitize_coverage, no_sanitize("address", "undefined"))) void
__sanitizer_cov_trace_pc()
{
    const uintptr_t pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    const uintptr_t h = (pc ^ t_prev) * 0x9E3779B97F4A7C15ull;
    ++g_FuzzEdges[(h >> 40) & (kFuzzEdgeCount - 1)];
    t_prev = pc >> 1;
    g_FuzzCoverageSeen = true;
}
