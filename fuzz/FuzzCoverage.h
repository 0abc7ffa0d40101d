// The edge counters filled by an instrumented build (all zero in a build without the instrumentation).
#pragma once

#include <cstddef>

constexpr size_t kFuzzEdgeCount = size_t(1) << 16;
extern unsigned char g_FuzzEdges[kFuzzEdgeCount];
// Set by the first instrumented block: the driver then keeps the inputs that reach new edges.
extern bool g_FuzzCoverageSeen;
