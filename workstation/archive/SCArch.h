// The event archive: one SQLite connection to the table Arch (id, datetime, segment, message), a queue
// of events filled on the user-interface thread, a writer thread that stores each batch in one
// transaction and keeps at most 100000 rows numbered 1..count, and a page reader that loads one
// page of 100 rows into a table of its own for the viewer (in follow mode the writer loads the last
// page itself after its batch).
//
// Threads: AddMsgData, Wake, the page requests, TakePage and Shutdown are called on the
// user-interface thread; the counters may be read anywhere. Every use of the connection (the
// writer's transaction, a page read, the filter's query) holds the connection lock, so no reader
// ever sees a batch half written or a table being renumbered.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/WinTypes.h"
#include "workstation/archive/SCArchCacheDBT.h"
#include "workstation/archive/SCArchDBT.h"
#include "workstation/archive/SCArchMsgData.h"

struct sqlite3;
struct sqlite3_stmt;
class SCArchWarnWnd;

constexpr DWORD SCARCH_MAX_RECORDS = 100000;
// A batch that takes the archive over its cap trims the oldest rows down to this many. Renumbering
// the rows left rewrites the whole table (about 10 MB at the cap), so it is paid once per 1000 events
// instead of at every batch; the archive then holds between this and SCARCH_MAX_RECORDS rows.
constexpr DWORD SCARCH_TRIM_TO = 99000;
constexpr DWORD SCARCH_PAGE_SIZE = 100;
// Posted to the viewer window when a page has been loaded (wParam 0, lParam 0).
constexpr UINT SCARCH_MSG_PAGE_LOADED = 0x403;
// String-table entry of the database path, relative to the program's folder.
constexpr UINT SCARCH_PATH_ID = 60017;
extern const char* const SCARCH_DEFAULT_PATH;  // "..\Object\Data\Arch\Arch.db"

// Exclusive use of the archive connection for one unit of work (a query, a function
// registration). Handle() is null when the archive has no database.
class SCArchConnection {
public:
    SCArchConnection(std::mutex& lock, sqlite3* db) : m_Lock(lock), m_pDB(db) {}
    sqlite3* Handle() const { return m_pDB; }
    explicit operator bool() const { return m_pDB != nullptr; }

private:
    std::unique_lock<std::mutex> m_Lock;
    sqlite3* m_pDB;
};

// A statement of the archive connection prepared on first use and kept until it is finalised, at
// the latest when it goes.
class SCArchStmt {
public:
    SCArchStmt() = default;
    ~SCArchStmt() { Finalize(); }
    SCArchStmt(const SCArchStmt&) = delete;
    SCArchStmt& operator=(const SCArchStmt&) = delete;
    // Null, with the error, when it cannot be prepared. The caller resets it after use.
    sqlite3_stmt* Get(sqlite3* db, const char* sql, std::string& error);
    void Finalize();

private:
    sqlite3_stmt* m_p = nullptr;
};

class SCArch {
public:
    // Opens (creating when missing) the database file at the path, with its folder; a failure is
    // warned about once and leaves the archive without a writer: events are then dropped.
    explicit SCArch(const std::string& dbPath);
    // Runs the shutdown when the owner has not.
    virtual ~SCArch();
    SCArch(const SCArch&) = delete;
    SCArch& operator=(const SCArch&) = delete;

    // The database path of a program folder: the folder joined with string-table entry 60017 (or
    // its built-in text), normalised.
    static std::string PathInFolder(const std::string& appFolder);

    bool IsOpen() const { return m_bOpen; }

    // Queues the event; false (dropped) without a database or after shutdown. The caller arms its
    // one-shot wake-up timer when this returns true.
    bool AddMsgData(const SCArchMsgData& msg);
    // The wake-up timer's action: lets the writer store what is queued.
    void Wake();

    // First and last stored time; both the current time when the archive is empty.
    void GetTimeRange(LONGLONG& first, LONGLONG& last);

    // The page count is worked out from the record count, the one counter stored, so the two
    // never disagree; a reader that shows both takes the record count once and pages it itself.
    DWORD GetRecordCount() const { return m_dwRecordCount.load(); }
    DWORD GetPageCount() const { return PageCountOf(GetRecordCount()); }
    static DWORD PageCountOf(DWORD records)
    {
        return records / SCARCH_PAGE_SIZE + (records % SCARCH_PAGE_SIZE ? 1 : 0);
    }
    DWORD GetCurrentPage() const { return m_dwCurrentPage.load(); }
    // The last page index (0 when there are no pages).
    DWORD GetLastPage() const;
    bool GetFollowLast() const { return m_bFollowLast.load(); }
    // While set, every stored batch moves the current page to the last page and loads it.
    void SetFollowLast(bool follow);

