/*
 * Keeps the sensitivity settings of the segments as a database table and moves them to and from a
 * compressed file. InternalInit declares the columns from kColumns, and rows are then addressed
 * through the Field constants. Levels pass through Clamp both when SetLevels stores them and when
 * GetLevel reads them. Load reads into a separate table, checks its columns and collects plain
 * rows before it touches this one; Save writes this table under the same compressor identity that
 * Load expects.
 */
#include "devicedlg/adjust/SCAdjustDBT.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/LCAppData.h"
#include "foundation/LCCompressorSHC.h"
#include "foundation/LCDBCell.h"
#include "foundation/LCDBTableException.h"
#include "foundation/LCExceptions.h"
#include "foundation/LCFileName.h"
#include "platform/Format.h"

namespace {

struct Column {
    const char* name;
    const char* desc;
    DWORD type;
};
// The order must follow the Field enum, since cells are reached by those indices. Load also
// compares a file's column names and types with this list, so a change here makes it reject files
// written earlier.
constexpr Column kColumns[SCAdjustDBT::FieldCount] = {{"Segment", "Участок", LCDB_SZ},
                                                      {"L1", "Чувств. 1", LCDB_U8},
                                                      {"L2", "Чувств. 2", LCDB_U8},
                                                      {"L3", "Чувств. 3", LCDB_U8},
                                                      {"Enable", "Вкл/Выкл", LCDB_BOOL}};

BYTE Clamp(unsigned level)
{
    // The limit applies before the narrowing to a byte: 300 becomes 99, whereas a plain cast would
    // give 44.
    return static_cast<BYTE>(std::min<unsigned>(level, SCAdjustDBT::kMaxLevel));
}

LCAppDataCom FileComponent(const std::string& path)
{
    LCAppDataCom com;
    com.SetFilePath(path);
    return com;
}

struct Row {
    std::string segment;
    BYTE levels[3];
    bool enabled;
};

}  // namespace

SCAdjustDBT::SCAdjustDBT()
{
    InternalInit();
}

const char* SCAdjustDBT::GetClassName() const
{
    return "SCAdjustDBT";
}

bool SCAdjustDBT::IsDerivedFrom(const char* className) const
{
    return (className && std::strcmp(className, "SCAdjustDBT") == 0) || LCDBTable::IsDerivedFrom(className);
}

LCDBTable* SCAdjustDBT::CloneTable() const
{
    // The copy constructor does not run InternalInit, so the columns are not declared a second
    // time. The caller gets ownership of the new table.
    return new SCAdjustDBT(*this);
}

void SCAdjustDBT::InternalInit()
{
    LCDBGuard("SCAdjustDBT::InternalInit()", [&] {
        LCDBTable::InternalInit();
        for (const Column& c : kColumns)
            AddField(c.name, c.type, c.desc);
    });
}

DWORD SCAdjustDBT::AddSegmentRow(const char* segment)
{
    const DWORD row = AddRecord();
    LCDBRecord r = (*this)[row];
    r[FieldSegment].SetValueAsSZ(segment ? segment : "");
    r[FieldL1].SetValueAsU8(kDefaultL1);
    r[FieldL2].SetValueAsU8(kDefaultL2);
    r[FieldL3].SetValueAsU8(kDefaultL3);
    r[FieldEnable].SetValueAsBOOL(FALSE);
    return row;
}

// Only the first row with this segment counts: if it is disabled, the result is -1 even when a
// later duplicate is enabled. A null segment or an enable cell without a value also gives -1.
LONG SCAdjustDBT::FindEnabledRow(const char* segment)
{
    if (!segment)
        return -1;
    const DWORD row = GetField(FieldSegment).FindValueAsSZ(segment);
    if (row == LCDB_NOT_FOUND || row >= m_nRecords)
        return -1;
    LCDBCell enable = (*this)[row][FieldEnable];
    return enable.IsValuePresent() && enable.GetValueAsBOOL() ? static_cast<LONG>(row) : -1;
}

// Clamping again on reading covers cells that were written directly and not through SetLevels.
BYTE SCAdjustDBT::GetLevel(DWORD row, DWORD field)
{
    return Clamp((*this)[row][field].GetValueAsU8());
}

BYTE SCAdjustDBT::GetL1(DWORD row)
{
    return GetLevel(row, FieldL1);
}

BYTE SCAdjustDBT::GetL2(DWORD row)
{
    return GetLevel(row, FieldL2);
}

