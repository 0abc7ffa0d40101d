/*
 * Stores events in an SQLite table and serves them back in pages. AddMsgData fills a queue, Wake
 * releases it, and the writer thread swaps the queue out and commits it as one batch; a page
 * request travels to the reader thread, and PublishPage posts the result for TakePage to collect.
 * Three mutexes split the state: one for the queue, one for the page hand-over, one for the
 * connection with its kept statements. The methods here do not take one of them while holding
 * another. Open runs before the threads start, and Shutdown joins both before it closes the
 * database.
 */
#include "workstation/archive/SCArch.h"

#include <sqlite3.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "foundation/LCFileCause.h"
#include "foundation/LCFileName.h"
#include "foundation/LCStringTable.h"
#include "platform/Object.h"
#include "platform/PlatformFile.h"
#include "platform/Window.h"
#include "workstation/archive/SCArchWarnWnd.h"

const char* const SCARCH_DEFAULT_PATH = "..\\Object\\Data\\Arch\\Arch.db";

namespace {

constexpr int kBatchAttempts = 3;
// SQLite waits this long for a lock held by another connection before a statement fails as busy.
constexpr int kBusyTimeoutMs = 2000;
constexpr uint64_t kHeaderSize = 100;  // the database header of an SQLite file
// Room for a whole full archive in the page cache, so that a trim renumbers it without rereading.
const char* const kCacheSize = "PRAGMA cache_size = -16384;";

const char* const kCreate =
    "CREATE TABLE IF NOT EXISTS Arch (id INTEGER PRIMARY KEY, datetime INTEGER, segment TEXT, message TEXT);";
const char* const kInsert = "INSERT INTO Arch (datetime, segment, message) VALUES (?, ?, ?);";
const char* const kCountRange = "SELECT COUNT(*), MIN(id), MAX(id) FROM Arch;";
const char* const kTrim = "DELETE FROM Arch WHERE id <= ?;";
const char* const kRenumber = "UPDATE Arch SET id = id - ?;";
// Both pages: ?1 the page size, ?2 the rows before the page.
const char* const kPageById = "SELECT id, datetime, segment, message FROM Arch WHERE id > ?2 ORDER BY id LIMIT ?1;";
const char* const kPageByOffset = "SELECT id, datetime, segment, message FROM Arch ORDER BY id LIMIT ?1 OFFSET ?2;";
const char* const kFirstId = "SELECT MIN(id) FROM Arch;";
const char* const kTimeRange = "SELECT MIN(datetime), MAX(datetime) FROM Arch;";

// Resets a kept statement and clears its bindings when it goes.
class StmtReset {
public:
    // For a statement that is kept between uses. A SELECT left on a row would keep its read lock,
    // and the bindings must go because text bound with SQLITE_STATIC points into a batch that is
    // emptied later.
    explicit StmtReset(sqlite3_stmt* st) : m_p(st) {}
    ~StmtReset()
    {
        sqlite3_reset(m_p);
        sqlite3_clear_bindings(m_p);
    }
    StmtReset(const StmtReset&) = delete;
    StmtReset& operator=(const StmtReset&) = delete;

private:
    sqlite3_stmt* m_p;
};

bool Exec(sqlite3* db, const char* sql, std::string& error)
{
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK)
        return true;
    // The message is copied before it is freed; sqlite3_free accepts the null left when SQLite
    // supplied no text.
    error = msg ? msg : sqlite3_errmsg(db);
    sqlite3_free(msg);
    return false;
}

// Steps a statement that returns no row.
bool StepDone(sqlite3* db, sqlite3_stmt* st, std::string& error)
{
    if (sqlite3_step(st) == SQLITE_DONE)
        return true;
    error = sqlite3_errmsg(db);
    return false;
}

