// Scheme file: matching records to segments, the stored bytes, round trips, the result texts, files
// from elsewhere and failing saves.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include "foundation/LCStringTable.h"
#include "platform/AppPath.h"
#include "platform/PlatformFile.h"
#include "tests/common/RetypedTables.h"
#include "tests/workstation/scheme/SchemeTestKit.h"

namespace {

// Scheme tables are put at m_path, loaded by the PCScheme constructor, and checked in the model,
// in the result text and in the bytes that a save writes back. WriteScheme, WriteTable and
// WriteBytes prepare the file; LinesOf and SameLines then compare what was loaded. The order of
// the segment names, not that of the records, decides the object indices. A failed load still
// leaves an object per segment, so the tests look at m_bError and m_strResult instead of expecting
// an exception.
const SCSchemeRecord kA{"A", 10, 20, {{0, 0, 5, 5}}, 1};
// Every coordinate differs and some are negative, so swapped arrays or a lost sign would show in a
// comparison.
const SCSchemeRecord kB{"B", -30, 40, {{1, 2, 3, 4}, {-5, -6, -7, -8}}, 1};

// Copies the rectangles in block order, so the result stays valid when the scheme changes later. A
// line runs from (left, top) to (right, bottom) and need not be normalized: the second line of kB
// has left -5 and right -7.
std::vector<RECT> LinesOf(const PCSchemeBase& scheme, DWORD object)
{
    std::vector<RECT> out;
    const LCGDIBlock* block = scheme.GetObject(object)->m_pBlock;
    for (DWORD k = 0; k < block->GetCount(); ++k)
        out.push_back(*block->GetVector(k)->GetRect());
    return out;
}

// RECT has no comparison operator, so the four fields are compared one by one. Order counts: the
// same lines in another sequence are not equal.
bool SameLines(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    // Must come before the loop, which indexes b by the positions of a and would run past the end
    // of a shorter b.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right || a[i].bottom != b[i].bottom)
            return false;
    return true;
}

// Covers the three cases at once: B has both a record and a segment, A has a record but no
// segment, C has a segment but no record.
TEST_F(SchemeTest, RecordsMatchSegmentsByName)
{
    WriteScheme({kA, kB});
    PCSchemeSegmentNames segments({"B", "C"});
    PCScheme scheme(segments, m_path);
    EXPECT_FALSE(scheme.m_bError);
    // A record or a segment without its counterpart is no error, so the load still counts as
    // complete.
    EXPECT_EQ(scheme.m_strResult, PCSchemeBase::kLoaded);
    ASSERT_EQ(scheme.GetObjectCount(), 2u);

    // Object 0 is segment B with B's data; pen 0 of "DEV" for group 1.
    const LCGDIObject* b = scheme.GetObject(0);
    EXPECT_EQ(b->m_nX, -30);
    EXPECT_EQ(b->m_nY, 40);
    EXPECT_TRUE(SameLines(LinesOf(scheme, 0), kB.lines));
    EXPECT_EQ(b->m_pPen, scheme.GetGroupPen(0, PCSCHEME_GROUP_DEV));
    // Tells the groups apart by colour as well: the first pen of "IN" is the lighter RGB(160, 160,
    // 160).
    EXPECT_EQ(PenColour(b->m_pPen), RGB(144, 144, 144));
    // Object 1, segment C, has no record: empty, group "IN".
    const LCGDIObject* c = scheme.GetObject(1);
    EXPECT_EQ(c->m_nX, 0);
    EXPECT_EQ(c->m_nY, 0);
    EXPECT_TRUE(LinesOf(scheme, 1).empty());
    EXPECT_EQ(c->m_pPen, scheme.GetGroupPen(0, PCSCHEME_GROUP_IN));
    // Both lines belong to B. The line of record A is not taken into the model, or the count would
    // be 3.
    EXPECT_EQ(scheme.m_Lines.GetCount(), 2u);

    // Saving writes records for B and C only, C's with four empty arrays.
    ASSERT_TRUE(scheme.SaveSchemeTable());
    EXPECT_EQ(scheme.m_strResult, PCSchemeBase::kSaved);
    SCSchemeFileDBT saved;
    // Reads the table itself instead of building a second PCScheme, since the number of records
    // and the types of the cells cannot be seen through the model.
    ASSERT_TRUE(scheme.LoadFromFile(saved, m_path));
    ASSERT_EQ(saved.m_nRecords, 2u);
    const SCSchemeRecord r0 = saved.GetSchemeRecord(0);
    EXPECT_EQ(r0.strName, "B");
    EXPECT_EQ(r0.dwPenGroup, 1u);
    EXPECT_TRUE(SameLines(r0.lines, kB.lines));
    EXPECT_EQ(saved.GetSchemeRecord(1).strName, "C");
    // Relies on X1 to Y2 being consecutive field indices. Record 1 is segment C.
    for (DWORD f = SCSchemeFileDBT::X1; f <= SCSchemeFileDBT::Y2; ++f) {
        const LCDBCell cell = saved[1u][f];
        // An empty array is a present cell of type LCDB_PI32 with size 0, which is not the same as
        // a cell without a value.
        EXPECT_TRUE(cell.IsValuePresent()) << f;
        EXPECT_EQ(cell.GetType(), static_cast<DWORD>(LCDB_PI32)) << f;
        EXPECT_EQ(cell.GetSize(), 0u) << f;
    }
}

// The X of each record serves as its mark: an object with X 1 took "Zone A", 2 or 3 one of the
// "Zone B" records, and 0 means that no record matched.
TEST_F(SchemeTest, NamesMatchExactly)
{
    WriteScheme({{"Zone A", 1, 1, {{0, 0, 1, 1}}, 0}, {"Zone B", 2, 2, {}, 0}, {"Zone B", 3, 3, {}, 0}});
    PCSchemeSegmentNames segments({"zone a", "Zone A ", "Zone B"});
    PCScheme scheme(segments, m_path);
    EXPECT_EQ(scheme.GetObject(0)->m_nX, 0);  // letter case counts
    EXPECT_EQ(scheme.GetObject(1)->m_nX, 0);  // so do spaces
    EXPECT_EQ(scheme.GetObject(2)->m_nX, 2);  // the first of two records with the name
    EXPECT_TRUE(LinesOf(scheme, 2).empty());  // empty arrays: an object without lines at its X, Y
}

// The whole file of one segment "A" with the line (1, 2) - (3, 4) in group "IN", as hex.
const char* const kOneLineFile =
    "AD1CDAB1C436384FBA8BA45B675AB455AE030000000000000000006887140B44A088A0889AAAB39A0A0809A0093A6BB3"
    "A8A0A7B50AA00A8A09AA000A0009A800A090A0A78B39AB9A908A0A4A8949AB70A0A808A90A0A8008AB397B007AAB008A"
    "BB7AABB780AAB99BAA68000AABB40AA06A08878666788795A090677700AA899000000050A2F1E504388AA7F8018EC017"
    "78871B700A0EC119C8430EF25A6BDFF8F39187D001F18C2FBEAB11096F7C9967448D4585329BC7FA0906CFF8FBAEC684"
    "F08D2FF33ED187B9BECCE6B14033C13399EF8EF0E11B5FE69A2EF661DA3752AC2FBFB4D6497CE1C0F002AEC112BC811F"
    "F10DFEE11FE12427C24D7809BFF0169EC387F196814F814F119F87EF40F848BEE7F0A1F84BD15A6B7CD287E24073C135"
    "29A111E1888480207AE6DBD42B7C804F3571544CB122A2583AA16B62F8C5279D9EF16D8A22BEE1938562B93011C52AAA"
    "A15AA4587CD229D4BE4D905F377CD233582E0CC8B18A6AA116295644740A75A847C92F9FE91FDF6613CA393E441C765D"
    "D5C17494C5544096E68942534FBAC22AB3C3E4979FF48F6FAE09E51C4C220EBBCBEA603AA9622A2015F344A1CB275D61"
    "B7E951F28E4FFAC75DD784721E25118790657530D0543115B08A79A2F9E593AEE3DBF43039C727FDC3AE6B42180F9388"
    "0AC8B23A5168AA985758C53C0BBEF149C887121A4D7CD0C1D201F83608857B7CA6CF67050610F589A8441C6A0A5951F3"
    "0C1328C5458D5514CCA3620206192A16E8B2AE282BAC6A56D65A3B87245CE39780474FE09CE3043C23B8C73BE3214EC1"
    "416BAD5D3EE9219E3BD1C32FC97F27FEC9EF18DFFCE218DF5F8EF19DC631BE938DFF44381AADB5760000C0EF";

// Two upper-case digits per byte, high half first, so that byte 0x1C gives "1C".
std::string Hex(const std::string& bytes)
{
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: where char is signed, a byte such as 0xAD would be negative and
    // index in front of the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Pins the whole stored form. A change in the cells, their order or the compression shows here
// even if writer and reader still agree with each other. No file exists when the scheme is built,
// so the appended line is the only one in it.
TEST_F(SchemeTest, SavedFileBytes)
{
    PCSchemeSegmentNames segments({"A"});
    PCScheme scheme(segments, m_path);
    scheme.AppendLine(0, 1, 2, 3, 4);
    ASSERT_TRUE(scheme.SaveSchemeTable());
    const std::string bytes = ReadBytes(m_path);
    // Compared separately from the rest, so that a failure tells whether the first 16 bytes
    // already differ. The length is passed so that the bytes are taken by count.
    const std::string head("\xAD\x1C\xDA\xB1\xC4\x36\x38\x4F\xBA\x8B\xA4\x5B\x67\x5A\xB4\x55", 16);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 16), head);
    EXPECT_EQ(Hex(bytes), kOneLineFile);

