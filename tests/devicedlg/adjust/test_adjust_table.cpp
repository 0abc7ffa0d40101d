// The adjustment's settings table: its columns and new rows, the level of each temperature band,
// the bytes of the saved file, and files that are cut, of another table or of other cells.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "devicedlg/adjust/SCAdjustDBT.h"
#include "foundation/LCAppData.h"
#include "foundation/LCCompressorSHC.h"
#include "foundation/LCDBCell.h"
#include "foundation/LCMem.h"
#include "foundation/LCPackerMem.h"
#include "tests/common/RetypedTables.h"
#include "tests/common/TempDir.h"

namespace {

// Checks SCAdjustDBT first in memory, for its columns, defaults, row search and choice of level,
// and then through files. Fill builds the two-row table that the file tests save, cut or alter.
// Files are written either by the table's own Save or by LCAppData directly, which can store
// contents that Save would not produce. The refusal tests put a marker row in the target or check
// that an error text accompanies the failure, so a load has to be complete or leave the table
// alone.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // caller loads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Two rows: "Север: зона 1" 10/20/30 enabled, "Север: зона 2" with the defaults.
void Fill(SCAdjustDBT& t)
{
    const DWORD r = t.AddSegmentRow("Север: зона 1");
    t.SetLevels(r, 10, 20, 30);
    t[r][SCAdjustDBT::FieldEnable].SetValueAsBOOL(TRUE);
    // This row stays disabled with levels 40, 50 and 60.
    t.AddSegmentRow("Север: зона 2");
}

class AdjustTableTest : public ::testing::Test {
protected:
    std::string Path(const char* name = "Adjust.tbl") const { return dir.Path(name); }
    // The fixture is built anew for each test, so files of one test do not reach another.
    TestTempDir dir;
};

}  // namespace

TEST_F(AdjustTableTest, ColumnsAndNewRows)
{
    SCAdjustDBT t;
    ASSERT_EQ(t.m_nFields, 5u);
    const struct {
        const char* name;
        const char* desc;
        DWORD type;
    } columns[] = {{"Segment", "Участок", LCDB_SZ},
                   {"L1", "Чувств. 1", LCDB_U8},
                   {"L2", "Чувств. 2", LCDB_U8},
                   {"L3", "Чувств. 3", LCDB_U8},
                   {"Enable", "Вкл/Выкл", LCDB_BOOL}};
    for (DWORD f = 0; f < 5; ++f) {
        EXPECT_STREQ(t.GetFieldName(f), columns[f].name);
        EXPECT_STREQ(t.GetFieldDesc(f), columns[f].desc);
        // The declared type goes through LCDBEffectiveType first, so effective types are compared
        // rather than the constants in the list.
        EXPECT_EQ(t.GetFieldType(f), LCDBEffectiveType(columns[f].type)) << f;
    }
    // The result is the index of the new row; a repeated name gets a row of its own instead of
    // reusing the first.
    EXPECT_EQ(t.AddSegmentRow("А"), 0u);
    EXPECT_EQ(t.AddSegmentRow("Б"), 1u);
    EXPECT_EQ(t.AddSegmentRow("Б"), 2u);
    EXPECT_EQ(t.GetL1(1), 40);
    EXPECT_EQ(t.GetL2(1), 50);
    EXPECT_EQ(t.GetL3(1), 60);
    EXPECT_FALSE(t[1u][SCAdjustDBT::FieldEnable].GetValueAsBOOL());

    // Only the first row of a name counts, and only while it is enabled.
    EXPECT_EQ(t.FindEnabledRow("Б"), -1);
    // Row 2 is enabled while row 1, the first of that name, is not: the search stops at row 1 and
    // gives -1 instead of going on.
    t[2u][SCAdjustDBT::FieldEnable].SetValueAsBOOL(TRUE);
    EXPECT_EQ(t.FindEnabledRow("Б"), -1);
    t[1u][SCAdjustDBT::FieldEnable].SetValueAsBOOL(TRUE);
    EXPECT_EQ(t.FindEnabledRow("Б"), 1);
    EXPECT_EQ(t.FindEnabledRow("В"), -1);
    EXPECT_EQ(t.FindEnabledRow(nullptr), -1);

    t.SetLevels(0, 0, 99, 250);
    EXPECT_EQ(t.GetL1(0), 0);
    EXPECT_EQ(t.GetL2(0), 99);
    EXPECT_EQ(t.GetL3(0), 99);  // clamped to the detectors' range
}