// Codes of a file that is not a sound database: unreadable, not a database, damaged.
bool IsDamage(int rc)
{
    // The low byte is the primary code, so extended forms of the first two count as well: 267 &
    // 0xFF is 11, SQLITE_CORRUPT. Of the I/O errors only the two read failures are damage, so they
    // are compared whole; a failed write or lock says nothing about the content.
    return (rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT || rc == SQLITE_IOERR_READ
        || rc == SQLITE_IOERR_SHORT_READ;
}

// Numbers the rows 1..count in the order of their ids, every value kept, inside the caller's
// transaction. Only the row numbers are computed, so no id, however large, can overflow.
bool Renumber(sqlite3* db, std::string& error)
{
    // The rows go through a temporary table because a new number may still belong to another row:
    // with ids -1, 0 and 1, the first would become 1 while 1 is taken. The temporary columns have
    // no declared type, so SQLite converts no value on the way. The script stops at its first
    // error, and the caller rolls back.
    return Exec(db,
                "DROP TABLE IF EXISTS temp.ArchRenumber;"
                "CREATE TEMP TABLE ArchRenumber (id INTEGER PRIMARY KEY, datetime, segment, message);"
                "INSERT INTO temp.ArchRenumber (id, datetime, segment, message)"
                " SELECT ROW_NUMBER() OVER (ORDER BY id), datetime, segment, message FROM main.Arch;"
                "DELETE FROM main.Arch;"
                "INSERT INTO main.Arch (id, datetime, segment, message)"
                " SELECT id, datetime, segment, message FROM temp.ArchRenumber ORDER BY id;"
                "DROP TABLE temp.ArchRenumber;",
                error);
}

// The row count of the table and whether its ids run 1..count; false on a failed read.
bool CountRows(sqlite3* db, sqlite3_int64& count, bool& numbered, std::string& error)
{
    SCArchStmt holder;
    sqlite3_stmt* st = holder.Get(db, kCountRange, error);
    if (!st)
        return false;
    if (sqlite3_step(st) != SQLITE_ROW) {
        error = sqlite3_errmsg(db);
        return false;
    }
    count = sqlite3_column_int64(st, 0);
    // Ids are unique, so a minimum of 1 and a maximum equal to the count leave no room for a gap.
    // Ids 1, 2, 4 give count 3 and maximum 4: not numbered. An empty table counts as numbered, its
    // NULL minimum and maximum not being looked at.
    numbered = count == 0 || (sqlite3_column_int64(st, 1) == 1 && sqlite3_column_int64(st, 2) == count);
    return true;
}

// Whether the table Arch has the archive's layout: the four columns and no other, id the integer
// primary key. False when the layout cannot be read.
bool ReadLayout(sqlite3* db, bool& layoutOk, std::string& error)
{
    SCArchStmt holder;
    sqlite3_stmt* st = holder.Get(db, "PRAGMA main.table_info(Arch);", error);
    if (!st)
        return false;
    int found = 0, keys = 0, columns = 0;
    const char* const names[] = {"id", "datetime", "segment", "message"};
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        // Column 5 of table_info is the column's place in the primary key, 0 for a column outside
        // it.
        const bool key = sqlite3_column_int(st, 5) != 0;
        keys += key;
        ++columns;
        // Each expected name sets one bit, 1, 2, 4 or 8, whatever the column order. The id bit
        // also needs the exact type INTEGER, since only then is the key the rowid itself; "id INT
        // PRIMARY KEY" leaves found at 0xE and the table is refused.
        for (int i = 0; i < 4; ++i)
            if (name && sqlite3_stricmp(name, names[i]) == 0
                && (i != 0 || (key && type && sqlite3_stricmp(type, "INTEGER") == 0)))
                found |= 1 << i;
    }
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return false;
    }
    // A wrong layout is still a successful read: the function returns true, with layoutOk false
    // and the reason in the error text.
    layoutOk = found == 0xF && keys == 1 && columns == 4;
    if (!layoutOk)
        error = "Таблица Arch не совпадает с таблицей архива событий.";
    return true;
}

std::string ExceptionText(CException* e)
{
    // Delete disposes of the exception, so its text is taken first and the pointer is not used
    // afterwards.
    std::string text = e->GetErrorText();
    e->Delete();
    return text;
}

}  // namespace

