// Times taken by hand inside a benchmark's iterations and their medians, for measurements made side
// by side (the archive's against raw SQLite's).
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of the ratios of the measurements taken side by side: a disk that turns slow for a
// while slows both of a pair alike.
inline double MedianRatio(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] > 0)
            r.push_back(a[i] / b[i]);
    return Median(r);
}
