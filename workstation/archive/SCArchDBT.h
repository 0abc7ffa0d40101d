// One page of archive rows as the viewer and the filter show them: Id, Date, Time, Segment, Message.
#pragma once

#include <string>

#include "foundation/LCDBTable.h"

struct sqlite3_stmt;

class SCArchDBT : public LCDBTable {
public:
    SCArchDBT();
    SCArchDBT(const SCArchDBT& src) = default;

    const char* GetClassName() const override;
    bool IsDerivedFrom(const char* className) const override;

    // Declares the five fields.
    void InternalInit();

    // Writes the five cells of an existing record.
    void SetRecord(DWORD index, DWORD id, const char* date, const char* time, const char* segment,
                   const char* message);
    // Appends the current row of a statement that selects id, datetime, segment, message (in this
    // order); the time is shown in local time. Returns the record's index.
    DWORD AddRow(sqlite3_stmt* stmt);

protected:
    LCDBTable* CloneTable() const override;
};

// The local date ("%d.%m.%Y") and time ("%H:%M:%S") of an archive time; both empty when the time
// cannot be converted.
void SCArchFormatTime(LONGLONG t, std::string& date, std::string& time);
