// The period rules of the filter's second page: the quick periods and the corrections made when the
// operator changes the start or the end. Times are seconds since 1970-01-01 UTC; days are local days.
#pragma once

#include "platform/WinTypes.h"

// The local day's 00:00:00 and 23:59:59 (daylight saving left to the system); an unconvertible time
// comes back unchanged.
LONGLONG PCStartOfDay(LONGLONG t);
LONGLONG PCEndOfDay(LONGLONG t);

struct PCFilterPeriod {
    LONGLONG first;  // the allowed range
    LONGLONG last;
    LONGLONG from;   // the chosen period
    LONGLONG to;

    void Whole();
    void LastMonth();
    void LastWeek();
    void LastDay();
    // After the operator changed the start (or the end): whole days, and an end before the start
    // moved to the start's day (or the start to the end's day), within the range.
    void FromChanged();
    void ToChanged();
};
