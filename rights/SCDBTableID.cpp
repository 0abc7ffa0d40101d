/*
 * Builds, unpacks and prints 64-bit record identifiers made of a local time and a 16-bit suffix.
 * MakeNewID packs the clock time and searches the table's ID field, moving on by a millisecond
 * until it finds a free value. It reserves nothing in the table, so the caller must write the
 * record before asking for the next identifier.
 */
#include "rights/SCDBTableID.h"

#include <cstring>

#include "platform/Format.h"
#include "platform/LocalClock.h"

namespace {

// Waits for the clock to pass a millisecond already used; a clock that does not move (or cannot be
// read) ends the waiting and the identifier is stepped on by hand.
constexpr int kMaxClockWaits = 3;

bool IsInTable(LCDBTable& table, DWORD field, ULONGLONG id)
{
    return table.GetField(field).FindValueAsU64(id) != LCDB_NOT_FOUND;
}

// One millisecond later, carried up through the fields (a day past 31 starts the next month).
void StepOneMillisecond(SCDateTimeID& t)
{
    // Example: 2024-12-31 23:59:59.999 (month 11) becomes 2025-01-01 00:00:00.000 (month 0). Month
    // lengths are ignored, so 30 April is followed by 31 April; the result has only to be a new
    // identifier.
    if (++t.wMilliseconds < 1000)
        return;
    t.wMilliseconds = 0;
    if (++t.bSeconds < 60)
        return;
    t.bSeconds = 0;
    if (++t.bMinutes < 60)
        return;
    t.bMinutes = 0;
    if (++t.bHours < 24)
        return;
    t.bHours = 0;
    if (++t.bDay <= 31)
        return;
    t.bDay = 1;
    if (++t.bMonth < 12)
        return;
    t.bMonth = 0;
    // The year wraps at 12 bits, the width PackDateTimeID keeps.
    t.wYear = static_cast<WORD>((t.wYear + 1) & 0xFFF);
}

}  // namespace

ULONGLONG PackDateTimeID(const SCDateTimeID& id)
{
    // From the lowest bit: milliseconds 10 bits, seconds 6, minutes 6, hours 5, day 5, month 4,
    // year 12, suffix 16. Each value is widened to 64 bits before its shift, as month, year and
    // suffix land above bit 31.
    return (static_cast<ULONGLONG>(id.wMilliseconds) & 0x3FF) | (static_cast<ULONGLONG>(id.bSeconds & 0x3F) << 10) |
           (static_cast<ULONGLONG>(id.bMinutes & 0x3F) << 16) | (static_cast<ULONGLONG>(id.bHours & 0x1F) << 22) |
           (static_cast<ULONGLONG>(id.bDay & 0x1F) << 27) | (static_cast<ULONGLONG>(id.bMonth & 0x0F) << 32) |
           (static_cast<ULONGLONG>(id.wYear & 0xFFF) << 36) | (static_cast<ULONGLONG>(id.wSuffix) << 48);
}

SCDateTimeID UnpackDateTimeID(ULONGLONG packed)
{
    SCDateTimeID id;
    id.wMilliseconds = static_cast<WORD>(packed & 0x3FF);
    id.bSeconds = static_cast<BYTE>((packed >> 10) & 0x3F);
    id.bMinutes = static_cast<BYTE>((packed >> 16) & 0x3F);
    id.bHours = static_cast<BYTE>((packed >> 22) & 0x1F);
    id.bDay = static_cast<BYTE>((packed >> 27) & 0x1F);
    id.bMonth = static_cast<BYTE>((packed >> 32) & 0x0F);
    id.wYear = static_cast<WORD>((packed >> 36) & 0xFFF);
    id.wSuffix = static_cast<WORD>(packed >> 48);
    return id;
}

bool GetLocalDateTimeID(SCDateTimeID& id)
{
    SYSTEMTIME st{};
    if (!GetLocalClockTime(st))
        return false;
    id.wMilliseconds = st.wMilliseconds;
    id.bSeconds = static_cast<BYTE>(st.wSecond);
    id.bMinutes = static_cast<BYTE>(st.wMinute);
    id.bHours = static_cast<BYTE>(st.wHour);
    id.bDay = static_cast<BYTE>(st.wDay);
    id.bMonth = static_cast<BYTE>(st.wMonth - 1);
    id.wYear = st.wYear;
    return true;
}

ULONGLONG SCDBTableID::MakeNewID(SCDBTableID& table, WORD suffix)
{
    SCDateTimeID t;
    GetLocalDateTimeID(t);
    t.wSuffix = suffix;
    WORD lastClock = t.wMilliseconds;
    int waits = 0;
    for (;;) {
        const ULONGLONG id = PackDateTimeID(t);
        if (!IsInTable(table, table.m_dwIDField, id))
            return id;
        // With 250 taken this tries 251, 252 and so on up to 999 without waiting.
        if (t.wMilliseconds < 999) {
            ++t.wMilliseconds;
        } else if (waits < kMaxClockWaits) {
            // Sleeps off the rest of the clock's second: 749 ms if it was last read at 250.
            ++waits;
            // At least one millisecond, so that a clock already at 999 moves on.
            SleepClock(lastClock >= 999 ? 1u : 999u - lastClock);
            // Starts as a copy to keep the suffix, which GetLocalDateTimeID does not set.
            SCDateTimeID now = t;
            if (GetLocalDateTimeID(now)) {
                t = now;
                lastClock = t.wMilliseconds;
            }
        } else {
            StepOneMillisecond(t);
        }
    }
}

bool SCDBTableID::FormatID(LCDBTable& table, DWORD row, DWORD column, std::string& text)
{
    LCDBCell cell = table[row][column];
    if (!cell.IsValuePresent() || !cell.IsTypeU64())
        return false;
    const char* name = cell.GetFieldName();
    if (!name || !std::strstr(name, "ID"))
        return false;
    const SCDateTimeID t = UnpackDateTimeID(cell.GetValueAsU64());
    // An all-zero identifier prints as 0000-00-00, while month 3 of a real year prints as 04.
    const unsigned month = t.wYear == 0 ? t.bMonth : t.bMonth + 1u;
    text = StrFormat("%04u-%02u-%02u %02u:%02u:%02u.%03u, %u", t.wYear, month, t.bDay, t.bHours, t.bMinutes,
                     t.bSeconds, t.wMilliseconds, t.wSuffix);
    return true;
}
