// The archive's tables: their fields as the viewer and the filter bind them, the exchange of records
// that hands a page or a batch over between threads, and rows of a statement put into a page.
#include <sqlite3.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "workstation/archive/SCArchCacheDBT.h"
#include "workstation/archive/SCArchDBT.h"

namespace {

// One expected field; its place in the list is the index the field must have in the table.
struct FieldRow {
    const char* key;
    const char* desc;
    DWORD type;
};

void ExpectFields(LCDBTable& t, std::initializer_list<FieldRow> rows)
{
    // The count is asserted first because the loop uses the position in the list as a field index,
    // which a longer list would carry past the table's last field.
    ASSERT_EQ(t.m_nFields, rows.size());
    DWORD i = 0;
    for (const FieldRow& r : rows) {
        EXPECT_STREQ(t.GetFieldName(i), r.key);
        EXPECT_STREQ(t.GetFieldDesc(i), r.desc);
        // The expected type goes through LCDBEffectiveType because the type the table reports need
        // not be the declared one.
        EXPECT_EQ(t.GetFieldType(i), LCDBEffectiveType(r.type)) << r.key;
        ++i;
    }
}

}  // namespace

TEST(ArchTables, FieldsOfTheQueueAndThePage)
{
    SCArchCacheDBT cache;
    // The queue keeps the time as one 64-bit number, while the page splits it into two texts, so
    // the two layouts differ in field count as well as in types.
    ExpectFields(cache, {{"DateTime", "Дата/Время", LCDB_I64}, {"Segment", "Сегмент", LCDB_SZ},
                         {"Message", "Сообщение", LCDB_SZ}});
    SCArchDBT page;
    ExpectFields(page, {{"Id", "№", LCDB_U32}, {"Date", "Дата", LCDB_SZ}, {"Time", "Время", LCDB_SZ},
                        {"Segment", "Участок", LCDB_SZ}, {"Message", "Событие", LCDB_SZ}});
}

TEST(ArchTables, SwapExchangesRecordsOfTheSameLayoutOnly)
{
    SCArchCacheDBT a, b;
    // 5000000000 does not fit in 32 bits and the -1 below needs its sign, so a narrowed time would
    // show after the exchange.
    a.AppendRecord(5000000000LL, "Участок 1", "Тревога");
    a.AppendRecord(-1, "", "");
    ASSERT_TRUE(SCArchSwapRecords(a, b));
    EXPECT_EQ(a.m_nRecords, 0u);
    ASSERT_EQ(b.m_nRecords, 2u);
    EXPECT_EQ(b[0][0u].GetValueAsI64(), 5000000000LL);
    EXPECT_STREQ(b[0][1u].GetValueAsSZ(), "Участок 1");
    EXPECT_EQ(b[1][0u].GetValueAsI64(), -1);
    // The exchanged records stay usable: a copy and a new record.
    SCArchCacheDBT copy(b);
    EXPECT_STREQ(copy[0][2u].GetValueAsSZ(), "Тревога");
    b.AppendRecord(1, "x", "y");
    EXPECT_EQ(b.m_nRecords, 3u);

    SCArchDBT page;
    // Five fields against three: the exchange is refused with false, and b keeps its three
    // records.
    EXPECT_FALSE(SCArchSwapRecords(page, b));
    EXPECT_EQ(b.m_nRecords, 3u);
}

TEST(ArchTables, LocalDateAndTimeTexts)
{
    // The texts are in local time, so the zone is fixed first; tzset makes the C library take up
    // the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    // The year is written without padding or a limit of four digits, as in 31.12.999 and
    // 01.01.10000. The largest 64-bit time has a year beyond what the C calendar structure can
    // hold, and both texts are then empty.
    struct Row {
        LONGLONG t;
        const char* date;
        const char* time;
    } rows[] = {
        {0, "01.01.1970", "00:00:00"},
        {2147483647LL, "19.01.2038", "03:14:07"},
        {2147483648LL + 100, "19.01.2038", "03:15:48"},
        {-1, "31.12.1969", "23:59:59"},
        {253402300799LL, "31.12.9999", "23:59:59"},
        {253402300800LL, "01.01.10000", "00:00:00"},
        {-30610224000LL, "01.01.1000", "00:00:00"},
        {-30610224001LL, "31.12.999", "23:59:59"},
        {0x7FFFFFFFFFFFFFFFLL, "", ""},
    };
    const auto expect = [](const Row& r) {
        std::string date, time;
        SCArchFormatTime(r.t, date, time);
        EXPECT_EQ(date, r.date) << r.t;
        EXPECT_EQ(time, r.time) << r.t;
    };
    for (const Row& r : rows)
        expect(r);
    // Local time with its daylight saving.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // 1700000000 is 22:13:20 UTC and gains one hour in winter; 1690000000 is 04:26:40 UTC and
    // gains two in summer.
    expect({1700000000, "14.11.2023", "23:13:20"});
    expect({1690000000, "22.07.2023", "06:26:40"});
    // The zone belongs to the whole process, so it is set back to UTC for the tests that run
    // later.
    setenv("TZ", "UTC", 1);
    tzset();
}