    // The same model saves the same bytes; what was loaded saves back byte for byte.
    ASSERT_TRUE(scheme.SaveSchemeTable());
    // Saving over an existing file must give what saving to a new one gave, so nothing in the
    // bytes may depend on the time or on how often the model was saved.
    EXPECT_EQ(ReadBytes(m_path), bytes);
    PCScheme again(segments, m_path);
    ASSERT_FALSE(again.m_bError);
    ASSERT_TRUE(again.SaveSchemeTable());
    EXPECT_EQ(ReadBytes(m_path), bytes);
}

// Uses the ends of the int range, Cyrillic names and a record without lines, and compares both the
// file bytes and each value read back.
TEST_F(SchemeTest, ValuesRoundTrip)
{
    const std::vector<SCSchemeRecord> records = {
        {"Север: зона 1", INT_MIN, INT_MAX, {{INT_MIN, INT_MAX, -1, 0}, {7, 8, 9, 10}, {0, 0, 0, 0}}, 0},
        {"Север: устройство", 5, -5, {}, 1},
        {"", 0, 0, {{1, 1, 2, 2}}, 1},
    };
    WriteScheme(records);
    // Same order as the records. Saving follows the segments, so another order would change the
    // bytes and break the comparison below.
    PCSchemeSegmentNames segments({"Север: зона 1", "Север: устройство", ""});
    PCScheme scheme(segments, m_path);
    ASSERT_FALSE(scheme.m_bError) << scheme.m_strResult;
    // Has to be read before the save, which replaces the file.
    const std::string first = ReadBytes(m_path);
    ASSERT_TRUE(scheme.SaveSchemeTable());
    EXPECT_EQ(ReadBytes(m_path), first);  // the writer and the model store alike
    SCSchemeFileDBT table;
    ASSERT_TRUE(scheme.LoadFromFile(table, m_path));
    ASSERT_EQ(table.m_nRecords, records.size());
    for (DWORD i = 0; i < records.size(); ++i) {
        const SCSchemeRecord r = table.GetSchemeRecord(i);
        EXPECT_EQ(r.strName, records[i].strName);
        EXPECT_EQ(r.nX, records[i].nX);
        EXPECT_EQ(r.nY, records[i].nY);
        EXPECT_EQ(r.dwPenGroup, records[i].dwPenGroup);
        EXPECT_TRUE(SameLines(r.lines, records[i].lines)) << i;
    }
    // A record copied into another table holds the same values.
    SCSchemeFileDBT copy;
    // Makes record 0 of the new table, which CopyRecord then fills; its arguments are the target
    // index, the source table and the source index.
    copy.AddRecord();
    copy.CopyRecord(0, table, 0);
    const SCSchemeRecord c = copy.GetSchemeRecord(0);
    EXPECT_EQ(c.strName, records[0].strName);
    EXPECT_EQ(c.nX, INT_MIN);
    EXPECT_TRUE(SameLines(c.lines, records[0].lines));
}