sqlite3_stmt* SCArchStmt::Get(sqlite3* db, const char* sql, std::string& error)
{
    // A kept statement is returned without looking at the SQL or the connection, so one object
    // serves one query on one connection until Finalize. A failed prepare leaves null, and the
    // next call tries again.
    if (!m_p && sqlite3_prepare_v2(db, sql, -1, &m_p, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        sqlite3_finalize(m_p);
        m_p = nullptr;
    }
    return m_p;
}

void SCArchStmt::Finalize()
{
    sqlite3_finalize(m_p);
    m_p = nullptr;
}

SCArch::SCArch(const std::string& dbPath) : m_strPath(dbPath)
{
    // Made before Open, which may already have to warn.
    m_pWarn = std::make_unique<SCArchWarnWnd>();
    Open(dbPath);
    if (m_bOpen)
        m_Writer = std::thread(&SCArch::WriterThread, this);
    // Started even without a database: a page request is then answered with an empty page.
    m_Reader = std::thread(&SCArch::ReaderThread, this);
}

SCArch::~SCArch()
{
    Shutdown();
}

std::string SCArch::PathInFolder(const std::string& appFolder)
{
    std::string rel;
    if (!LCStringTableGet(SCARCH_PATH_ID, rel) || rel.empty())
        rel = SCARCH_DEFAULT_PATH;
    LCFileName name(appFolder, rel);
    name.Normalize();
    return name.GetPath();
}

void SCArch::Open(const std::string& dbPath)
{
    // The archive folder belongs to the program: make it when it is missing.
    std::string folder = dbPath;
    LCFileName::ToBackslashes(folder);
    DWORD first = 0, next = 0;
    LCFileName::CreateFolderChain(folder, first, next);

    DWORD count = 0;
    std::string error;
    // A Damaged result comes with the connection already closed, so the file can be renamed below.
    OpenResult result = OpenFile(dbPath, count, error);
    if (result == OpenResult::Damaged) {
        // Kept with its journal for whoever looks into it; the archive starts afresh beside it.
        std::string aside;
        // The side files move along with the database; a journal left behind could be applied to
        // the new file of the same name.
        if (!PlatformMoveAside(dbPath, aside, {"-journal", "-wal", "-shm"})) {
            Warn("Архив событий повреждён:", error + "\nФайл не удалось переименовать, он оставлен как есть.");
            return;
        }
        const std::string kept = "Файл сохранён под именем \"" + LCFileName::ForDisplay(aside) + "\".";
        std::string freshError;
        if (OpenFile(dbPath, count, freshError) != OpenResult::Ok) {
            Warn("Архив событий повреждён:", error + "\n" + kept + "\nНовый архив создать не удалось:\n" + freshError);
            return;
        }
        result = OpenResult::Ok;
        // The consequence is passed in because m_bOpen is still false here, and the default text
        // would say that this session's events are not recorded.
        Warn("Архив событий повреждён:", error,
             (kept + "\nСобытия записываются в новый архив \"" + LCFileName::ForDisplay(dbPath)
              + "\"; работа продолжается.").c_str());
    } else if (result == OpenResult::Failed) {
        Warn("Не удалось открыть архив событий:", LCFileCause::Or(dbPath, error));
        return;
    }
    SetRecordCount(count);
    m_bOpen = true;
}

SCArch::OpenResult SCArch::CheckArchive(sqlite3* db, DWORD& count, bool& numbered, std::string& error)
{
    // Reads the connection's last error, so it has to be called before another SQLite call
    // replaces it.
    const auto failed = [&] { return IsDamage(sqlite3_extended_errcode(db)) ? OpenResult::Damaged : OpenResult::Failed; };
    // IF NOT EXISTS leaves a table of this name as it is, whatever its columns, which is why the
    // layout is checked next.
    if (!Exec(db, kCreate, error))
        // SQLITE_ERROR: another kind of object holds the name.
        return sqlite3_errcode(db) == SQLITE_ERROR ? OpenResult::Damaged : failed();
    bool layoutOk = false;
    if (!ReadLayout(db, layoutOk, error))
        return failed();
    if (!layoutOk)
        return OpenResult::Damaged;
    sqlite3_int64 n = 0;
    if (!CountRows(db, n, numbered, error))
        return failed();
    if (!numbered) {
        // An edited or damaged file: its rows keep their order and are numbered 1..count again.
        std::string renumberError;
        // IMMEDIATE takes the write lock at once, so a read-only or locked file fails here before
        // a row is touched.
        if (!Exec(db, "BEGIN IMMEDIATE TRANSACTION;", renumberError) || !Renumber(db, renumberError)
            || !Exec(db, "COMMIT TRANSACTION;", renumberError)) {
            // Saved before the rollback, which would overwrite the connection's error code.
            const int rc = sqlite3_extended_errcode(db);
            // Autocommit is on again when BEGIN itself failed or SQLite has already rolled back; a
            // ROLLBACK would then have nothing to end.
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK TRANSACTION;", nullptr, nullptr, nullptr);
            if (IsDamage(rc)) {
                error = renumberError;
                return OpenResult::Damaged;
            }
            // A file that cannot be written now: the writer renumbers it before it stores a batch.
        } else {
            numbered = true;
        }
    }
    count = n < 0 ? 0 : n > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(n);
    return OpenResult::Ok;
}

SCArch::OpenResult SCArch::OpenFile(const std::string& dbPath, DWORD& count, std::string& error)
{
    // A file shorter than a database header holds no database: SQLite would take one byte as an
    // empty file and write a new archive over it unseen. An empty file is SQLite's own new
    // database: nothing is in it to keep.
    uint64_t size = 0;
    bool folder = false;
    // Sizes 1 to 99 are damage. A missing file or one of 0 bytes goes on to SQLite, which starts a
    // new database in it.
    if (PlatformPathExists(dbPath, &size, &folder) && !folder && size > 0 && size < kHeaderSize) {
        error = "Файл длиной " + std::to_string(size) + " байт короче заголовка базы данных (" +
                std::to_string(kHeaderSize) + " байт).";
        return OpenResult::Damaged;
    }
    sqlite3* db = nullptr;
    // Opening does not yet read the content, so a file that is no database shows up only at the
    // first statements, in CheckArchive. The full mutex mode lets the writer, the reader and the
    // user-interface thread share the connection.
    const int rc = sqlite3_open_v2(PlatformNativePath(dbPath).c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // SQLite usually returns a handle even when opening fails, and it must be closed; closing
        // null does nothing.
        sqlite3_close_v2(db);
        return OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The result is ignored because the cache size affects speed alone.
    sqlite3_exec(db, kCacheSize, nullptr, nullptr, nullptr);
    bool numbered = false;
    const OpenResult result = CheckArchive(db, count, numbered, error);
    if (result != OpenResult::Ok) {
        sqlite3_close_v2(db);
        return result;
    }
    // The members are set only for an accepted file, so after a failure m_pDB stays null and
    // LockConnection gives an empty connection.
    m_pDB = db;
    m_bNumbered = numbered;
    return result;
}

void SCArch::Warn(const std::string& what, const std::string& detail, const char* consequence)
{
    // The default consequence depends on m_bOpen: with an open archive only the failed batch is
    // lost, otherwise the whole session's events.
    std::string text = what + "\n" + LCFileName::ForDisplay(m_strPath) + "\n" + detail + "\n\n";
    if (consequence)
        text += consequence;
    else
        text += m_bOpen ? "События, которые не удалось записать, потеряны; работа продолжается."
                        : "События этого сеанса не будут записаны в архив; работа продолжается.";
    m_pWarn->Warn(text);
}

void SCArch::WarnUnreadable(sqlite3* db)
{
    Warn("Не удалось прочитать архив событий:", db ? sqlite3_errmsg(db) : "",
         "Показаны не все события архива; работа продолжается.");
}

bool SCArch::HasWarned() const { return m_pWarn->HasWarned(); }

void SCArch::SetRecordCount(DWORD count)
{
    m_dwRecordCount = count;
}

DWORD SCArch::GetLastPage() const
{
    // 250 records make 3 pages, so the last index is 2. Index 0 stands both for a single page and
    // for none.
    const DWORD pages = GetPageCount();
    return pages ? pages - 1 : 0;
}

bool SCArch::AddMsgData(const SCArchMsgData& msg)
{
    std::lock_guard<std::mutex> lock(m_CacheLock);
    // After the stop request nothing more is queued, so the writer's final batch is really the
    // last one.
    if (!m_bOpen || m_bStopRequest)
        return false;
    try {
        m_Cache.AppendRecord(msg.m_Time, msg.m_strSegment.c_str(), msg.m_strMessage.c_str());
    } catch (CException* e) {
        e->Delete();
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The writer is not notified here: events gather until Wake, so that many of them share one
    // transaction.
    m_bCachePending = true;
    return true;
}

void SCArch::Wake()
{
    std::lock_guard<std::mutex> lock(m_CacheLock);
    // With an empty queue no wake-up is recorded, so a late timer cannot release the next event
    // early.
    if (m_bCachePending) {
        m_bWakeRequest = true;
        m_WriterCV.notify_one();
    }
}

void SCArch::WriterThread()
{
    SCArchCacheDBT batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_CacheLock);
            // A stop request ends the wait even without a wake-up. What is queued then is written
            // first, and the next round finds nothing pending and returns.
            m_WriterCV.wait(lock, [&] { return m_bStopRequest || (m_bWakeRequest && m_bCachePending); });
            if (!m_bCachePending)
                return;  // stopped with nothing left to write
            // The swap keeps the lock short: the user-interface thread can go on queueing while
            // the batch is written.
            SCArchSwapRecords(m_Cache, batch);
            m_bCachePending = false;
            m_bWakeRequest = false;
        }
        std::string error;
        if (!WriteBatch(batch, error))
            Warn("Не удалось записать события в архив:", error);
        else if (m_bFollowLast)
            LoadFollowPage();
        try {
            // The batch has to be empty before the next swap, which makes its records the queue.
            batch.DelAllRecords();
        } catch (CException* e) {
            e->Delete();
        }
    }
}