    // The window that gets SCARCH_MSG_PAGE_LOADED (null: pages are not loaded).
    void SetViewer(HWND hWnd);
    // Makes the page (at most the last page) current and asks the reader to load it; requests made
    // while a page is loading are merged into one load of the latest current page.
    void RequestPage(DWORD page);
    void RequestLastPage() { RequestPage(GetLastPage()); }
    // On SCARCH_MSG_PAGE_LOADED: exchanges the loaded page with the table's records (the viewer
    // refreshes its list afterwards). False when no new page is waiting. loadedPage gets the page
    // index that was loaded.
    bool TakePage(SCArchDBT& table, DWORD* loadedPage = nullptr);

    // The connection for the filter's query.
    SCArchConnection LockConnection() { return SCArchConnection(m_DBLock, m_pDB); }

    // Stops the writer after it has stored everything queued, stops the reader, closes the
    // database. Idempotent.
    void Shutdown();

    // True once a warning was raised (open or write failure).
    bool HasWarned() const;
    // A read of the archive (a page, the filter's query) that ended before its last row: warned about
    // once, as an archive that cannot be opened, with the connection's error text. The caller holds
    // the connection.
    void WarnUnreadable(sqlite3* db);

private:
    void Open(const std::string& dbPath);
    // Opens the file as the archive: its table made or checked, the rows numbered 1..count. Damaged
    // (the connection closed) for a file that is not a database, or not the archive's.
    enum class OpenResult { Ok, Damaged, Failed };
    OpenResult OpenFile(const std::string& dbPath, DWORD& count, std::string& error);
    // numbered: the ids run 1..count (they could not be numbered again in a file that cannot be
    // written).
    static OpenResult CheckArchive(sqlite3* db, DWORD& count, bool& numbered, std::string& error);
    void WriterThread();
    void ReaderThread();
    // Stores the batch in one transaction, retried a few times; false when it could not.
    bool WriteBatch(SCArchCacheDBT& batch, std::string& error);
    bool WriteBatchOnce(SCArchCacheDBT& batch, DWORD& newCount, std::string& error);
    void LoadPage(DWORD page, SCArchDBT& table);
    // The page's rows, read under the connection lock; a read that fails is warned about, the rows
    // that came kept.
    void ReadPage(DWORD page, SCArchRows& rows);
    // In follow mode after a batch: the last page made current and loaded on the writer's thread.
    void LoadFollowPage();
    // Hands a loaded page to the viewer unless a later request's page was handed over already
    // (under the reader lock).
    void PublishPage(DWORD page, DWORD seq, SCArchDBT& table);
    void SetRecordCount(DWORD count);
    // The archive's one warning; without a consequence text, the one of a lost write.
    void Warn(const std::string& what, const std::string& detail, const char* consequence = nullptr);

    std::string m_strPath;
    sqlite3* m_pDB = nullptr;
    std::mutex m_DBLock;
    bool m_bOpen = false;
    std::unique_ptr<SCArchWarnWnd> m_pWarn;

    std::atomic<DWORD> m_dwRecordCount{0};
    std::atomic<DWORD> m_dwCurrentPage{0};
    std::atomic<bool> m_bFollowLast{false};
    // The ids run 1..count: a page is then read from its first id, not counted off from the start.
    std::atomic<bool> m_bNumbered{false};

    // The statements of every batch and page, under the connection lock.
    SCArchStmt m_Insert;
    SCArchStmt m_FirstId;
    SCArchStmt m_PageById;
    SCArchStmt m_PageByOffset;

    // The queue and the writer's flags.
    std::mutex m_CacheLock;
    std::condition_variable m_WriterCV;
    SCArchCacheDBT m_Cache;
    bool m_bCachePending = false;
    bool m_bWakeRequest = false;
    bool m_bStopRequest = false;
    std::thread m_Writer;

    // The page reader and its tables; the writer loads the page of follow mode itself.
    std::mutex m_ReaderLock;
    std::condition_variable m_ReaderCV;
    HWND m_hViewer = nullptr;
    bool m_bPageRequest = false;
    bool m_bReaderStop = false;
    bool m_bPageReady = false;
    DWORD m_dwReadyPage = 0;
    DWORD m_dwRequestSeq = 0;  // counts the page requests, the writer's in follow mode too
    DWORD m_dwShownSeq = 0;    // the request of the page handed over last
    SCArchDBT m_Loading;
    SCArchDBT m_FollowLoading;  // the writer's
    SCArchDBT m_Ready;
    std::thread m_Reader;

    bool m_bShutDown = false;
};