// Four kinds of bad file, one after the other at the same path; the first case depends on nothing
// having been written there yet. Two texts are told apart: kLoadError followed by a blank line and
// details, and kWrongFormat standing alone.
TEST_F(SchemeTest, MissingAndWrongFormatFiles)
{
    PCSchemeSegmentNames segments({"A", "B"});
    {
        PCScheme scheme(segments, m_path);
        EXPECT_TRUE(scheme.m_bError);
        EXPECT_TRUE(StartsWith(scheme.m_strResult, std::string(PCSchemeBase::kLoadError) + "\n\n"));
        EXPECT_TRUE(Contains(scheme.m_strResult, "LCAppData::LoadDBTableCompress()")) << scheme.m_strResult;
        ASSERT_EQ(scheme.GetObjectCount(), 2u);
        // After a failed load the objects are what a segment without a record gets: no lines and
        // the first pen of "IN".
        EXPECT_TRUE(LinesOf(scheme, 0).empty());
        EXPECT_EQ(scheme.GetObject(1)->m_pPen, scheme.GetGroupPen(0, PCSCHEME_GROUP_IN));
    }
    // Stored uncompressed: the wrong-format text; the next save still compresses.
    WriteScheme({kA, kB}, GUID_NULL);
    {
        PCScheme scheme(segments, m_path);
        EXPECT_TRUE(scheme.m_bError);
        EXPECT_EQ(scheme.m_strResult, PCSchemeBase::kWrongFormat);
        EXPECT_TRUE(LinesOf(scheme, 1).empty());
        // The compressor must not be taken over from the file just read. Otherwise the save would
        // write another uncompressed file, and the load into next would fail in the same way.
        EXPECT_TRUE(scheme.m_CompressorID == LCCompressorSHC::ClassID);
        ASSERT_TRUE(scheme.SaveSchemeTable());
        PCScheme next(segments, m_path);
        EXPECT_FALSE(next.m_bError) << next.m_strResult;
    }
    // A compressed table of other columns cannot be read as a scheme.
    LCDBTable other;
    // This table is compressed and well formed, so it gets as far as the check of its columns.
    // That is why the result is kWrongFormat and not kLoadError.
    other.InternalInit();
    other.AddField("SegmentName", LCDB_SZ, "Название участка");
    other.AddField("X", LCDB_U32, "X");
    LCDBRecord(&other, other.AddRecord())[0u].SetValueAsSZ("A");
    WriteTable(other);
    {
        PCScheme scheme(segments, m_path);
        EXPECT_TRUE(scheme.m_bError);
        EXPECT_EQ(scheme.m_strResult, PCSchemeBase::kWrongFormat);
        EXPECT_EQ(scheme.GetObjectCount(), 2u);
    }
    // Not a table at all.
    WriteBytes(m_path, "not a scheme");
    {
        PCScheme scheme(segments, m_path);
        EXPECT_TRUE(scheme.m_bError);
        // These bytes fail before there is a table whose columns could be checked, so the text is
        // the load error with its details.
        EXPECT_TRUE(StartsWith(scheme.m_strResult, std::string(PCSchemeBase::kLoadError) + "\n\n")) << scheme.m_strResult;
    }
}

