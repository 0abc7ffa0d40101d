/*
 * Plays the dial-up system in memory, with one mutex around all state and one condition variable
 * for dials that block. The Set calls script outcomes, the service calls consume them, and m_Log
 * keeps the order in which things happened. A connection moves from dialling to up to hung up
 * inside its m_Conns record, and hanging up may leave the record in place for later status
 * queries. A record is not erased while its dial waits, since Dial goes on using it after waking.
 */
#include "platform/DialUpSim.h"

#include "platform/Format.h"

namespace {
constexpr uintptr_t kServer = 0x5E;
}

void SimDialUpService::SetEntry(const std::string& entry, DWORD dialResult)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Entries[entry].result = dialResult;
}

void SimDialUpService::SetSlowDial(const std::string& entry, bool slow)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Entries[entry].slow = slow;
}

// Raising the counter wakes the dials blocked now, and clearing the slow flags lets later ones
// through. As waiters compare the counter, making an entry slow again straight away does not trap
// a dial that was already released.
void SimDialUpService::ReleaseDials()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        ++m_nReleases;
        for (auto& [name, e] : m_Entries)
            e.slow = false;
    }
    m_Changed.notify_all();
}

// The caller holds m_Lock. Each dial gets a new handle, even for an entry dialled before.
HRASCONN SimDialUpService::NewHandleLocked(const std::string& entry)
{
    const uintptr_t h = m_nNextHandle++;
    m_Conns[h].entry = entry;
    return reinterpret_cast<HRASCONN>(h);
}

// The entry need not be known through SetEntry, as only Dial looks at m_Entries.
HRASCONN SimDialUpService::AddConnection(const std::string& entry)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const HRASCONN h = NewHandleLocked(entry);
    m_Conns[reinterpret_cast<uintptr_t>(h)].up = true;
    return h;
}

// Erases every connection of the entry that is up; one still being dialled is not up and stays.
void SimDialUpService::DropConnection(const std::string& entry)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto it = m_Conns.begin(); it != m_Conns.end();)
        it = it->second.entry == entry && it->second.up ? m_Conns.erase(it) : std::next(it);
    m_Log.push_back("drop " + entry);
}

void SimDialUpService::SetHangUpLinger(int queries)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_nLinger = queries;
}

void SimDialUpService::SetEnumResult(DWORD code)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_dwEnumResult = code;
}

void SimDialUpService::SetServerConnectResults(std::vector<DWORD> results)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ServerResults = std::move(results);
}

void SimDialUpService::SetPorts(std::vector<std::string> names)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Ports = std::move(names);
}

void SimDialUpService::SetPortDisconnectResult(const std::string& name, DWORD code)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_PortResults[name] = code;
}

std::vector<std::string> SimDialUpService::Log() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Log;
}

int SimDialUpService::DialCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_nDials;
}

// Dial signals m_Changed when it blocks, so this wakes without polling. It lets a test act only
// once a dial is really waiting.
bool SimDialUpService::WaitForBlockedDials(int count, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Changed.wait_for(lock, limit, [&] { return m_nBlocked >= count; });
}

bool SimDialUpService::IsConnected(const std::string& entry) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const auto& [h, c] : m_Conns)
        if (c.entry == entry && c.up && !c.hungUp)
            return true;
    return false;
}

DWORD SimDialUpService::EnumConnections(std::vector<RASCONN>& connections)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    connections.clear();
    if (m_dwEnumResult)
        return m_dwEnumResult;
    // A connection that was hung up is no longer listed, even while lingering status queries still
    // report it.
    for (const auto& [h, c] : m_Conns)
        if (c.up && !c.hungUp)
            connections.push_back({reinterpret_cast<HRASCONN>(h), c.entry});
    return 0;
}

