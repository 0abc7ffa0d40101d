// The process's memory as the benchmarks report it, and its growth over a run.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <vector>

namespace benchmem {

// The resident size of the process in bytes.
inline double ResidentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

inline double ResidentMiB() { return ResidentBytes() / (1024.0 * 1024.0); }

// The bytes the allocator has handed out and not had back (every arena).
inline double InUseBytes()
{
    const struct mallinfo2 mi = ::mallinfo2();
    return static_cast<double>(mi.uordblks + mi.hblkhd);
}

// The growth per step of samples taken one step apart: the median of the slopes between every
// two samples (Theil-Sen), which what one sample catches in passing (a buffer of the moment, a
// cache that fills and empties) moves little, while a steady growth moves it all. 0 for fewer
// than two samples.
inline double GrowthPerStep(const std::vector<double>& samples)
{
    const size_t n = samples.size();
    std::vector<double> slopes;
    slopes.reserve(n < 2 ? 0 : n * (n - 1) / 2);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            slopes.push_back((samples[j] - samples[i]) / static_cast<double>(j - i));
    if (slopes.empty())
        return 0;
    const auto mid = slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2);
    std::nth_element(slopes.begin(), mid, slopes.end());
    if (slopes.size() % 2)
        return *mid;
    return (*mid + *std::max_element(slopes.begin(), mid)) / 2;
}

}  // namespace benchmem
