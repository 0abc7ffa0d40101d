// The process's memory as the benchmarks report it.
#pragma once

#include <unistd.h>

#include <fstream>

namespace benchmem {

// The resident size of the process in bytes.
inline double ResidentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

inline double ResidentMiB() { return ResidentBytes() / (1024.0 * 1024.0); }

}  // namespace benchmem
