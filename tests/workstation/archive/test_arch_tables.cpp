// The archive's tables: their fields as the viewer and the filter bind them, and the exchange of
// records that hands a page or a batch over between threads.
#include <gtest/gtest.h>

#include "workstation/archive/SCArchCacheDBT.h"
#include "workstation/archive/SCArchDBT.h"

namespace {

struct FieldRow {
    const char* key;
    const char* desc;
    DWORD type;
};

void ExpectFields(LCDBTable& t, std::initializer_list<FieldRow> rows)
{
    ASSERT_EQ(t.m_nFields, rows.size());
    DWORD i = 0;
    for (const FieldRow& r : rows) {
        EXPECT_STREQ(t.GetFieldName(i), r.key);
        EXPECT_STREQ(t.GetFieldDesc(i), r.desc);
        EXPECT_EQ(t.GetFieldType(i), LCDBEffectiveType(r.type)) << r.key;
        ++i;
    }
}

}  // namespace

TEST(ArchTables, FieldsOfTheQueueAndThePage)
{
    SCArchCacheDBT cache;
    ExpectFields(cache, {{"DateTime", "Дата/Время", LCDB_I64}, {"Segment", "Сегмент", LCDB_SZ},
                         {"Message", "Сообщение", LCDB_SZ}});
    SCArchDBT page;
    ExpectFields(page, {{"Id", "№", LCDB_U32}, {"Date", "Дата", LCDB_SZ}, {"Time", "Время", LCDB_SZ},
                        {"Segment", "Участок", LCDB_SZ}, {"Message", "Событие", LCDB_SZ}});
}

TEST(ArchTables, SwapExchangesRecordsOfTheSameLayoutOnly)
{
    SCArchCacheDBT a, b;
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
    EXPECT_FALSE(SCArchSwapRecords(page, b));
    EXPECT_EQ(b.m_nRecords, 3u);
}

TEST(ArchTables, LocalDateAndTimeTexts)
{
    setenv("TZ", "UTC", 1);
    tzset();
    struct Row {
        LONGLONG t;
        const char* date;
        const char* time;
    } rows[] = {
        {0, "01.01.1970", "00:00:00"},
        {2147483647LL, "19.01.2038", "03:14:07"},
        {2147483648LL + 100, "19.01.2038", "03:15:48"},
        {-1, "31.12.1969", "23:59:59"},
        {0x7FFFFFFFFFFFFFFFLL, "", ""},
    };
    for (const Row& r : rows) {
        std::string date, time;
        SCArchFormatTime(r.t, date, time);
        EXPECT_EQ(date, r.date) << r.t;
        EXPECT_EQ(time, r.time) << r.t;
    }
}