TEST_F(SchemeTest, RecordsFromElsewhereReadSafely)
{
    // A pen group beyond the groups reads as group 0; arrays of unequal length give the shortest.
    SCSchemeFileDBT table;
    // Only groups 0 and 1 exist. The record is added without lines, and its four arrays are
    // replaced below.
    const DWORD r = table.AddSchemeRecord({"A", 1, 2, {}, 7});
    const LONG x1[] = {0, 10, 20}, y1[] = {1, 11}, x2[] = {2, 12, 22}, y2[] = {3, 13, 23};
    LCDBRecord rec(&table, r);
    rec[SCSchemeFileDBT::X1].SetValueAsPI32(3, x1);
    rec[SCSchemeFileDBT::Y1].SetValueAsPI32(2, y1);
    rec[SCSchemeFileDBT::X2].SetValueAsPI32(3, x2);
    rec[SCSchemeFileDBT::Y2].SetValueAsPI32(3, y2);
    // A record whose cells hold other types or no values at all.
    const DWORD s = table.AddRecord();
    LCDBRecord(&table, s)[SCSchemeFileDBT::SegmentName].SetValueAsSZ("B");
    // The value is not converted: X is read back as 0, not as 5, because the cell holds another
    // type than the scheme expects.
    LCDBRecord(&table, s)[SCSchemeFileDBT::X].SetValueAsU32(5);
    // Present but empty, while X1, X2 and Y2 have no value at all; both count as length 0, so the
    // object gets no lines.
    LCDBRecord(&table, s)[SCSchemeFileDBT::Y1].SetValueAsPI32(0, nullptr);
    WriteTable(table);

    PCSchemeSegmentNames segments({"A", "B"});
    PCScheme scheme(segments, m_path);
    // Odd cells inside a table with the right columns do not make the load fail; only the values
    // concerned are dropped.
    ASSERT_FALSE(scheme.m_bError) << scheme.m_strResult;
    EXPECT_EQ(scheme.GetObject(0)->m_pPen, scheme.GetGroupPen(0, PCSCHEME_GROUP_IN));
    EXPECT_TRUE(SameLines(LinesOf(scheme, 0), {{0, 1, 2, 3}, {10, 11, 12, 13}}));
    EXPECT_EQ(scheme.GetObject(1)->m_nX, 0);
    EXPECT_TRUE(LinesOf(scheme, 1).empty());
    EXPECT_EQ(scheme.GetObject(1)->m_pPen, scheme.GetGroupPen(0, PCSCHEME_GROUP_IN));
}