// Rows gathered from a statement make the same cells, byte for byte, as the records written cell by
// cell, and a table that already had records holds only them afterwards.
TEST(ArchTables, RowsOfAStatementAreTheCellsWrittenOneByOne)
{
    setenv("TZ", "UTC", 1);
    tzset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const std::string longText(5000, 'x');
    // The rows cover the edges: an empty text, a NULL in either text column, an id that just fits
    // in 32 unsigned bits, a time that has no date, and a message of 5000 bytes.
    ASSERT_EQ(sqlite3_exec(db,
                           ("CREATE TABLE Arch (id INTEGER PRIMARY KEY, datetime INTEGER, segment TEXT, message TEXT);"
                            "INSERT INTO Arch VALUES (1, 1700000000, 'Участок 1', 'Тревога');"
                            "INSERT INTO Arch VALUES (2, -1, '', NULL);"
                            "INSERT INTO Arch VALUES (4294967295, 9223372036854775807, NULL, '"
                            + longText + "');")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id, datetime, segment, message FROM Arch ORDER BY id;", -1, &st, nullptr),
              SQLITE_OK);
    SCArchRows rows;
    SCArchDBT expected;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Add reads the statement's current row, so it has to run before the next step; the code
        // below reads the same row again through the column calls.
        rows.Add(st);
        std::string date, time;
        SCArchFormatTime(sqlite3_column_int64(st, 1), date, time);
        // SQLite returns a null pointer for a NULL column. It becomes an empty text here, so NULL
        // and '' are expected to make the same cell.
        const auto text = [&](int col) {
            const unsigned char* t = sqlite3_column_text(st, col);
            return t ? reinterpret_cast<const char*>(t) : "";
        };
        expected.SetRecord(expected.AddRecord(), static_cast<DWORD>(sqlite3_column_int64(st, 0)), date.c_str(),
                           time.c_str(), text(2), text(3));
    }
    // The statement and the database are closed before MoveTo, so the gathered rows must not
    // depend on text that SQLite owns.
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(rows.GetCount(), 3u);

    SCArchDBT table;
    // This record must be gone after MoveTo, which leaves three records and not four.
    table.SetRecord(table.AddRecord(), 9, "old", "old", "old", "old");
    rows.MoveTo(table);
    EXPECT_EQ(rows.GetCount(), 0u);
    ASSERT_EQ(table.m_nRecords, 3u);
    ASSERT_EQ(table.m_Cells.GetCount(), expected.m_Cells.GetCount());
    for (DWORD c = 0; c < expected.m_Cells.GetCount(); ++c) {
        // Equal sizes are asserted before the bytes are compared, so memcmp cannot read past the
        // shorter cell.
        ASSERT_EQ(table.m_Cells.GetElemSize(c), expected.m_Cells.GetElemSize(c)) << c;
        EXPECT_EQ(std::memcmp(table.m_Cells.GetElemAddress(c), expected.m_Cells.GetElemAddress(c),
                              expected.m_Cells.GetElemSize(c)),
                  0)
            << c;
    }
    EXPECT_STREQ(table[0][3u].GetValueAsSZ(), "Участок 1");
    EXPECT_STREQ(table[1][2u].GetValueAsSZ(), "23:59:59");
    EXPECT_EQ(table[2][0u].GetValueAsU32(), 0xFFFFFFFFu);
    EXPECT_EQ(table[2][4u].GetValueAsSZ(), longText);
    // The table takes records as usual afterwards.
    table.SetRecord(table.AddRecord(), 5, "d", "t", "s", "m");
    // The new record takes index 3, right after the three moved ones.
    EXPECT_STREQ(table[3][4u].GetValueAsSZ(), "m");
}
