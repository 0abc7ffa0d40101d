// The scheme file's table ("Scheme.table"): one record per scheme object with the segment's name,
// the object's position, its lines as four coordinate arrays (element k of each is line k) and the
// index of the pen group that draws it.
#pragma once

#include <string>
#include <vector>

#include "foundation/LCDBTable.h"
#include "platform/WinTypes.h"

// One record as values. Lines are begin (left, top) and end (right, bottom).
struct SCSchemeRecord {
    std::string strName;
    LONG nX = 0;
    LONG nY = 0;
    std::vector<RECT> lines;
    DWORD dwPenGroup = 0;
};

class SCSchemeFileDBT : public LCDBTable {
public:
    // Column indexes, in declaration order.
    enum : DWORD { SegmentName, X, Y, X1, Y1, X2, Y2, PenGroup, FieldCount };

    SCSchemeFileDBT();

    const char* GetClassName() const override;
    bool IsDerivedFrom(const char* className) const override;

    // Declares the eight columns.
    void InternalInit();
    // Copies one record of another scheme table into an existing record of this one.
    virtual void CopyRecord(DWORD dst, SCSchemeFileDBT& src, DWORD srcRecord);

    // True when the table has the eight columns in their order and of their types: a loaded file
    // replaces the columns with its own.
    bool HasSchemeColumns() const;
    // Appends a record holding the values; an object without lines gets four arrays of count 0.
    DWORD AddSchemeRecord(const SCSchemeRecord& rec);
    void SetSchemeRecord(DWORD index, const SCSchemeRecord& rec);
    // The values of a record of a table with the scheme columns. A cell without a value or of another
    // type reads as 0 (an empty name, no lines); arrays of unequal length give as many lines as the
    // shortest holds.
    SCSchemeRecord GetSchemeRecord(DWORD index);

protected:
    LCDBTable* CloneTable() const override;
};
