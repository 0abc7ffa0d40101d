// Tables whose records are named by a 64-bit identifier packed from the local time (milliseconds to
// year) and a 16-bit suffix chosen by the caller, and the text form of such identifiers.
#pragma once

#include <string>

#include "foundation/LCDBTable.h"

// The unpacked identifier; month 0 to 11.
struct SCDateTimeID {
    WORD wMilliseconds = 0;
    BYTE bSeconds = 0;
    BYTE bMinutes = 0;
    BYTE bHours = 0;
    BYTE bDay = 0;
    BYTE bMonth = 0;
    WORD wYear = 0;
    WORD wSuffix = 0;
};

// Fields are masked to their widths.
ULONGLONG PackDateTimeID(const SCDateTimeID& id);
SCDateTimeID UnpackDateTimeID(ULONGLONG packed);
// The local clock with milliseconds, the suffix untouched; false when the clock cannot be read.
bool GetLocalDateTimeID(SCDateTimeID& id);

class SCDBTableID : public LCDBTable {
public:
    using LCDBTable::LCDBTable;

    // A new identifier with the suffix that no record of the table holds in its ID field.
    static ULONGLONG MakeNewID(SCDBTableID& table, WORD suffix);
    // "2024-04-03 12:05:07.250, 2" for a U64 cell with a value whose field name contains "ID"; false
    // (the engine's own text applies) for any other cell.
    static bool FormatID(LCDBTable& table, DWORD row, DWORD column, std::string& text);

    DWORD m_dwIDField = 0;
};
