// The writer: batches woken by the timer's wake-up, the trim at 100000 rows numbered 1..count,
// shutdown writing what is queued, 64-bit times, and files written by another program.
#include <cstdio>
#include <fstream>
#include <vector>

#include "ArchTestUtil.h"

using namespace archtest;

namespace {
class ArchWriter : public ArchFolder {};
}  // namespace

TEST_F(ArchWriter, WokenBatchIsStoredWithItsBytes)
{
    SCArch arch(m_db);
    ASSERT_TRUE(arch.IsOpen());
    EXPECT_EQ(arch.GetRecordCount(), 0u);
    EXPECT_EQ(arch.GetPageCount(), 0u);
    EXPECT_EQ(arch.GetLastPage(), 0u);  // no wrap to 0xFFFFFFFF
    ASSERT_TRUE(arch.AddMsgData(Msg(1700000000, "Участок №1", "Тревога")));
    ASSERT_TRUE(arch.AddMsgData(Msg(1700000001, "Участок 'два'", "норма")));
    arch.Wake();
    ASSERT_TRUE(WaitFor([&] { return arch.GetRecordCount() == 2; }));
    EXPECT_EQ(arch.GetPageCount(), 1u);
    arch.Shutdown();
    EXPECT_FALSE(arch.AddMsgData(Msg(1, "a", "b")));

    RawDB raw(m_db);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch;"), 2);
    EXPECT_EQ(raw.Int("SELECT datetime FROM Arch WHERE id = 1;"), 1700000000);
    // CP1251 bytes, stored unconverted.
    EXPECT_EQ(raw.Text("SELECT hex(segment) FROM Arch WHERE id = 1;"), "D3F7E0F1F2EEEA20B931");
    EXPECT_EQ(raw.Text("SELECT message FROM Arch WHERE id = 2;"), "норма");
    EXPECT_EQ(raw.Text("SELECT segment FROM Arch WHERE id = 2;"), "Участок 'два'");
}

TEST_F(ArchWriter, WithoutWakeUpNothingIsWrittenUntilShutdown)
{
    SCArch arch(m_db);
    for (int i = 0; i < 7; ++i)
        arch.AddMsgData(Msg(i, "s", std::to_string(i)));
    {
        RawDB raw(m_db);
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch;"), 0);
    }
    arch.Shutdown();
    RawDB raw(m_db);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch;"), 7);
    EXPECT_EQ(raw.Text("SELECT group_concat(message, ',') FROM (SELECT message FROM Arch ORDER BY id);"),
              "0,1,2,3,4,5,6");
}

// Over the cap the oldest rows go down to the lower mark at once and the rest are numbered from 1;
// the batches that follow add rows up to the cap untrimmed.
TEST_F(ArchWriter, OverTheCapTrimsDownToTheLowerMarkNumberedFromOne)
{
    RawDB(m_db).Fill(100000);
    SCArch arch(m_db);
    EXPECT_EQ(arch.GetRecordCount(), 100000u);
    EXPECT_EQ(arch.GetPageCount(), 1000u);
    const auto batch = [&](const std::string& segment, int n) {
        for (int i = 1; i <= n; ++i)
            arch.AddMsgData(Msg(5000 + i, segment, std::to_string(i)));
        const DWORD before = arch.GetRecordCount();
        arch.Wake();
        ASSERT_TRUE(WaitFor([&] { return arch.GetRecordCount() != before; }));
    };
    struct Step {
        const char* segment;
        int events;
        long long rows;
        const char* first;  // segment || message of id 1
    };
    const Step steps[] = {
        {"a", 5, SCARCH_TRIM_TO, "fill1006"},   // 100005 rows: 1006 oldest go
        {"b", 999, 99999, "fill1006"},          // under the cap: nothing goes
        {"c", 1, 100000, "fill1006"},           // at the cap: nothing goes
        {"d", 1, SCARCH_TRIM_TO, "fill2007"},   // 100001: 1001 more go
    };
    for (const Step& step : steps) {
        batch(step.segment, step.events);
        EXPECT_EQ(static_cast<long long>(arch.GetRecordCount()), step.rows) << step.segment;
        EXPECT_EQ(static_cast<long long>(arch.GetPageCount()), (step.rows + 99) / 100) << step.segment;
        RawDB raw(m_db);
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch;"), step.rows) << step.segment;
        EXPECT_EQ(raw.Int("SELECT MIN(id) FROM Arch;"), 1) << step.segment;
        EXPECT_EQ(raw.Int("SELECT MAX(id) FROM Arch;"), step.rows) << step.segment;
        EXPECT_EQ(raw.Text("SELECT segment || message FROM Arch WHERE id = 1;"), step.first) << step.segment;
        EXPECT_EQ(raw.Text("SELECT segment || message FROM Arch WHERE id = " + std::to_string(step.rows) + ";"),
                  step.segment + std::to_string(step.events));
    }
    RawDB raw(m_db);
    EXPECT_EQ(raw.Text("SELECT segment || message FROM Arch WHERE id = 97994;"), "fill100000");
    // The order of age is kept throughout: ids and times rise together.
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch a JOIN Arch b ON b.id = a.id + 1 WHERE b.segment = 'fill'"
                      " AND a.segment = 'fill' AND b.datetime != a.datetime + 1;"),
              0);
    arch.Shutdown();
}

