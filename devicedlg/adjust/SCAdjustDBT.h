// The settings of the automatic sensitivity adjustment ("Adjust.tbl"): one row per segment with the
// sensitivity levels L1, L2, L3 of the three temperature bands and whether the segment's channel is
// adjusted at all. The file is the table's packed form compressed behind the SHC compressor's
// identity.
#pragma once

#include <string>

#include "foundation/LCDBTable.h"

class SCAdjustDBT : public LCDBTable {
public:
    enum : DWORD { FieldSegment, FieldL1, FieldL2, FieldL3, FieldEnable, FieldCount };
    // The sensitivity range of the QX21 and QX22 detectors.
    static constexpr BYTE kMaxLevel = 99;
    static constexpr BYTE kDefaultL1 = 40;
    static constexpr BYTE kDefaultL2 = 50;
    static constexpr BYTE kDefaultL3 = 60;

    SCAdjustDBT();

    const char* GetClassName() const override;
    bool IsDerivedFrom(const char* className) const override;

    // Declares the five columns; a failure gets this operation on the exception's stack.
    void InternalInit();

    // A new row for the segment with the levels 40, 50, 60, not enabled; returns its index.
    DWORD AddSegmentRow(const char* segment);
    // The first row of that segment when it is enabled, else -1.
    LONG FindEnabledRow(const char* segment);
    BYTE GetL1(DWORD row);
    BYTE GetL2(DWORD row);
    BYTE GetL3(DWORD row);
    // Stores the three levels, each clamped to the detectors' range.
    void SetLevels(DWORD row, unsigned l1, unsigned l2, unsigned l3);

    // The level of the row's temperature band for t (degrees Celsius): L1 below -5, L2 between -5
    // and 5, L3 above 5; false at exactly -5 or 5, where the level stays as it is.
    bool ChooseLevel(DWORD row, int t, BYTE& level);

    // Reads the file into this table: 0 loaded, 1 no such file, 2 damaged or unreadable (a table of
    // other columns or with a cell of the wrong kind included), with the reason in `error`. Levels
    // beyond the range are clamped; on a failure the table stays as it was.
    int Load(const std::string& path, std::string& error);
    // Writes the file (the old one stays whole when the write fails); false with the reason.
    bool Save(const std::string& path, std::string& error);

protected:
    LCDBTable* CloneTable() const override;

private:
    BYTE GetLevel(DWORD row, DWORD field);
};