bool SCArch::WriteBatch(SCArchCacheDBT& batch, std::string& error)
{
    // Held over all three attempts. When another program keeps the database locked, each BEGIN can
    // wait 2 seconds, so page reads may be held up for about 6.
    std::lock_guard<std::mutex> lock(m_DBLock);
    for (int attempt = 0; attempt < kBatchAttempts; ++attempt) {
        DWORD count = 0;
        if (WriteBatchOnce(batch, count, error)) {
            // Set while the connection is still locked, so a page read sees the count that belongs
            // to the rows. A failed attempt leaves it alone, and the retry starts from the same
            // number.
            SetRecordCount(count);
            return true;
        }
        if (!sqlite3_get_autocommit(m_pDB))
            sqlite3_exec(m_pDB, "ROLLBACK TRANSACTION;", nullptr, nullptr, nullptr);
    }
    return false;
}

// Insert, trim and renumber in one transaction: a batch is stored whole with the table within its
// cap, or not at all. Over the cap the oldest rows go down to SCARCH_TRIM_TO, the rest renumbered
// from 1.
bool SCArch::WriteBatchOnce(SCArchCacheDBT& batch, DWORD& newCount, std::string& error)
{
    // The write lock is taken before the first insert, so no other program can change the table
    // between the inserts, the id check and the trim.
    if (!Exec(m_pDB, "BEGIN IMMEDIATE TRANSACTION;", error))
        return false;
    const DWORD n = batch.m_nRecords;
    try {
        sqlite3_stmt* ins = m_Insert.Get(m_pDB, kInsert, error);
        if (!ins)
            return false;
        const StmtReset reset(ins);
        for (DWORD i = 0; i < n; ++i) {
            LONGLONG time = 0;
            const char *segment = nullptr, *message = nullptr;
            batch.GetRecord(i, time, segment, message);
            // The texts are bound without a copy: the pointers belong to the batch, which stays
            // unchanged until the statement has run. The length -1 means up to the terminating
            // zero.
            if (sqlite3_bind_int64(ins, 1, time) != SQLITE_OK
                || sqlite3_bind_text(ins, 2, segment, -1, SQLITE_STATIC) != SQLITE_OK
                || sqlite3_bind_text(ins, 3, message, -1, SQLITE_STATIC) != SQLITE_OK) {
                error = sqlite3_errmsg(m_pDB);
                return false;
            }
            if (!StepDone(m_pDB, ins, error))
                return false;
            // A statement that has run must be reset before it can be bound again for the next
            // row.
            sqlite3_reset(ins);
        }
    } catch (CException* e) {
        error = ExceptionText(e);
        return false;
    }

    // The ids run 1..count, so the batch took count+1..count+n; a row above or below them is one
    // another program added meanwhile: the table is numbered again first.
    sqlite3_int64 count = static_cast<sqlite3_int64>(m_dwRecordCount.load()) + n;
    bool firstIsOne = false;
    if (sqlite3_stmt* first = m_FirstId.Get(m_pDB, kFirstId, error)) {
        const StmtReset reset(first);
        firstIsOne = sqlite3_step(first) == SQLITE_ROW && sqlite3_column_int64(first, 0) == 1;
    }
    // An empty batch is left out, since the last insert id would then belong to an earlier insert.
    // A first id that could not be read counts as wrong and leads to the renumbering.
    if (n && (sqlite3_last_insert_rowid(m_pDB) != count || !firstIsOne)) {
        bool numbered = false;
        if (!Renumber(m_pDB, error) || !CountRows(m_pDB, count, numbered, error))
            return false;
    }
    if (count > SCARCH_MAX_RECORDS) {
        // For 100050 rows cut is 1050: ids 1 to 1050 go, and 1051 to 100050 move down to 1 to
        // 99000. The shift relies on the numbering checked above, as the same cut serves as the id
        // limit and as the distance.
        const sqlite3_int64 cut = count - SCARCH_TRIM_TO;
        SCArchStmt trim, renumber;
        sqlite3_stmt* st = trim.Get(m_pDB, kTrim, error);
        if (!st || sqlite3_bind_int64(st, 1, cut) != SQLITE_OK || !StepDone(m_pDB, st, error))
            return false;
        count -= sqlite3_changes64(m_pDB);
        st = renumber.Get(m_pDB, kRenumber, error);
        if (!st || sqlite3_bind_int64(st, 1, cut) != SQLITE_OK || !StepDone(m_pDB, st, error))
            return false;
    }
    if (!Exec(m_pDB, "COMMIT TRANSACTION;", error))
        return false;
    // Set only after the commit, because a rollback would bring the old ids back.
    m_bNumbered = true;
    newCount = count < 0 ? 0 : count > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(count);
    return true;
}

