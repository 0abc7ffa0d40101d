/*
 * Works out the quick periods and corrects a changed one, limiting them by first and last. Day
 * edges are set in local calendar fields, so a day of 23 or 25 hours still starts and ends
 * correctly.
 */
#include "workstation/archdlg/PCFilterPeriod.h"

#include <algorithm>
#include <ctime>

namespace {

LONGLONG AtLocal(LONGLONG t, int hour, int minute, int second)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (static_cast<LONGLONG>(tt) != t || !localtime_r(&tt, &tm))
        return t;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Makes mktime work out daylight saving for the new hour, which can differ from that at t.
    tm.tm_isdst = -1;
    const std::time_t r = std::mktime(&tm);
    return r == static_cast<std::time_t>(-1) ? t : static_cast<LONGLONG>(r);
}

constexpr LONGLONG kDay = 86400;
constexpr LONGLONG kWeek = 7 * kDay;
constexpr LONGLONG kMonth = 30 * kDay;

}  // namespace

LONGLONG PCStartOfDay(LONGLONG t) { return AtLocal(t, 0, 0, 0); }
LONGLONG PCEndOfDay(LONGLONG t) { return AtLocal(t, 23, 59, 59); }

void PCFilterPeriod::Whole()
{
    from = first;
    to = last;
}

void PCFilterPeriod::LastMonth()
{
    from = std::max(PCStartOfDay(last - kMonth), first);
    to = last;
}

void PCFilterPeriod::LastWeek()
{
    from = std::max(PCStartOfDay(last - kWeek), first);
    to = last;
}

void PCFilterPeriod::LastDay()
{
    from = std::max(last - kDay, first);
    to = last;
}

void PCFilterPeriod::FromChanged()
{
    from = std::max(PCStartOfDay(from), first);
    to = std::min(PCEndOfDay(to), last);
    // With a start on 10 May and an end on 8 May, the end becomes 10 May 23:59:59, or last if that
    // is earlier.
    if (from > to)
        to = std::min(PCEndOfDay(from), last);
}

void PCFilterPeriod::ToChanged()
{
    from = std::max(PCStartOfDay(from), first);
    to = std::min(PCEndOfDay(to), last);
    if (from > to)
        from = std::max(PCStartOfDay(to), first);
}
