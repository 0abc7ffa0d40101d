/*
 * Checks the reader for text tables in which the first character of a line sets its column
 * separator. LCFileTableCell is tested alone first, both for turning text into numbers by a type
 * word and for finding a column. LCFileTable then loads whole files: the first line gives mark,
 * header line count, record count, field count and title, the second a type word for each field,
 * and the records follow the header. The last tests feed invalid, randomly damaged and very wide
 * tables, and limit how many cells and reallocations these may cost.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCFileName.h"
#include "foundation/LCFileTable.h"
#include "platform/LastError.h"
#include "platform/Object.h"

namespace fs = std::filesystem;

TEST(LCFileTableCell, TypeWords)
{
    struct Case {
        const char* text;
        // By these rows bit 0 makes a field numeric, bit 11 hexadecimal, bit 9 allows a prefix
        // with the Cyrillic letter, and bit 10 cancels bit 9. Bits 12 to 14 pick the width: 1 and
        // 5 give 8 bits, 2 cuts hexadecimal values to 16, 3 and 7 give 64, and 0, 4 and 6 give 32.
        DWORD type;
        ULONGLONG value;
    };
    // A decimal 300 in an 8-bit field becomes 300 - 256 = 44, and -1 fills its width, 0xFF in 8
    // bits. The decimal 70000 is not cut under 0x2001, though hexadecimal 1FFFF is cut to FFFF
    // under 0x2801.
    const std::vector<Case> cases = {
        // Hexadecimal, with Latin and Cyrillic prefixes and Cyrillic look-alike digits.
        {"0хFF", 0xA01, 255},
        {"0ХFF", 0xA01, 255},
        {"0xFF", 0xA01, 255},
        {"A01", 0xA01, 0xA01},
        {"ВЕ", 0xA01, 0xBE},
        {"сЬ", 0x801, 0xCB},
        {"0хFF", 0x801, 0},   // no prefix bit: the Cyrillic х stops the number
        {"0xFF", 0x801, 255}, // ...while the reader itself takes a Latin 0x
        {"0хFF", 0xE01, 0},   // bit 10 overrides bit 9
        {"1FF", 0x1801, 0xFF},
        {"1FFFF", 0x2801, 0xFFFF},
        {"1FFFF", 0x6801, 0x1FFFF},
        {"FFFFFFFF", 0x801, 0xFFFFFFFFu},
        // "%lx" of a 32-bit long keeps the low 32 bits of a longer number.
        {"10001A001", 0xA01, 0x0001A001u},
        {"0001A0010123456789ABCDEF0123456789", 0xA01, 0x23456789u},
        {"FFFFFFFFFF", 0x3801, 0xFFFFFFFFFFull},
        {"1FE", 0x5801, 0xFE},
        {"FFFFFFFE", 0x4801, 0xFFFFFFFEu},
        {"8000000000000000", 0x7801, 0x8000000000000000ull},
        {"зз", 0xA01, 0},
        // Decimal.
        {"4294967295", 0x001, 0xFFFFFFFFu},
        {"18446744073709551615", 0x3001, 0xFFFFFFFFFFFFFFFFull},
        {"300", 0x1001, 44},
        {"70000", 0x2001, 70000},
        {"-1", 0x5001, 0xFF},
        {"-1", 0x4001, 0xFFFFFFFFu},
        {"-2", 0x6001, 0xFFFFFFFEu},
        {"-1", 0x7001, 0xFFFFFFFFFFFFFFFFull},
        {"  17", 0x001, 17},
        {"123", 0x201, 0},  // prefix bits on a decimal field: nothing parsed
        {"123", 0x401, 0},
        {"abc", 0x001, 0},
        {"", 0x001, 0},
        // Not numeric.
        {"12", 0x000, 0},
        {"12", 0x002, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LCFileTableCell::ParseValue(c.text, c.type), c.value) << c.text << " / " << std::hex << c.type;
}

TEST(LCFileTableCell, Columns)
{
    LCFileStr text(1);
    text.InsStr("|Name|0x1F\t\t|", 0);
    text.InsStr(";|x|y", 1);
    text.InsStr("", 2);
    text.InsStr("#\t lead#b", 3);
    struct Case {
        DWORD line, column;
        bool found;
        const char* text;
    };
    const std::vector<Case> cases = {
        {1, 1, true, "Name"}, {1, 2, true, "0x1F"}, {1, 3, true, ""},   {1, 4, false, ""},
        {1, 0, false, ""},    {2, 1, false, ""},    {3, 1, false, ""},  {4, 1, true, "\t lead"},
        {4, 2, true, "b"},    {5, 1, false, ""},    {0, 1, false, ""},
    };
    for (const Case& c : cases) {
        LCFileTableCell cell(&text, c.line, c.column, -1, -1, 0xA01);
        EXPECT_EQ(cell.IsFound(), c.found) << c.line << "," << c.column;
        EXPECT_EQ(cell.GetText(), c.text) << c.line << "," << c.column;
    }
    EXPECT_EQ(LCFileTableCell(&text, 1, 2, -1, -1, 0xA01).GetValue(), 0x1Fu);
}

class TextTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/vesk_ft_XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        m_root = templ;
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Every call overwrites the same file, so a test has to load a table before it writes the
    // next.
    std::string Write(const std::string& bytes)
    {
        std::ofstream(m_root + "/t.table", std::ios::binary) << bytes;
        std::string win = m_root + "/t.table";
        LCFileName::ToBackslashes(win);
        return win;
    }

    std::string m_root;
};

TEST_F(TextTable, SegmentTableLoads)
{
    // The first line declares mark 1, 4 header lines, 3 records and 6 fields, then the title. The
    // header lines include the first line and the comment, and only two record lines follow, so
    // the third record stays without text.
    const std::string crlf =
        "|1|4|3|6|Участки\r\n"
        "|0|0|0|0|A01|0\r\n"
        ";комментарий заголовка\r\n"
        "|Сетевой идентификатор|Пост 1\r\n"
        "|Зона 1|Тесморин-М QX21|Вход|Вход 1|0хFF|\r\n"
        "; между записями\r\n"
        "\r\n"
        "#Зона 2#Сирвел-200#CHANEL_TYPE_DEV#Устройство#ВЕ\t\t#host\r\n";
    // Saved with LF line ends by an editor, the table reads the same.
    for (const bool lf : {false, true}) {
        SCOPED_TRACE(lf ? "LF" : "CR LF");
        std::string bytes = crlf;
        if (lf)
            for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at))
                bytes.erase(at, 1);
        const std::string path = Write(bytes);
        LCFileTable table;
        ASSERT_TRUE(table.Load(path));
        EXPECT_EQ(table.GetMark(), 1u);
        EXPECT_EQ(table.GetHeaderLineCount(), 4u);
        EXPECT_EQ(table.GetRecordCount(), 3u);
        EXPECT_EQ(table.GetFieldCount(), 6u);
        EXPECT_EQ(table.GetTitle(), "Участки");

        const LCFileTableCells& headers = table.GetHeaderCells();
        ASSERT_EQ(headers.GetCount(), 5u + 6u + 2u);  // parameters, type words, identity line
        EXPECT_EQ(&table.GetHeaderCells(), &headers);
        // Cells lie in line order: 0 to 4 are the parameters and 5 to 10 the type words. Cell 9 is
        // thus the word for the fifth field, A01, which makes the text in that field read as
        // hexadecimal, 255 in the first record.
        EXPECT_EQ(headers.GetCell(5)->GetType(), LCFT_TYPEWORD);
        EXPECT_EQ(headers.GetCell(9)->GetValue(), 0xA01u);
        EXPECT_EQ(table.FindHeaderCell(3, 1), nullptr);  // the comment line counts but holds no cells
        ASSERT_NE(table.FindHeaderCell(4, 2), nullptr);
        EXPECT_EQ(table.FindHeaderCell(4, 2)->GetText(), "Пост 1");
        EXPECT_EQ(table.FindHeaderCell(4, 2)->GetRecord(), -1);
        EXPECT_EQ(table.FindHeaderCell(4, 3), nullptr);

        const LCFileTableCells& r0 = table.GetRecordCells(0);
        ASSERT_EQ(r0.GetCount(), 6u);
        EXPECT_EQ(r0.GetCell(0)->GetText(), "Зона 1");
        EXPECT_EQ(r0.GetCell(0)->GetLine(), 5u);
        EXPECT_EQ(r0.GetCell(4)->GetValue(), 255u);
        // The closing separator makes this empty field a found one; in the record without a line
        // it is not found.
        EXPECT_TRUE(r0.GetCell(5)->IsFound());
        EXPECT_EQ(r0.GetCell(5)->GetText(), "");
        EXPECT_EQ(&table.GetRecordCells(0), &r0);

        LCFileTableCells r1;
        table.GetRecordCells(r1, 1);
        ASSERT_EQ(r1.GetCount(), 6u);
        EXPECT_EQ(r1.GetCell(0)->GetLine(), 8u);  // comment and empty lines skipped
        EXPECT_EQ(r1.GetCell(1)->GetText(), "Сирвел-200");
        EXPECT_EQ(r1.GetCell(4)->GetValue(), 0xBEu);
        EXPECT_EQ(r1.GetCell(5)->GetText(), "host");
        EXPECT_EQ(r1.GetCell(5)->GetRecord(), 1);
        EXPECT_EQ(r1.GetCell(5)->GetField(), 5);

        // The third record has no line: line 0, empty text, value 0.
        const LCFileTableCells& r2 = table.GetRecordCells(2);
        ASSERT_EQ(r2.GetCount(), 6u);
        for (DWORD f = 0; f < 6; ++f) {
            EXPECT_EQ(r2.GetCell(f)->GetLine(), 0u);
            EXPECT_FALSE(r2.GetCell(f)->IsFound());
            EXPECT_EQ(r2.GetCell(f)->GetText(), "");
            EXPECT_EQ(r2.GetCell(f)->GetValue(), 0u);
        }
        EXPECT_EQ(table.GetRecordCells(3).GetCount(), 0u);
    }
}

TEST_F(TextTable, InvalidAndMissingTables)
{
    struct Case {
        const char* bytes;
        const char* why;
    };
    // Each row has to be refused with fewer than 100 cells made. In 32 bits 4294967295 times
    // 4294967295 wraps to 1, so a limit checked on a product of that width would let the row pass.
    const std::vector<Case> cases = {
        {";1|2|0|0|x\r\n", "a first line that is a comment"},
        {"|0|2|0|0|x\r\n", "mark 0"},
        {"", "empty file"},
        {"|1|2|1|3|x\r\n|0|0\r\n|a|b|c\r\n", "a field without a type word"},
        {"|1|2|4294967295|4294967295|x\r\n|0|0\r\n", "records times fields overflow"},
        {"|1|2|100000000|2|x\r\n|0|0\r\n|a|b\r\n", "far more records than the file holds"},
        {"|1|2|4000000000|0|x\r\n", "records without fields, far beyond the file"},
    };
    for (const Case& c : cases) {
        LCFileTable table;
        SetLastError(0);
        EXPECT_FALSE(table.Load(Write(c.bytes))) << c.why;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.why;
        EXPECT_LT(table.GetCellCount(), 100u) << c.why;
    }

    LCFileTable table;
    ASSERT_TRUE(table.Load(Write("|1|2|1|2|x\r\n|0|0\r\n|a|b\r\n")));
    EXPECT_EQ(table.GetHeaderCells().GetCount(), 7u);
    // A missing file is reported by false and also empties the table loaded before, so no cell of
    // the old table can be taken for the new one.
    EXPECT_FALSE(table.Load(m_root + "\\missing.table"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(table.GetHeaderCells().GetCount(), 0u);
    EXPECT_EQ(table.GetRecordCells(0).GetCount(), 0u);
    EXPECT_EQ(table.GetMark(), 0u);

    // A few records more than the lines are still accepted.
    ASSERT_TRUE(table.Load(Write("|1|2|50|2|x\r\n|0|0\r\n|a|b\r\n")));
    EXPECT_EQ(table.GetRecordCells(49).GetCell(1)->GetLine(), 0u);

    bool thrown = false;
    try {
        table.Load(m_root);  // a folder: not a missing file
    } catch (CFileException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

// Damaged tables (bytes changed, cut, doubled) load or are refused, never read out of bounds (run
// under the sanitizers) and never make more cells than their text allows.
TEST_F(TextTable, DamagedTablesStayBounded)
{
    const std::string good =
        "|1|4|3|6|Участки\r\n|0|0|0|0|A01|0\r\n;c\r\n|Сетевой идентификатор|Пост 1|7|30|CE\r\n"
        "|Зона 1|Тесморин-М QX21|Вход|Вход 1|0хFF|\r\n#Зона 2#Сирвел-200#Выход#Реле\t#ВЕ\t\t#h\r\n";
    const char interesting[] = {'|', '#', '\r', '\n', '\0', ';', '\t', '9', 'F', '\xF5', '0'};
    std::mt19937 rng(20261218);
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(rng() % 4);
        // A cut at 0 empties the text, and the next edit would then divide by zero in the choice
        // of a position.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = rng() % bytes.size();
            switch (rng() % 4) {
            case 0: bytes[at] = interesting[rng() % sizeof(interesting)]; break;
            case 1: bytes[at] = static_cast<char>(rng()); break;
            case 2: bytes.resize(at); break;
            default: bytes.insert(at, bytes.substr(at, rng() % 16)); break;
            }
        }
        LCFileTable table;
        const bool ok = table.Load(Write(bytes));
        // A column needs at least its separator byte, so the text size bounds the cells that have
        // text; kMaxMissingCells adds those of records declared without a line. The bound holds
        // for refused tables too.
        const uint64_t limit = bytes.size() + LCFileTable::kMaxMissingCells + bytes.size() + 5;
        EXPECT_LE(table.GetCellCount(), limit);
        if (!ok)
            continue;
        const DWORD records = std::min<DWORD>(table.GetRecordCount(), 64);
        for (DWORD r = 0; r < records; ++r) {
            const LCFileTableCells& cells = table.GetRecordCells(r);
            ASSERT_EQ(cells.GetCount(), table.GetFieldCount());
            for (DWORD f = 0; f < cells.GetCount(); ++f)
                EXPECT_LE(cells.GetCell(f)->GetText().size(), bytes.size());
        }
    }
}

namespace {
std::atomic<int> g_reallocs{0};
void* CountingRealloc(void* p, size_t n)
{
    ++g_reallocs;
    return std::realloc(p, n);
}
}  // namespace

// A header line of many columns (a type line of 256 KiB) grows the list of cells once for the whole
// line, not one grow step at a time; every column is still a cell, found by its place.
TEST_F(TextTable, AWideHeaderLineGrowsTheCellListOnce)
{
    // 131072 columns of two bytes each, a separator and a 0, make the 256 KiB line.
    constexpr DWORD kColumns = 128 * 1024;
    std::string wide;
    for (DWORD c = 0; c < kColumns; ++c)
        wide += "|0";
    const std::string path = Write("|1|3|1|5|Участки\r\n" + wide + "\r\n|\r\n|А|Б|В|Г|4201\r\n");
    LCFileTable table;
    g_reallocs = 0;
    const LCPPtrReallocFn old = LCPPtrSetReallocHook(CountingRealloc);
    const bool ok = table.Load(path);
    // Put back before ASSERT_TRUE, which leaves the test at once on failure and would keep the
    // counting hook installed for later tests.
    LCPPtrSetReallocHook(old);
    ASSERT_TRUE(ok);
    EXPECT_LT(g_reallocs.load(), 50);  // one grow step of 10 at a time would be over 13,000
    // 5 parameters, the type words, one empty column from the third header line and 5 record
    // fields.
    EXPECT_EQ(table.GetCellCount(), 5u + kColumns + 1 + 5);
    ASSERT_NE(table.FindHeaderCell(2, kColumns), nullptr);
    EXPECT_EQ(table.FindHeaderCell(2, kColumns)->GetText(), "0");
    EXPECT_EQ(table.FindHeaderCell(2, kColumns + 1), nullptr);
    EXPECT_EQ(table.FindHeaderCell(3, 1)->GetText(), "");
    EXPECT_EQ(table.FindHeaderCell(1, 5)->GetText(), "Участки");
    EXPECT_EQ(table.GetRecordCells(0).GetCell(4)->GetValue(), 0u);  // field 5 is a text field here
}
