// The writer: batches woken by the timer's wake-up, the trim to 100000 rows numbered 1..100000,
// shutdown writing what is queued, 64-bit times, and files written by another program.
#include <cstdio>
#include <fstream>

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

TEST_F(ArchWriter, FullArchivePlusFiveDropsTheFiveOldest)
{
    RawDB(m_db).Fill(100000);
    SCArch arch(m_db);
    EXPECT_EQ(arch.GetRecordCount(), 100000u);
    EXPECT_EQ(arch.GetPageCount(), 1000u);
    for (int i = 1; i <= 5; ++i)
        arch.AddMsgData(Msg(5000 + i, "new", std::to_string(i)));
    arch.Wake();
    arch.Shutdown();
    EXPECT_EQ(arch.GetRecordCount(), 100000u);

    RawDB raw(m_db);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch;"), 100000);
    EXPECT_EQ(raw.Int("SELECT MIN(id) FROM Arch;"), 1);
    EXPECT_EQ(raw.Int("SELECT MAX(id) FROM Arch;"), 100000);
    EXPECT_EQ(raw.Text("SELECT message FROM Arch WHERE id = 1;"), "6");
    EXPECT_EQ(raw.Text("SELECT segment || message FROM Arch WHERE id = 99995;"), "fill100000");
    EXPECT_EQ(raw.Text("SELECT segment || message FROM Arch WHERE id = 100000;"), "new5");
}

TEST_F(ArchWriter, StopDuringTrimAlwaysWritesEveryQueuedEvent)
{
    RawDB(m_db).Fill(100000);
    for (int round = 0; round < 4; ++round) {
        SCArch arch(m_db);
        for (int i = 0; i < 30; ++i)
            arch.AddMsgData(Msg(round, "r" + std::to_string(round), std::to_string(i)));
        arch.Wake();
        // A second batch queued while the first is being trimmed, then the stop at once.
        for (int i = 30; i < 40; ++i)
            arch.AddMsgData(Msg(round, "r" + std::to_string(round), std::to_string(i)));
        arch.Wake();
        arch.Shutdown();
        RawDB raw(m_db);
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch;"), 100000);
        EXPECT_EQ(raw.Int("SELECT MAX(id) FROM Arch;"), 100000);
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM Arch WHERE segment = 'r" + std::to_string(round) + "';"), 40);
        EXPECT_EQ(raw.Text("SELECT message FROM Arch WHERE id = 100000;"), "39");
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