// Files whose ids are not 1..count (edited or damaged): every row is kept with its values, in the
// order of its id, numbered 1..count at the start, and new events follow. Also when another program
// adds such a row while the archive runs.
TEST_F(ArchWriter, IdsNotNumberedFromOneAreRenumberedKeepingEveryRow)
{
    struct Case {
        const char* name;
        std::vector<long long> ids;  // ascending
        bool whileOpen;              // the last row is added after the archive opened
    };
    const Case cases[] = {
        {"a huge id among twelve", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1LL << 62}, false},
        {"ids of both signs", {-9000000000000000000LL, -5, 0, 7, 9000000000000000001LL}, false},
        {"the largest id", {1, 2, 9223372036854775807LL}, false},
        {"gaps", {3, 10, 11, 500}, false},
        {"a huge id added while open", {1, 2, 3, 1LL << 62}, true},
        {"a negative id added while open", {-7, 1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_db);
        const size_t n = c.ids.size();
        const auto insert = [&](size_t i) {
            RawDB(m_db).Exec("INSERT INTO Arch VALUES (" + std::to_string(c.ids[i]) + ", " + std::to_string(1000 + i)
                             + ", 'old', '" + std::to_string(i) + "');");
        };
        // The row added later is the one of the smallest id when it is negative, else of the largest.
        const size_t late = c.ids.front() < 0 ? 0 : n - 1;
        for (size_t i = 0; i < n; ++i)
            if (!c.whileOpen || i != late)
                insert(i);
        {
            SCArch arch(m_db);
            EXPECT_EQ(arch.GetRecordCount(), c.whileOpen ? n - 1 : n);
            if (c.whileOpen)
                insert(late);
            arch.AddMsgData(Msg(2000, "new", "x"));
            arch.Shutdown();
            EXPECT_EQ(arch.GetRecordCount(), n + 1);
        }
        std::string expected;
        for (size_t i = 0; i < n; ++i)
            expected += std::to_string(i) + ",";
        RawDB raw(m_db);
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch;"), static_cast<long long>(n + 1));
        EXPECT_EQ(raw.Int("SELECT MIN(id) FROM Arch;"), 1);
        EXPECT_EQ(raw.Int("SELECT MAX(id) FROM Arch;"), static_cast<long long>(n + 1));
        EXPECT_EQ(raw.Text("SELECT group_concat(message, ',') FROM (SELECT message FROM Arch ORDER BY id);"),
                  expected + "x");
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch WHERE segment = 'old' AND datetime != 999 + id;"), 0);
    }
}

TEST_F(ArchWriter, StopDuringTrimAlwaysWritesEveryQueuedEvent)
{
    RawDB(m_db).Fill(100000);
    for (int round = 0; round < 4; ++round) {
        SCArch arch(m_db);
        for (int i = 0; i < 30; ++i)
            arch.AddMsgData(Msg(round, 'r' + std::to_string(round), std::to_string(i)));
        arch.Wake();
        // A second batch queued while the first is being trimmed, then the stop at once.
        for (int i = 30; i < 40; ++i)
            arch.AddMsgData(Msg(round, 'r' + std::to_string(round), std::to_string(i)));
        arch.Wake();
        arch.Shutdown();
        RawDB raw(m_db);
        const long long rows = raw.Int("SELECT COUNT(*) FROM Arch;");
        EXPECT_GE(rows, static_cast<long long>(SCARCH_TRIM_TO));
        EXPECT_LE(rows, static_cast<long long>(SCARCH_MAX_RECORDS));
        EXPECT_EQ(raw.Int("SELECT MAX(id) FROM Arch;"), rows);
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch WHERE segment = 'r" + std::to_string(round) + "';"), 40);
        EXPECT_EQ(raw.Text("SELECT message FROM Arch WHERE id = " + std::to_string(rows) + ";"), "39");
    }
}