// Below -5 the first level applies, between -5 and 5 the second, above 5 the third. Exactly at -5
// or 5 ChooseLevel returns false, so a temperature resting on a border does not switch the level:
// -6 gives 11, -5 no change, -4 gives 22.
TEST_F(AdjustTableTest, TheTemperatureChoosesTheBand)
{
    SCAdjustDBT t;
    t.SetLevels(t.AddSegmentRow("А"), 11, 22, 33);
    const struct {
        int t;
        bool change;
        BYTE level;
    } cases[] = {{-128, true, 11}, {-6, true, 11}, {-5, false, 0}, {-4, true, 22}, {0, true, 22},
                 {4, true, 22},    {5, false, 0},  {6, true, 33},   {127, true, 33}};
    for (const auto& c : cases) {
        BYTE level = 0;
        EXPECT_EQ(t.ChooseLevel(0, c.t, level), c.change) << c.t;
        if (c.change) {
            EXPECT_EQ(level, c.level) << c.t;
        }
    }
}

TEST_F(AdjustTableTest, SavedFileIsTheCompressedTableAndLoadsBack)
{
    SCAdjustDBT t;
    Fill(t);
    std::string error;
    ASSERT_TRUE(t.Save(Path(), error)) << error;
    const std::string bytes = ReadFile(Path());
    // The explicit length fixes the string at 16 bytes whatever their values.
    const std::string identity("\xAD\x1C\xDA\xB1\xC4\x36\x38\x4F\xBA\x8B\xA4\x5B\x67\x5A\xB4\x55", 16);
    ASSERT_GT(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 16), identity);

    // Behind the identity: the packed table, as the data location writes it.
    LCAppData data;
    LCAppDataCom com;
    com.SetFilePath(Path());
    LCMemBlock block(FALSE, TRUE);
    GUID found = GUID_NULL;
    // This reads the file without SCAdjustDBT::Load, so an error made alike in Save and Load would
    // still show.
    ASSERT_EQ(data.LoadMemCompress(LCCompressorSHC::ClassID, &found, block, com), LCAPPDATA_OK);
    SCAdjustDBT plain;
    {
        LCPackerMem packer(&block);
        plain.PackLoad(packer);
    }
    ASSERT_EQ(plain.m_nRecords, 2u);

    SCAdjustDBT back;
    // This row must be gone after the load: the count is 2, not 3, because a load replaces the
    // contents.
    back.AddSegmentRow("прежняя");
    ASSERT_EQ(back.Load(Path(), error), LCAPPDATA_OK) << error;
    ASSERT_EQ(back.m_nRecords, 2u);
    EXPECT_STREQ(back[0u][SCAdjustDBT::FieldSegment].GetValueAsSZ(), "Север: зона 1");
    EXPECT_EQ(back.GetL1(0), 10);
    EXPECT_EQ(back.GetL2(0), 20);
    EXPECT_EQ(back.GetL3(0), 30);
    EXPECT_EQ(back.FindEnabledRow("Север: зона 1"), 0);
    EXPECT_EQ(back.FindEnabledRow("Север: зона 2"), -1);
    EXPECT_EQ(back.GetL3(1), 60);

    // A missing file has a result of its own, apart from LCAPPDATA_ERROR for a damaged one, and
    // the loaded rows stay.
    EXPECT_EQ(back.Load(Path("Missing.tbl"), error), LCAPPDATA_NOT_FOUND);
    EXPECT_EQ(back.m_nRecords, 2u);
}

TEST_F(AdjustTableTest, EveryCutOfTheFileIsDamagedAndKeepsTheTable)
{
    SCAdjustDBT t;
    Fill(t);
    std::string error;
    ASSERT_TRUE(t.Save(Path("whole.tbl"), error)) << error;
    const std::string whole = ReadFile(Path("whole.tbl"));
    // Runs from the empty file to one byte short of the whole; the empty file counts as damaged,
    // not as missing.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        WriteFile(Path(), whole.substr(0, cut));
        SCAdjustDBT target;
        // The marker row tells a table left alone from one that was emptied or partly filled.
        target.AddSegmentRow("прежняя");
        EXPECT_EQ(target.Load(Path(), error), LCAPPDATA_ERROR) << "cut at " << cut;
        EXPECT_FALSE(error.empty()) << cut;
        ASSERT_EQ(target.m_nRecords, 1u) << cut;
        EXPECT_STREQ(target[0u][SCAdjustDBT::FieldSegment].GetValueAsSZ(), "прежняя");
    }
}