void SCArch::GetTimeRange(LONGLONG& first, LONGLONG& last)
{
    if (m_dwRecordCount == 0) {
        first = last = static_cast<LONGLONG>(std::time(nullptr));
        return;
    }
    SCArchConnection conn = LockConnection();
    // Without a connection, or when the query gives no times, both arguments keep the caller's
    // values.
    if (!conn)
        return;
    // Declared after the connection, so it is finalised while the lock is still held.
    SCArchStmt holder;
    std::string error;
    sqlite3_stmt* st = holder.Get(conn.Handle(), kTimeRange, error);
    if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
        first = sqlite3_column_int64(st, 0);
        last = sqlite3_column_int64(st, 1);
    }
}

void SCArch::SetFollowLast(bool follow)
{
    m_bFollowLast = follow;
}

void SCArch::SetViewer(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(m_ReaderLock);
    m_hViewer = hWnd;
}

void SCArch::RequestPage(DWORD page)
{
    const DWORD last = GetLastPage();
    std::lock_guard<std::mutex> lock(m_ReaderLock);
    m_dwCurrentPage = page > last ? last : page;
    // The number orders this request against the writer's follow-mode loads, so that PublishPage
    // can tell which is newer.
    ++m_dwRequestSeq;
    // One flag and one page index, not a queue: a later request simply replaces the page. If the
    // reader is busy, the flag makes its next wait return at once.
    m_bPageRequest = true;
    m_ReaderCV.notify_one();
}

