// A simulated dial-up service for tests: phonebook entries with the outcome of their next dials,
// connections that can be dropped, a dial that blocks until it is released or hung up, and a
// dial-in server with ports. Every call is logged. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DialUp.h"

class SimDialUpService : public DialUpService {
public:
    // Dials of the entry end with the code (0 connects). Unknown entries give
    // ERROR_CANNOT_FIND_PHONEBOOK_ENTRY.
    void SetEntry(const std::string& entry, DWORD dialResult);
    // Dials of the entry block until ReleaseDials or a hang-up of their handle.
    void SetSlowDial(const std::string& entry, bool slow);
    void ReleaseDials();
    // A connection that is up without a dial of ours (another program's).
    HRASCONN AddConnection(const std::string& entry);
    // The line drops: the connection's status reports ERROR_INVALID_HANDLE from now on.
    void DropConnection(const std::string& entry);
    // After a hang-up the status still reports the connection for this many queries.
    void SetHangUpLinger(int queries);
    // Enumeration fails with the code (0: works).
    void SetEnumResult(DWORD code);

    // Dial-in server: the results of the next ServerConnect calls, in turn (then 0); its ports; the
    // result of disconnecting each port (by name; 0 by default).
    void SetServerConnectResults(std::vector<DWORD> results);
    void SetPorts(std::vector<std::string> names);
    void SetPortDisconnectResult(const std::string& name, DWORD code);

    std::vector<std::string> Log() const;
    int DialCount() const;
    // Waits (bounded) until this many dials are blocked in progress; false on time-out.
    bool WaitForBlockedDials(int count, std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool IsConnected(const std::string& entry) const;

    DWORD EnumConnections(std::vector<RASCONN>& connections) override;
    DWORD Dial(const RASDIALPARAMS& params, std::atomic<HRASCONN>* handle) override;
    DWORD HangUp(HRASCONN handle) override;
    DWORD GetConnectStatus(HRASCONN handle, RASCONNSTATUS& status) override;
    DWORD ServerConnect(const std::string& serverName, HMPRSERVER* server) override;
    DWORD PortEnum(HMPRSERVER server, std::vector<RAS_PORT_0>& ports) override;
    DWORD PortDisconnect(HMPRSERVER server, HRASPORT port) override;
    DWORD ServerDisconnect(HMPRSERVER server) override;

private:
    struct Conn {
        std::string entry;
        bool up = false;       // connected
        bool dialing = false;  // a dial waits on it
        bool hungUp = false;
        int linger = 0;        // status queries that still report it after the hang-up
    };
    struct Entry {
        DWORD result = 0;
        bool slow = false;
    };
    HRASCONN NewHandleLocked(const std::string& entry);

    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::map<std::string, Entry> m_Entries;
    std::map<uintptr_t, Conn> m_Conns;
    uintptr_t m_nNextHandle = 0x100;
    uint64_t m_nReleases = 0;
    int m_nBlocked = 0;
    int m_nDials = 0;
    int m_nLinger = 0;
    DWORD m_dwEnumResult = 0;
    std::vector<DWORD> m_ServerResults;
    std::vector<std::string> m_Ports;
    std::map<std::string, DWORD> m_PortResults;
    bool m_bServerOpen = false;
    std::vector<std::string> m_Log;
};
