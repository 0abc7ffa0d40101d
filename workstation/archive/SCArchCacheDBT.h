// The queue of archive events not yet written: DateTime, Segment, Message.
#pragma once

#include "foundation/LCDBTable.h"

class SCArchCacheDBT : public LCDBTable {
public:
    SCArchCacheDBT();
    SCArchCacheDBT(const SCArchCacheDBT& src) = default;

    const char* GetClassName() const override;
    bool IsDerivedFrom(const char* className) const override;

    // Declares the three fields.
    void InternalInit();

    // Writes the three cells of an existing record.
    void SetRecord(DWORD index, LONGLONG time, const char* segment, const char* message);
    // Appends a record with the three cells.
    DWORD AppendRecord(LONGLONG time, const char* segment, const char* message);
    // Reads the three cells of a record, as the cells' typed readers do (and throwing as they do).
    void GetRecord(DWORD index, LONGLONG& time, const char*& segment, const char*& message);

protected:
    LCDBTable* CloneTable() const override;
};

// Exchanges the records of two tables of the same layout (their fields stay); false, with nothing
// changed, when the field counts differ.
bool SCArchSwapRecords(LCDBTable& a, LCDBTable& b);