DWORD SimDialUpService::Dial(const RASDIALPARAMS& params, std::atomic<HRASCONN>* handle)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    ++m_nDials;
    m_Log.push_back("dial " + params.szEntryName);
    const auto entry = m_Entries.find(params.szEntryName);
    if (entry == m_Entries.end())
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    const HRASCONN h = NewHandleLocked(params.szEntryName);
    const uintptr_t key = reinterpret_cast<uintptr_t>(h);
    // Stored before the wait, so that another thread can pass the handle to HangUp. An unknown
    // entry returns earlier and leaves *handle untouched.
    handle->store(h);
    if (entry->second.slow) {
        m_Conns[key].dialing = true;
        ++m_nBlocked;
        m_Changed.notify_all();
        // Read under the lock that wait() releases, so no release can slip in between. If the
        // counter is 0 here, ReleaseDials makes it 1 and the dial goes on.
        const uint64_t releases = m_nReleases;
        m_Changed.wait(lock, [&] { return m_nReleases != releases || m_Conns[key].hungUp; });
        --m_nBlocked;
        m_Conns[key].dialing = false;
        if (m_Conns[key].hungUp)
            return ERROR_USER_DISCONNECTION;
    }
    // Looked up again after the wait, so a result set by SetEntry while the dial was blocked
    // applies. On failure the record stays, not up, until it is hung up.
    const DWORD result = m_Entries[params.szEntryName].result;
    if (result == 0)
        m_Conns[key].up = true;
    return result;
}

DWORD SimDialUpService::HangUp(HRASCONN handle)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto it = m_Conns.find(reinterpret_cast<uintptr_t>(handle));
    if (it == m_Conns.end() || it->second.hungUp)
        return ERROR_INVALID_HANDLE;
    m_Log.push_back("hangup " + it->second.entry);
    it->second.hungUp = true;
    it->second.linger = m_nLinger;
    // A record being dialled has to stay, because the waiting Dial reads hungUp from it; a later
    // status query removes it. A second hang-up of a lingering handle gives ERROR_INVALID_HANDLE.
    if (!it->second.dialing && it->second.linger == 0)
        m_Conns.erase(it);
    m_Changed.notify_all();
    return 0;
}

DWORD SimDialUpService::GetConnectStatus(HRASCONN handle, RASCONNSTATUS& status)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto it = m_Conns.find(reinterpret_cast<uintptr_t>(handle));
    if (it == m_Conns.end())
        return ERROR_INVALID_HANDLE;
    // With a linger of 2, two queries still report the connection, counting down to 0, and the
    // third erases it and fails. While the dial waits, the count is not touched.
    if (it->second.hungUp && !it->second.dialing && it->second.linger-- <= 0) {
        m_Conns.erase(it);
        return ERROR_INVALID_HANDLE;
    }
    status.rasconnstate = it->second.up ? RASCS_Connected : RASCS_OpenPort;
    status.dwError = 0;
    return 0;
}

DWORD SimDialUpService::ServerConnect(const std::string& serverName, HMPRSERVER* server)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Log.push_back("server connect " + serverName);
    DWORD result = 0;
    // Takes one scripted result per call: {5, 0} fails the first connect with 5 and lets the
    // second succeed. Once the list is used up, connects succeed.
    if (!m_ServerResults.empty()) {
        result = m_ServerResults.front();
        m_ServerResults.erase(m_ServerResults.begin());
    }
    if (result)
        return result;
    m_bServerOpen = true;
    *server = reinterpret_cast<HMPRSERVER>(kServer);
    return 0;
}

DWORD SimDialUpService::PortEnum(HMPRSERVER server, std::vector<RAS_PORT_0>& ports)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (reinterpret_cast<uintptr_t>(server) != kServer || !m_bServerOpen)
        return ERROR_INVALID_HANDLE;
    // Handles are the index plus one, so that the first port's handle is not null.
    for (size_t i = 0; i < m_Ports.size(); ++i)
        ports.push_back({reinterpret_cast<HRASPORT>(i + 1), m_Ports[i]});
    return 0;
}

DWORD SimDialUpService::PortDisconnect(HMPRSERVER server, HRASPORT port)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // A null port wraps round to the largest size_t and is rejected by the range check.
    const size_t index = reinterpret_cast<uintptr_t>(port) - 1;
    if (reinterpret_cast<uintptr_t>(server) != kServer || !m_bServerOpen || index >= m_Ports.size())
        return ERROR_INVALID_HANDLE;
    // Disconnecting only logs and returns the scripted code; the port stays in the list.
    m_Log.push_back("port disconnect " + m_Ports[index]);
    const auto it = m_PortResults.find(m_Ports[index]);
    return it == m_PortResults.end() ? 0 : it->second;
}

DWORD SimDialUpService::ServerDisconnect(HMPRSERVER server)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (reinterpret_cast<uintptr_t>(server) != kServer || !m_bServerOpen)
        return ERROR_INVALID_HANDLE;
    m_bServerOpen = false;
    m_Log.push_back("server disconnect");
    return 0;
}