// Fails every rename: the new version never takes the old file's place.
int FailRename(PlatformFileOp op, size_t*) { return op == PlatformFileOp::Rename ? ENOSPC : 0; }
// A fault function returns the errno value to fail with, or 0 to let the operation go on. This one
// stops the save earlier than FailRename, while the new contents are still being written.
int FailWrite(PlatformFileOp op, size_t*) { return op == PlatformFileOp::Write ? ENOSPC : 0; }

TEST_F(SchemeTest, FailedSaveKeepsTheFileThatLoads)
{
    WriteScheme({kA, kB});
    const std::string before = ReadBytes(m_path);
    PCSchemeSegmentNames segments({"A", "B"});
    PCScheme scheme(segments, m_path);
    ASSERT_FALSE(scheme.m_bError);
    // Makes the model differ from the file. Without this a save that did reach m_path would write
    // the same bytes, and the comparison below would prove nothing.
    scheme.AppendLine(0, 100, 100, 200, 200);
    for (PlatformFileFaultFn fault : {FailRename, FailWrite}) {
        PlatformSetFileFaultHook(fault);
        const bool saved = scheme.SaveSchemeTable();
        // The hook stays set until it is replaced, so it is removed before any check can end the
        // test or touch files.
        PlatformSetFileFaultHook(nullptr);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(scheme.m_bError);
        EXPECT_TRUE(StartsWith(scheme.m_strResult, std::string(PCSchemeBase::kSaveError) + "\n\n"));
        EXPECT_TRUE(Contains(scheme.m_strResult, "LCAppData::SaveDBTableCompress()")) << scheme.m_strResult;
        EXPECT_EQ(ReadBytes(m_path), before);
    }
    PCScheme next(segments, m_path);
    EXPECT_FALSE(next.m_bError) << next.m_strResult;
    // Just the line of kA; the appended one was never stored.
    EXPECT_EQ(LinesOf(next, 0).size(), 1u);
    // A folder that cannot be made: a file stands in its place.
    PCScheme lost(segments, m_path + "/Schemes/Scheme.table");
    // The constructor has already failed to load from this path, so the save must also replace the
    // load error text with its own.
    EXPECT_FALSE(lost.SaveSchemeTable());
    EXPECT_TRUE(StartsWith(lost.m_strResult, std::string(PCSchemeBase::kSaveError) + "\n\n"));
}

// Damages one good file in two ways, by cutting it at each length and by changing each byte, and
// loads every result into a new scheme.
TEST_F(SchemeTest, EveryTruncationLoadsCleanlyOrFailsWithItsText)
{
    WriteScheme({kA, kB, {"Ворота: калитка", 3, 4, {{1, 1, 9, 9}, {2, 2, 8, 8}}, 0}});
    const std::string whole = ReadBytes(m_path);
    PCSchemeSegmentNames segments({"B", "Ворота: калитка", "A"});
    // Runs from the empty file to one byte short of the whole, so every case is incomplete and has
    // to be refused.
    for (size_t n = 0; n < whole.size(); ++n) {
        WriteBytes(m_path, whole.substr(0, n));
        PCScheme scheme(segments, m_path);
        ASSERT_EQ(scheme.GetObjectCount(), 3u);
        ASSERT_TRUE(scheme.m_bError) << n;
        EXPECT_TRUE(StartsWith(scheme.m_strResult, std::string(PCSchemeBase::kLoadError) + "\n\n") ||
                    scheme.m_strResult == PCSchemeBase::kWrongFormat)
            << n << ": " << scheme.m_strResult;
        // No partial result: a load that fails must not leave behind lines it had read before the
        // damage.
        EXPECT_EQ(scheme.m_Lines.GetCount(), 0u) << n;
    }
    // Every byte changed in turn: whatever loads is read soundly.
    for (size_t i = 0; i < whole.size(); ++i) {
        std::string bytes = whole;
        // XOR with a value other than zero changes any byte, whatever it held: 0x00 becomes 0x5A
        // and 0x5A becomes 0x00.
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        WriteBytes(m_path, bytes);
        PCScheme scheme(segments, m_path);
        ASSERT_EQ(scheme.GetObjectCount(), 3u);
        // Either outcome is accepted here, but the flag and the text must agree.
        if (scheme.m_bError)
            EXPECT_TRUE(StartsWith(scheme.m_strResult, std::string(PCSchemeBase::kLoadError) + "\n\n") ||
                        scheme.m_strResult == PCSchemeBase::kWrongFormat)
                << i << ": " << scheme.m_strResult;
        else
            EXPECT_EQ(scheme.m_strResult, PCSchemeBase::kLoaded);
    }
}