// A sound file of another table, of other cells or without compression is damaged too; levels out
// of the range are taken clamped.
TEST_F(AdjustTableTest, OtherTablesAndCellsAreRefusedAndLevelsClamped)
{
    LCAppData data;
    LCAppDataCom com;
    com.SetFilePath(Path());
    // Goes round SCAdjustDBT::Save, so any table and compression id can be stored. A failed ASSERT
    // leaves only the lambda, not the test.
    auto save = [&](LCDBTable& table, const GUID& id) { ASSERT_EQ(data.SaveDBTableCompress(table, com, id), LCAPPDATA_OK); };
    // Each call loads into a fresh table and also checks that the error text is empty exactly when
    // the load succeeds.
    auto load = [&] {
        SCAdjustDBT target;
        std::string error;
        const int rc = target.Load(Path(), error);
        EXPECT_EQ(rc == LCAPPDATA_OK, error.empty()) << error;
        return rc;
    };

    LCDBTable other;
    other.InternalInit();
    other.AddField("Segment", LCDB_SZ, "Участок");
    other[other.AddRecord()][0u].SetValueAsSZ("А");
    save(other, LCCompressorSHC::ClassID);
    EXPECT_EQ(load(), LCAPPDATA_ERROR) << "fewer columns";

    SCAdjustDBT t;
    Fill(t);
    save(t, GUID_NULL);
    EXPECT_EQ(load(), LCAPPDATA_ERROR) << "not compressed";

    // The value 50 is in range and equals the default, so only the cell's kind, U32 in a U8
    // column, can cause the refusal.
    t[1u][SCAdjustDBT::FieldL2].SetValueAsU32(50);
    save(t, LCCompressorSHC::ClassID);
    EXPECT_EQ(load(), LCAPPDATA_ERROR) << "a level of another kind";

    SCAdjustDBT empty;
    // AddRecord alone leaves the cells without the defaults that AddSegmentRow sets.
    empty.AddRecord();
    save(empty, LCCompressorSHC::ClassID);
    EXPECT_EQ(load(), LCAPPDATA_ERROR) << "cells without values";

    SCAdjustDBT high;
    const DWORD r = high.AddSegmentRow("А");
    // Set on the cells directly, because SetLevels would clamp them before the save; L2 keeps its
    // default of 50.
    high[r][SCAdjustDBT::FieldL1].SetValueAsU8(200);
    high[r][SCAdjustDBT::FieldL3].SetValueAsU8(255);
    save(high, LCCompressorSHC::ClassID);
    SCAdjustDBT back;
    std::string error;
    ASSERT_EQ(back.Load(Path(), error), LCAPPDATA_OK) << error;
    EXPECT_EQ(back.GetL1(0), 99);
    EXPECT_EQ(back.GetL2(0), 50);
    EXPECT_EQ(back.GetL3(0), 99);
    // The cell itself holds 99, so the load has clamped the stored value and not just what GetL1
    // returns.
    EXPECT_EQ(back[0u][SCAdjustDBT::FieldL1].GetValueAsU8(), 99);
}

// A file whose cells (of the table, its header or the root) hold other types: a header cell the
// load reads (a column's name or type) or a cell of another kind refuses the file with its text and
// keeps the table; nothing escapes the load.
TEST_F(AdjustTableTest, RetypedCellsAreRefusedAndKeepTheTable)
{
    SCAdjustDBT good;
    Fill(good);
    LCAppData data;
    LCAppDataCom com;
    com.SetFilePath(Path());
    int refused = 0;
    for (const retyped::Form& f : retyped::Forms(good)) {
        SCOPED_TRACE(f.what);
        LCMemBlock mem(FALSE, TRUE);
        mem.InsExtFrag(0, f.bytes.data(), static_cast<DWORD>(f.bytes.size()), static_cast<DWORD>(f.bytes.size()));
        // The altered bytes are compressed properly, so the load gets as far as the cells instead
        // of failing on the packing.
        ASSERT_EQ(data.SaveMemCompress(LCCompressorSHC::ClassID, mem, com), LCAPPDATA_OK);
        SCAdjustDBT target;
        target.AddSegmentRow("прежняя");
        std::string error;
        const int rc = target.Load(Path(), error);
        // Both results are allowed in general, since a changed cell that the load does not read
        // may do no harm.
        ASSERT_TRUE(rc == LCAPPDATA_OK || rc == LCAPPDATA_ERROR) << rc;
        // Header cells come in threes per column: cell 4 gives 4 % 3 = 1 and must be refused, cell
        // 5 gives 2 and may go either way.
        if (f.level == 1 && f.cell % 3 != 2) {
            EXPECT_EQ(rc, LCAPPDATA_ERROR);
        }
        if (rc == LCAPPDATA_ERROR) {
            ++refused;
            EXPECT_FALSE(error.empty());
            ASSERT_EQ(target.m_nRecords, 1u);
            EXPECT_STREQ(target[0u][SCAdjustDBT::FieldSegment].GetValueAsSZ(), "прежняя");
        }
    }
    // Without this the test would also pass if no form were refused or the list were empty.
    EXPECT_GT(refused, 0);
}
