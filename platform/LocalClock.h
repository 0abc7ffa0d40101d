// The local wall clock with milliseconds (in place of GetLocalTime and Sleep), behind a hook so that
// tests can set the time and see the waits instead of sleeping.
#pragma once

#include "platform/WinTypes.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;  // 1 to 12
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

class LocalClock {
public:
    virtual ~LocalClock() = default;
    // False when the clock cannot be read.
    virtual bool Now(SYSTEMTIME& st) = 0;
    virtual void Sleep(DWORD ms) = 0;
};

// The local time of the installed clock (the system clock unless a test installed one).
bool GetLocalClockTime(SYSTEMTIME& st);
// Blocks the calling thread on the installed clock.
void SleepClock(DWORD ms);
// Installs a clock (null restores the system clock); returns the previous one, null for the system
// clock. The caller keeps ownership. Not for use while other threads read the clock.
LocalClock* SetLocalClock(LocalClock* clock);