TEST(SchemeFilePath, ProgramFolderJoinedWithTheStringTablePath)
{
    LCStringTableSet(IDS_SCHEME_FILE, "..\\Object\\Schemes\\Scheme.table");
    // The program name is dropped, leaving the Bin folder; the leading ".." then goes up to
    // /opt/vesk, and the result is written with backslashes. The override and the string table
    // entry outlive the test, so both are undone at its end.
    AppSetModulePathOverride("/opt/vesk/Bin/vesksys");
    EXPECT_EQ(PCSchemeBase::SchemeFilePath(), "\\opt\\vesk\\Object\\Schemes\\Scheme.table");
    PCSchemeSegmentNames segments;
    // Without a path argument the scheme takes the one from SchemeFilePath(), so the string and
    // the override must be set before this line.
    PCScheme scheme(segments);
    EXPECT_EQ(scheme.GetFilePath(), "\\opt\\vesk\\Object\\Schemes\\Scheme.table");
    EXPECT_TRUE(scheme.m_bError);  // no such installation here
    EXPECT_EQ(scheme.GetObjectCount(), 0u);
    AppSetModulePathOverride(nullptr);
    LCStringTableRemove(IDS_SCHEME_FILE);
}

}  // namespace

// A scheme file whose cells (of the table, its header or the root) hold other types: a damaged
// header is a load error with no object placed from the file; a cell of another kind is read as no
// value; nothing escapes the load.
TEST_F(SchemeTest, RetypedCellsAreRefusedOrSkipped)
{
    // Only the source for the altered forms; it is not written to m_path itself.
    SCSchemeFileDBT good;
    good.AddSchemeRecord(kA);
    good.AddSchemeRecord(kB);
    PCSchemeSegmentNames segments({"A", "B"});
    // Counts the refusals, because the checks of an empty model run only after one.
    int refused = 0;
    for (const retyped::Form& f : retyped::Forms(good)) {
        SCOPED_TRACE(f.what);
        LCMemBlock mem(FALSE, TRUE);
        mem.InsExtFrag(0, f.bytes.data(), static_cast<DWORD>(f.bytes.size()), static_cast<DWORD>(f.bytes.size()));
        LCAppDataCom com;
        com.SetFilePath(m_path);
        LCAppData data;
        // Uses the compressor that the scheme expects, so that a refusal comes from the retyped
        // cell and not from the way the file is packed.
        ASSERT_EQ(data.SaveMemCompress(LCCompressorSHC::ClassID, mem, com), LCAPPDATA_OK);
        PCScheme scheme(segments, m_path);
        ASSERT_EQ(scheme.GetObjectCount(), 2u);
        // Above level 0 the altered cell lies outside the table's own records, and the load must
        // fail. At level 0 it may succeed with the value skipped.
        if (f.level > 0) {
            EXPECT_TRUE(scheme.m_bError);
            EXPECT_TRUE(StartsWith(scheme.m_strResult, PCSchemeBase::kLoadError)) << scheme.m_strResult;
        }
        if (scheme.m_bError) {
            ++refused;
            // The records hold X 10 and -30, so a 0 in both objects shows that nothing was placed
            // from the file.
            for (DWORD i = 0; i < 2; ++i) {
                EXPECT_EQ(scheme.GetObject(i)->m_nX, 0);
                EXPECT_TRUE(LinesOf(scheme, i).empty());
            }
        }
    }
    // Guards against a loop that passes without having checked a single refused form.
    EXPECT_GT(refused, 0);
}