TEST_F(ArchWriter, TimesPast2To31RoundTrip)
{
    const LONGLONG late = 2147483648LL + 100;  // 19.01.2038 03:15:48 UTC
    {
        SCArch arch(m_db);
        arch.AddMsgData(Msg(-5, "early", "x"));
        arch.AddMsgData(Msg(late, "late", "y"));
        arch.Shutdown();
    }
    {
        RawDB raw(m_db);
        EXPECT_EQ(raw.Int("SELECT datetime FROM Arch WHERE segment = 'late';"), late);
    }
    SCArch arch(m_db);
    LONGLONG first = 0, last = 0;
    arch.GetTimeRange(first, last);
    EXPECT_EQ(first, -5);
    EXPECT_EQ(last, late);
    PageWindow wnd;
    SCArchDBT page;
    ASSERT_TRUE(LoadPage(arch, wnd, 0, page));
    ASSERT_EQ(page.m_nRecords, 2u);
    EXPECT_EQ(Cell(page, 1, 1), "19.01.2038");
    EXPECT_EQ(Cell(page, 1, 2), "03:15:48");
    EXPECT_EQ(Cell(page, 0, 1), "31.12.1969");
}

TEST_F(ArchWriter, EmptyArchiveTimeRangeIsNow)
{
    SCArch arch(m_db);
    const LONGLONG before = std::time(nullptr);
    LONGLONG first = 0, last = 0;
    arch.GetTimeRange(first, last);
    EXPECT_GE(first, before);
    EXPECT_EQ(first, last);
}

TEST_F(ArchWriter, DatabaseWrittenByTheSqliteShellIsReadBack)
{
    std::filesystem::create_directories(std::filesystem::path(m_db).parent_path());
    const std::string script = m_dir + "/make.sql";
    {
        std::ofstream f(script, std::ios::binary);
        f << "CREATE TABLE IF NOT EXISTS Arch (id INTEGER PRIMARY KEY, datetime INTEGER, segment TEXT, message TEXT);\n"
             "BEGIN TRANSACTION;\n";
        for (int i = 0; i < 120; ++i)
            f << "INSERT INTO Arch (datetime, segment, message) VALUES (" << 1700000000 + i << ", 'Участок " << i
              << "', 'Норма');\n";
        f << "INSERT INTO Arch (datetime, segment, message) VALUES (4102444800, 'Периметр', 'Тревога');\n"
             "COMMIT TRANSACTION;\n";
    }
    const std::string cmd = "sqlite3 '" + m_db + "' < '" + script + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the sqlite3 shell (package sqlite3) is needed";

    SCArch arch(m_db);
    EXPECT_EQ(arch.GetRecordCount(), 121u);
    EXPECT_EQ(arch.GetPageCount(), 2u);
    LONGLONG first = 0, last = 0;
    arch.GetTimeRange(first, last);
    EXPECT_EQ(first, 1700000000);
    EXPECT_EQ(last, 4102444800LL);
    PageWindow wnd;
    SCArchDBT page;
    ASSERT_TRUE(LoadPage(arch, wnd, 1, page));
    ASSERT_EQ(page.m_nRecords, 100u);
    EXPECT_EQ(page[0][0u].GetValueAsU32(), 22u);  // the last page holds the newest 100 rows
    EXPECT_EQ(Cell(page, 0, 3), "Участок 21");
    EXPECT_EQ(page[99][0u].GetValueAsU32(), 121u);
    EXPECT_EQ(Cell(page, 99, 1), "01.01.2100");
    EXPECT_EQ(Cell(page, 99, 4), "Тревога");
    // New events continue the numbering.
    arch.AddMsgData(Msg(1, "s", "m"));
    arch.Shutdown();
    RawDB raw(m_db);
    EXPECT_EQ(raw.Int("SELECT id FROM Arch WHERE segment = 's';"), 122);
}

TEST_F(ArchWriter, OpensTheFileOfTheProgramFolderByItsFullPath)
{
    EXPECT_EQ(SCArch::PathInFolder("\\opt\\vesk\\Bin\\"), "\\opt\\vesk\\Object\\Data\\Arch\\Arch.db");
    std::string folder = m_dir + "/Bin/";
    for (char& c : folder)
        if (c == '/')
            c = '\\';
    const std::filesystem::path before = std::filesystem::current_path();
    {
        SCArch arch(SCArch::PathInFolder(folder));
        EXPECT_TRUE(arch.IsOpen());
        arch.AddMsgData(Msg(1, "s", "m"));
    }
    EXPECT_EQ(std::filesystem::current_path(), before);  // the current folder is left alone
    RawDB raw(m_db);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch;"), 1);
}
