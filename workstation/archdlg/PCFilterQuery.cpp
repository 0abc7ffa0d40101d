/*
 * Builds the archive SELECT and runs it on a worker thread. Start gives Run its own copy of the
 * request; Run takes the archive's connection, and RunOn prepares the statement, steps through it
 * and collects the rows while posting progress. m_Result belongs to the worker while m_bRunning is
 * set and to the window's side afterwards. m_InterruptLock guards m_bStop and m_pActiveDB, through
 * which Stop reaches a running statement.
 */
#include "workstation/archdlg/PCFilterQuery.h"

#include <sqlite3.h>

#include "platform/Window.h"
#include "workstation/archdlg/PCMatchMess.h"
#include "workstation/archive/SCArch.h"
#include "workstation/archive/SCArchCacheDBT.h"

std::string PCFilterStatement(const PCFilterRequest& request)
{
    std::string sql = "SELECT id, datetime, segment, message FROM Arch WHERE datetime BETWEEN ? AND ?";
    if (request.segments != PCFilterRequest::Segments::All) {
        sql += request.segments == PCFilterRequest::Segments::In ? " AND segment IN (" : " AND segment NOT IN (";
        // Two names give "(?, ?)", which are parameters 3 and 4 after the two period bounds;
        // PCFilterPrepare binds them by that numbering.
        for (size_t i = 0; i < request.names.size(); ++i)
            sql += i ? ", ?" : "?";
        sql += ")";
    }
    if (request.byType)
        sql += " AND MATCHMESS(message)";
    // Because of the order by id, a request matching more rows than the limit returns those with
    // the lowest ids.
    sql += " ORDER BY id LIMIT " + std::to_string(PC_FILTER_ROW_LIMIT) + ";";
    return sql;
}

sqlite3_stmt* PCFilterPrepare(sqlite3* db, const PCFilterRequest& request)
{
    if (!db)
        return nullptr;
    const std::string sql = PCFilterStatement(request);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return nullptr;
    bool ok = sqlite3_bind_int64(st, 1, request.from) == SQLITE_OK && sqlite3_bind_int64(st, 2, request.to) == SQLITE_OK;
    // SQLITE_TRANSIENT makes SQLite copy each name, so the statement does not depend on the
    // request staying alive.
    if (request.segments != PCFilterRequest::Segments::All)
        for (size_t i = 0; ok && i < request.names.size(); ++i)
            ok = sqlite3_bind_text(st, static_cast<int>(i) + 3, request.names[i].c_str(),
                                   static_cast<int>(request.names[i].size()), SQLITE_TRANSIENT) == SQLITE_OK;
    if (!ok) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

PCFilterQuery::PCFilterQuery() : m_pPatterns(std::make_shared<PCMatchPatterns>()) {}

PCFilterQuery::~PCFilterQuery() { Stop(); }

bool PCFilterQuery::Start(SCArch* arch, const PCFilterRequest& request, HWND notify)
{
    if (m_bRunning)
        return false;
    // A thread that has finished is still joinable, and assigning a new one over it would
    // terminate the program.
    if (m_Thread.joinable())
        m_Thread.join();
    {
        // Cleared before the thread exists, so a Stop that comes after Start is not lost.
        std::lock_guard<std::mutex> lock(m_InterruptLock);
        m_bStop = false;
    }
    m_bRunning = true;
    m_Thread = std::thread(&PCFilterQuery::Run, this, arch, request, notify);
    return true;
}

void PCFilterQuery::Run(SCArch* arch, PCFilterRequest request, HWND notify)
{
    // These exceptions end here instead of leaving the thread function, so the final notice is
    // still posted and the window can return to idle.
    try {
        m_Result.DelAllRecords();
        if (arch)
            RunOn(arch, arch->LockConnection(), request, notify);
    } catch (CException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {
    }
    // Must precede the post: TakeResult refuses while the flag is set, and the window may handle
    // the notice at once.
    m_bRunning = false;
    PostMessage(notify, PC_FILTER_MSG_PROGRESS, PC_FILTER_DONE, 0);
}

void PCFilterQuery::RunOn(SCArch* arch, SCArchConnection conn, const PCFilterRequest& request, HWND notify)
{
    if (!conn)
        return;
    {
        // The check and the publishing of the handle share one lock. A Stop before this point is
        // seen in the flag; a later one finds a handle to interrupt.
        std::lock_guard<std::mutex> lock(m_InterruptLock);
        if (m_bStop)
            return;
        m_pActiveDB = conn.Handle();
    }
    sqlite3_stmt* st = nullptr;
    if (request.byType && m_pRegisteredOn != conn.Handle()) {
        if (PCRegisterMatchMess(conn.Handle(), m_pPatterns))
            m_pRegisteredOn = conn.Handle();
    }
    st = PCFilterPrepare(conn.Handle(), request);
    // A connection at the address of an earlier one has no function yet.
    if (!st && request.byType && PCRegisterMatchMess(conn.Handle(), m_pPatterns)) {
        m_pRegisteredOn = conn.Handle();
        st = PCFilterPrepare(conn.Handle(), request);
    }
    const auto stopped = [&] {
        std::lock_guard<std::mutex> lock(m_InterruptLock);
        return m_bStop;
    };
    if (!st && !stopped())
        arch->WarnUnreadable(conn.Handle());
    int rc = SQLITE_DONE;
    try {
        SCArchRows rows;
        while (st && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            rows.Add(st);
            // Every tenth row posts a notice and looks for a stop. 2500 rows report 25; 10000
            // would give 100, which is reserved for the end, so 99 is sent.
            if (rows.GetCount() % 10 == 0) {
                // Below the top until the query has ended.
                const DWORD progress = rows.GetCount() / 100;
                PostMessage(notify, PC_FILTER_MSG_PROGRESS, progress < PC_FILTER_DONE ? progress : PC_FILTER_DONE - 1, 0);
                std::lock_guard<std::mutex> lock(m_InterruptLock);
                if (m_bStop)
                    break;
            }
        }
        rows.MoveTo(m_Result);
    } catch (...) {
        sqlite3_finalize(st);
        std::lock_guard<std::mutex> lock(m_InterruptLock);
        m_pActiveDB = nullptr;
        throw;
    }
    // A damaged page ends the rows early; a stop (an interrupt) is no failure.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && (rc & 0xFF) != SQLITE_INTERRUPT && !stopped())
        arch->WarnUnreadable(conn.Handle());
    sqlite3_finalize(st);
    // The handle is withdrawn while conn is still held, so a later Stop cannot interrupt somebody
    // else's statement on the same connection.
    std::lock_guard<std::mutex> lock(m_InterruptLock);
    m_pActiveDB = nullptr;
}

void PCFilterQuery::Wait()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

void PCFilterQuery::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_InterruptLock);
        m_bStop = true;
        if (m_pActiveDB)
            sqlite3_interrupt(m_pActiveDB);
    }
    Wait();
}

bool PCFilterQuery::TakeResult(SCArchDBT& table)
{
    if (m_bRunning)
        return false;
    // The flag falls shortly before the worker returns; the join waits for that last stretch.
    Wait();
    return SCArchSwapRecords(m_Result, table);
}