void SCArch::LoadFollowPage()
{
    // The writer loads it itself, on the connection it has just used: no hand-over to the reader.
    DWORD page, seq;
    {
        std::lock_guard<std::mutex> lock(m_ReaderLock);
        // The current page moves even without a viewer; only the loading is skipped then.
        page = GetLastPage();
        m_dwCurrentPage = page;
        seq = ++m_dwRequestSeq;
        if (!m_hViewer)
            return;
    }
    // Loaded without the reader lock, into a table of its own, since the reader thread may be
    // filling m_Loading at the same time.
    LoadPage(page, m_FollowLoading);
    std::lock_guard<std::mutex> lock(m_ReaderLock);
    PublishPage(page, seq, m_FollowLoading);
}

// The signed difference orders requests even across the counter's wrap: with 5 shown, request 4
// gives -1 and is dropped, while 0 after 0xFFFFFFFF gives 1 and is shown.
void SCArch::PublishPage(DWORD page, DWORD seq, SCArchDBT& table)
{
    // A page asked for before the one shown last is not shown over it.
    if (static_cast<int32_t>(seq - m_dwShownSeq) < 0 || !m_hViewer)
        return;
    // A ready page not yet taken is replaced. Its rows end up in the loading table, which LoadPage
    // empties before the next use.
    SCArchSwapRecords(table, m_Ready);
    m_bPageReady = true;
    m_dwReadyPage = page;
    m_dwShownSeq = seq;
    // Posted, not sent: the caller holds the reader lock, and a sent message would wait for the
    // viewer's thread, which needs that lock in TakePage.
    PostMessage(m_hViewer, SCARCH_MSG_PAGE_LOADED, 0, 0);
}

