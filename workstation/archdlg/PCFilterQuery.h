// The archive filter's query: the statement (period, segments and event types, every value a bound
// parameter) and the worker thread that runs it on the archive connection, fills a private result
// table and posts its progress to the filter window.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/WinTypes.h"
#include "workstation/archive/SCArch.h"

struct sqlite3;
class SCArch;
class PCMatchPatterns;

// At most this many rows come back; the progress scale (count / 100) reaches its top there.
constexpr DWORD PC_FILTER_ROW_LIMIT = 10000;
// Posted to the filter window: wParam the progress 0..99, or 100 when the query has ended.
constexpr UINT PC_FILTER_MSG_PROGRESS = 0x401;
constexpr WPARAM PC_FILTER_DONE = 100;

struct PCFilterRequest {
    enum class Segments { All, In, NotIn };
    DWORD from = 0;  // seconds, inclusive
    DWORD to = 0;
    Segments segments = Segments::All;
    std::vector<std::string> names;  // the segment names of the In / NotIn condition
    bool byType = false;             // MATCHMESS(message) must hold
};

// The statement text of a request; its parameters are from, to, then the names in order.
std::string PCFilterStatement(const PCFilterRequest& request);
// Prepares the statement on the connection and binds its parameters; null on failure.
struct sqlite3_stmt* PCFilterPrepare(sqlite3* db, const PCFilterRequest& request);

class PCFilterQuery {
public:
    PCFilterQuery();
    ~PCFilterQuery();
    PCFilterQuery(const PCFilterQuery&) = delete;
    PCFilterQuery& operator=(const PCFilterQuery&) = delete;

    // The pattern list MATCHMESS reads on this query's connection; the same object for every query.
    const std::shared_ptr<PCMatchPatterns>& GetPatterns() const { return m_pPatterns; }

    // Starts the query (registering MATCHMESS on the first use of an archive's connection); false when
    // one still runs. The window gets PC_FILTER_MSG_PROGRESS notices and, last, PC_FILTER_DONE.
    bool Start(SCArch* arch, const PCFilterRequest& request, HWND notify);
    // True from Start until the thread has ended.
    bool IsRunning() const { return m_bRunning.load(); }
    // Waits for a running query to end.
    void Wait();
    // Interrupts a running query and waits for it.
    void Stop();
    // Exchanges the finished result with the table's records; false while a query runs.
    bool TakeResult(SCArchDBT& table);

private:
    void Run(SCArch* arch, PCFilterRequest request, HWND notify);
    void RunOn(SCArch* arch, SCArchConnection conn, const PCFilterRequest& request, HWND notify);

    std::shared_ptr<PCMatchPatterns> m_pPatterns;
    std::thread m_Thread;
    std::atomic<bool> m_bRunning{false};
    std::mutex m_InterruptLock;
    sqlite3* m_pActiveDB = nullptr;  // the connection while the query holds it
    bool m_bStop = false;
    sqlite3* m_pRegisteredOn = nullptr;  // the connection MATCHMESS was registered on
    SCArchDBT m_Result;
};
