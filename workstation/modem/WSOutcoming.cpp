/*
 * Keeps one dial-up connection up, dialling on a worker because RasDial blocks here until the dial
 * ends. Start and Restart dial at once, and the worker first hangs up the handle in m_hConn; Check
 * dials only when the entry has no connection and no worker is running. The worker and its callers
 * share the two handles through atomics.
 */
#include "workstation/modem/WSOutcoming.h"

#include <vector>

#include "platform/Format.h"

WSOutcoming::~WSOutcoming()
{
    HRASCONN nudged = nullptr;
    CancelWorker([&] {
        // A synchronous dial ends only when its handle is hung up; hang up each new one once.
        const HRASCONN h = m_hDialing.load();
        if (h && h != nudged) {
            RasHangUp(h);
            nudged = h;
        }
    });
}

void WSOutcoming::FindConnection()
{
    std::vector<RASCONN> connections;
    if (RasEnumConnections(connections) != 0)
        return;
    HRASCONN found = nullptr;
    for (const RASCONN& c : connections) {
        if (c.szEntryName == m_strEntryName) {
            found = c.hrasconn;
            break;
        }
    }
    // No match stores null, which is what lets Check dial again.
    m_hConn.store(found);
}

void WSOutcoming::StartDialWorker()
{
    StartWorker([this] { DialWorker(); });
}

void WSOutcoming::Start()
{
    m_Timer.Start();
    FindConnection();
    StartDialWorker();
}

void WSOutcoming::Restart()
{
    m_Timer.Start();
    StartDialWorker();
}

void WSOutcoming::Check()
{
    FindConnection();
    // An entry still being dialled may not be listed yet, so a running worker is left to finish.
    if (!m_hConn.load() && !IsWorkerRunning())
        StartDialWorker();
}

void WSOutcoming::HangUpAndWait(HRASCONN handle)
{
    if (!handle)
        return;
    RasHangUp(handle);
    const auto until = std::chrono::steady_clock::now() + kHangUpLimit;
    RASCONNSTATUS status;
    // RasHangUp can return before the connection is really down; an invalid handle shows that it
    // is. At 50 ms a poll, the 30 s limit allows about 600 polls.
    while (RasGetConnectStatus(handle, status) != ERROR_INVALID_HANDLE) {
        if (std::chrono::steady_clock::now() >= until || WaitOrCancel(kStatusPoll))
            return;
    }
}

void WSOutcoming::DialWorker()
{
    HangUpAndWait(m_hConn.load());
    if (IsCanceled())
        return;
    RASDIALPARAMS params;
    params.szEntryName = m_strEntryName.substr(0, RAS_MaxEntryName);
    m_hDialing.store(nullptr);
    // RasDial fills m_hDialing while it is still dialling, which gives the destructor a handle to
    // hang up.
    DWORD result = RasDial(params, &m_hDialing);
    const HRASCONN dialled = m_hDialing.load();
    if (result != 0) {
        // A failed dial can still leave a handle, which has to be hung up before the entry is
        // dialled again.
        HangUpAndWait(dialled);
        m_hConn.store(nullptr);  // the failed dial's handle is dead now
    } else {
        m_hConn.store(dialled);
    }
    m_hDialing.store(nullptr);
    Report(result ? StrFormat("Ош. модемного подключения: %u", result) : std::string("Подключено успешно"));
}