bool SCArch::TakePage(SCArchDBT& table, DWORD* loadedPage)
{
    std::lock_guard<std::mutex> lock(m_ReaderLock);
    if (!m_bPageReady)
        return false;
    // A failed exchange leaves the page marked ready, so a later call can take it. Two messages
    // for one ready page are harmless: the second call finds the flag cleared.
    if (!SCArchSwapRecords(m_Ready, table))
        return false;
    m_bPageReady = false;
    if (loadedPage)
        *loadedPage = m_dwReadyPage;
    return true;
}

void SCArch::ReaderThread()
{
    std::unique_lock<std::mutex> lock(m_ReaderLock);
    for (;;) {
        m_ReaderCV.wait(lock, [&] { return m_bReaderStop || m_bPageRequest; });
        if (m_bReaderStop)
            return;
        // Cleared before loading, so a request that arrives meanwhile sets it again and is served
        // in the next round.
        m_bPageRequest = false;
        if (!m_hViewer)
            continue;
        const DWORD page = m_dwCurrentPage, seq = m_dwRequestSeq;
        // Released during the load so that the user-interface thread can ask for pages and take
        // them without waiting for the database.
        lock.unlock();
        LoadPage(page, m_Loading);
        lock.lock();
        PublishPage(page, seq, m_Loading);
    }
}

void SCArch::LoadPage(DWORD page, SCArchDBT& table)
{
    try {
        // Emptied first because the swap left older rows in it. If something throws later, the
        // callers still publish what the table then holds.
        table.DelAllRecords();
        SCArchRows rows;
        ReadPage(page, rows);
        // By now ReadPage has released the connection, so filling the table does not hold up the
        // writer.
        rows.MoveTo(table);
    } catch (CException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {
    }
}

void SCArch::ReadPage(DWORD page, SCArchRows& rows)
{
    SCArchConnection conn = LockConnection();
    if (!conn)
        return;
    // Read under the connection lock, so no batch can change the count between here and the query.
    const sqlite3_int64 count = m_dwRecordCount.load();
    sqlite3_int64 offset = static_cast<sqlite3_int64>(page) * SCARCH_PAGE_SIZE;
    // The last page always holds the newest rows, overlapping the page before it.
    if (count < offset + SCARCH_PAGE_SIZE && count > SCARCH_PAGE_SIZE)
        offset = count - SCARCH_PAGE_SIZE;
    std::string error;
    // With ids 1..count the rows before the page are exactly the ids up to offset, and SQLite can
    // seek there; OFFSET has to step over them. For 250 rows, page 2 starts at 200, is pulled back
    // to 150 and shows ids 151 to 250.
    sqlite3_stmt* st = m_bNumbered ? m_PageById.Get(conn.Handle(), kPageById, error)
                                   : m_PageByOffset.Get(conn.Handle(), kPageByOffset, error);
    if (!st) {
        WarnUnreadable(conn.Handle());
        return;
    }
    // Goes before the connection does, so the reset still happens under the lock.
    const StmtReset reset(st);
    if (sqlite3_bind_int(st, 1, SCARCH_PAGE_SIZE) != SQLITE_OK || sqlite3_bind_int64(st, 2, offset) != SQLITE_OK) {
        WarnUnreadable(conn.Handle());
        return;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        rows.Add(st);
    // A damaged page (SQLITE_CORRUPT and the like) ends the rows early: the viewer shows what came.
    if (rc != SQLITE_DONE)
        WarnUnreadable(conn.Handle());
}

void SCArch::Shutdown()
{
    if (m_bShutDown)
        return;
    m_bShutDown = true;
    {
        std::lock_guard<std::mutex> lock(m_CacheLock);
        m_bStopRequest = true;
        m_WriterCV.notify_one();
    }
    // Joined without the queue lock, which the writer needs to collect its last batch.
    if (m_Writer.joinable())
        m_Writer.join();
    {
        std::lock_guard<std::mutex> lock(m_ReaderLock);
        // A page request still waiting is dropped: the reader looks at the stop flag first.
        m_bReaderStop = true;
        m_ReaderCV.notify_one();
    }
    if (m_Reader.joinable())
        m_Reader.join();
    std::lock_guard<std::mutex> lock(m_DBLock);
    // The kept statements are finalised before closing, since sqlite3_close_v2 keeps a connection
    // alive as long as statements remain on it.
    for (SCArchStmt* st : {&m_Insert, &m_FirstId, &m_PageById, &m_PageByOffset})
        st->Finalize();
    sqlite3_close_v2(m_pDB);
    // From here on LockConnection gives an empty connection, which the reading methods test for.
    m_pDB = nullptr;
}
