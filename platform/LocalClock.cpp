/*
 * Reads local time and sleeps through a replaceable clock. Both calls forward to g_clock, which
 * starts as the built-in system clock and is never null. SetLocalClock swaps that plain pointer
 * without a lock, and an installed clock must outlive its use.
 */
#include "platform/LocalClock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

class SystemClock : public LocalClock {
public:
    bool Now(SYSTEMTIME& st) override
    {
        timespec ts{};
        if (clock_gettime(CLOCK_REALTIME, &ts) != 0)
            return false;
        std::tm tm{};
        if (!localtime_r(&ts.tv_sec, &tm))
            return false;
        // tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2.
        st.wYear = static_cast<WORD>(tm.tm_year + 1900);
        st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
        st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
        st.wDay = static_cast<WORD>(tm.tm_mday);
        st.wHour = static_cast<WORD>(tm.tm_hour);
        st.wMinute = static_cast<WORD>(tm.tm_min);
        // A leap second reads as the last second of its minute.
        st.wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
        st.wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
        return true;
    }
    void Sleep(DWORD ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

SystemClock g_system;
LocalClock* g_clock = &g_system;

}  // namespace

bool GetLocalClockTime(SYSTEMTIME& st) { return g_clock->Now(st); }

void SleepClock(DWORD ms) { g_clock->Sleep(ms); }

LocalClock* SetLocalClock(LocalClock* clock)
{
    // The built-in clock is reported as null, so passing the result back to SetLocalClock restores
    // the earlier state in either case.
    LocalClock* previous = g_clock == &g_system ? nullptr : g_clock;
    g_clock = clock ? clock : &g_system;
    return previous;
}