BYTE SCAdjustDBT::GetL3(DWORD row)
{
    return GetLevel(row, FieldL3);
}

void SCAdjustDBT::SetLevels(DWORD row, unsigned l1, unsigned l2, unsigned l3)
{
    LCDBRecord r = (*this)[row];
    r[FieldL1].SetValueAsU8(Clamp(l1));
    r[FieldL2].SetValueAsU8(Clamp(l2));
    r[FieldL3].SetValueAsU8(Clamp(l3));
}

// The two excluded temperatures leave the caller's level untouched: -6 picks L1, -4 and 4 pick L2,
// 6 picks L3, while -5 and 5 return false.
bool SCAdjustDBT::ChooseLevel(DWORD row, int t, BYTE& level)
{
    if (t < -5)
        level = GetL1(row);
    else if (t > -5 && t < 5)
        level = GetL2(row);
    else if (t > 5)
        level = GetL3(row);
    else
        return false;
    return true;
}

int SCAdjustDBT::Load(const std::string& path, std::string& error)
{
    error.clear();
    // Into a table of its own first: the file decides the columns, which must be ours.
    SCAdjustDBT file;
    LCAppData data;
    GUID found = GUID_NULL;
    const int rc = data.LoadDBTableCompress(file, FileComponent(path), LCCompressorSHC::ClassID, &found);
    if (rc != LCAPPDATA_OK) {
        error = data.GetLastErrorText();
        // A missing file keeps its own code so that the caller can tell it from a damaged one;
        // every other failure becomes LCAPPDATA_ERROR.
        return rc == LCAPPDATA_NOT_FOUND ? LCAPPDATA_NOT_FOUND : LCAPPDATA_ERROR;
    }
    std::vector<Row> rows;
    // The field count is tested first, so the loop never asks for a column the file lacks, and it
    // stops at the first mismatch. The types are compared in their effective form, not as
    // declared.
    try {
        // A header whose names or types cannot be read is a table of other columns too.
        bool shape = file.m_nFields == FieldCount;
        for (DWORD f = 0; shape && f < FieldCount; ++f) {
            const char* name = file.PeekFieldName(f);
            shape = name && std::strcmp(name, kColumns[f].name) == 0 &&
                    file.GetFieldType(f) == LCDBEffectiveType(kColumns[f].type);
        }
        if (!shape) {
            error = StrFormat("Файл \"%s\" не является таблицей настроек автоматической регулировки чувствительности.",
                              LCFileName::ForDisplay(path).c_str());
            return LCAPPDATA_ERROR;
        }
        for (DWORD r = 0; r < file.m_nRecords; ++r) {
            LCDBRecord rec = file[r];
            const char* segment = rec[FieldSegment].GetValueAsSZ();
            // The row takes its own copy of the text, and a null segment becomes an empty one.
            rows.push_back(Row{segment ? segment : "",
                               {Clamp(rec[FieldL1].GetValueAsU8()), Clamp(rec[FieldL2].GetValueAsU8()),
                                Clamp(rec[FieldL3].GetValueAsU8())},
                               rec[FieldEnable].GetValueAsBOOL() != FALSE});
        }
    } catch (CException* e) {
        // A header cell or a cell without its value or of another kind.
        error = StrFormat("Файл \"%s\": %s", LCFileName::ForDisplay(path).c_str(), e->GetErrorText().c_str());
        // The exception is caught by pointer, so the handler has to release it with Delete once
        // its text has been taken.
        e->Delete();
        return LCAPPDATA_ERROR;
    }
    // All cells have been read by now, so an unreadable file has already returned with the old
    // rows still in place.
    DelAllRecords();
    for (const Row& row : rows) {
        // AddSegmentRow fills in the default levels and a cleared enable flag, so the loaded
        // values must be written after it.
        const DWORD r = AddSegmentRow(row.segment.c_str());
        SetLevels(r, row.levels[0], row.levels[1], row.levels[2]);
        (*this)[r][FieldEnable].SetValueAsBOOL(row.enabled ? TRUE : FALSE);
    }
    return LCAPPDATA_OK;
}

bool SCAdjustDBT::Save(const std::string& path, std::string& error)
{
    error.clear();
    LCAppData data;
    if (data.SaveDBTableCompress(*this, FileComponent(path), LCCompressorSHC::ClassID) == LCAPPDATA_OK)
        return true;
    error = data.GetLastErrorText();
    return false;
}
