// Shared pieces of the archive tests: a temporary folder, direct SQLite access to the file, waiting
// for a condition, and a window that counts page notices.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/Window.h"
#include "workstation/archive/SCArch.h"

namespace archtest {

// Waits (pumping posted messages) until the condition holds; false after 120 s, room enough for the
// sanitizer builds on a loaded machine.
inline bool WaitFor(const std::function<bool()>& cond)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        PumpPostedMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A fresh folder per test, removed afterwards; TZ is fixed so that dates read the same everywhere.
class ArchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        char templ[] = "/tmp/vesk_arch_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
        m_db = m_dir + "/Object/Data/Arch/Arch.db";
    }
    void TearDown() override
    {
        PumpPostedMessages();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string m_dir;
    std::string m_db;
};

// A direct connection to the file, apart from the archive's.
class RawDB {
public:
    explicit RawDB(const std::string& path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK);
        Exec("CREATE TABLE IF NOT EXISTS Arch (id INTEGER PRIMARY KEY, datetime INTEGER, segment TEXT, message TEXT);");
    }
    ~RawDB() { sqlite3_close(m_db); }
    sqlite3* get() const { return m_db; }
    void Exec(const std::string& sql) { EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    long long Int(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        long long v = -1;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }
    std::string Text(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        std::string v;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW
            && sqlite3_column_text(st, 0))
            v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return v;
    }
    // Rows 1..n: datetime 1000 + i, segment "fill", message "<i>".
    void Fill(int n)
    {
        Exec("BEGIN;");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT INTO Arch (datetime, segment, message) VALUES (?, 'fill', ?);", -1, &st, nullptr);
        for (int i = 1; i <= n; ++i) {
            const std::string msg = std::to_string(i);
            sqlite3_bind_int64(st, 1, 1000 + i);
            sqlite3_bind_text(st, 2, msg.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Exec("COMMIT;");
    }

private:
    sqlite3* m_db = nullptr;
};

// An archive that opens and counts its rows but cannot read them all: rows 1..5, then row 6 whose
// long message runs over overflow pages, the first of them pointing on past the end of the file.
// Reading row 6 gives SQLITE_CORRUPT; the count (which reads no overflow page) does not see it.
inline void WriteArchiveWithDamagedPage(const std::string& path)
{
    {
        RawDB raw(path);
        raw.Fill(5);
        raw.Exec("INSERT INTO Arch (datetime, segment, message) VALUES (2000, 'long', '" + std::string(12000, 'x') + "');");
        ASSERT_EQ(raw.Int("PRAGMA page_size;"), 4096);
        ASSERT_EQ(raw.Int("PRAGMA page_count;"), 4);  // schema, the table's leaf, two overflow pages
    }
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const unsigned char next[4] = {0, 0, 0x7F, 0xFF};  // big-endian page number of the next overflow page
    ASSERT_EQ(std::fseek(f, 2 * 4096, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(next, 1, 4, f), 4u);
    std::fclose(f);
}

inline SCArchMsgData Msg(LONGLONG time, const std::string& segment, const std::string& message)
{
    SCArchMsgData m;
    m.m_Time = time;
    m.m_strSegment = segment;
    m.m_strMessage = message;
    return m;
}

// Counts the page notices it receives.
class PageWindow : public CWnd {
public:
    PageWindow() { CreateHandle(); }
    ~PageWindow() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == SCARCH_MSG_PAGE_LOADED)
            ++m_nNotices;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int m_nNotices = 0;
};

// Loads a page through the reader as the viewer does, and waits for it.
inline bool LoadPage(SCArch& arch, PageWindow& wnd, DWORD page, SCArchDBT& out, DWORD* loaded = nullptr)
{
    arch.SetViewer(wnd.m_hWnd);
    arch.RequestPage(page);
    return WaitFor([&] { return arch.TakePage(out, loaded); });
}

inline std::string Cell(SCArchDBT& t, DWORD rec, DWORD field)
{
    return t[rec][field].GetValueAsSZ();
}

}  // namespace archtest
