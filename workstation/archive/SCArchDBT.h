// One page of archive rows as the viewer and the filter show them: Id, Date, Time, Segment, Message.
#pragma once

#include <string>
#include <vector>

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
protected:
    LCDBTable* CloneTable() const override;
};

// Rows of a statement that selects id, datetime, segment, message (in this order) gathered as the
// cells of an SCArchDBT, the time shown in local time, and put into a table in one step: writing the
// table cell by cell costs more than the query itself.
class SCArchRows {
public:
    // Appends the statement's current row.
    void Add(sqlite3_stmt* stmt);
    DWORD GetCount() const { return m_nRows; }
    void Clear();
    // The table's records become these rows (its fields stay); the rows are cleared. A failure
    // leaves the table empty.
    void MoveTo(SCArchDBT& table);

private:
    std::vector<DWORD> m_Ends;
    std::vector<BYTE> m_Bytes;
    DWORD m_nRows = 0;
};

// The local date ("%d.%m.%Y") and time ("%H:%M:%S") of an archive time; both empty when the time
// cannot be converted.
void SCArchFormatTime(LONGLONG t, std::string& date, std::string& time);
void SCArchFormatTime(LONGLONG t, char (&date)[128], char (&time)[128]);
