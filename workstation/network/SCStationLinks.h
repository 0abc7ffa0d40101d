// The station's links to the other stations of the installation, owned by the main frame: the
// outgoing connections built from the segment table, the listener with the accepted connections,
// their timers and the archive events of connections opening and closing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/LCWndTimer.h"
#include "workstation/network/SCClient.h"
#include "workstation/network/SCPeerFilter.h"
#include "workstation/network/SCRemoteSwitch.h"
#include "workstation/network/SCRowBudget.h"
#include "workstation/network/SCSrvListen.h"
#include "workstation/network/SCStationHost.h"

class LCPTPIPSegments;

// Settings of "Workstation.ini" the links use, passed in by the frame.
struct SCStationLinkSettings {
    std::string stationAddress;   // StationAddress: listener and outgoing connections; empty: any
    // AllowedStations: hosts or addresses; an entry may itself list several, comma-separated.
    std::vector<std::string> allowedStations;
    WORD listenPort = 7998;       // 0: one the system chooses (tests)
    WORD port = 7998;             // of the other stations, connected to
};

constexpr UINT_PTR SCLINK_TIMER_PURGE = 2;         // 500 ms x 2: detached accepted connections go
constexpr UINT_PTR SCLINK_TIMER_CLIENT_CLOSED = 3; // 500 ms x 2: nothing else
constexpr UINT_PTR SCLINK_TIMER_REFUSALS = 1000;   // 1000 ms x 60: the minute of the refusal rows
constexpr UINT_PTR SCLINK_TIMER_SWITCHES = 1001;   // 100 ms: the pacing of remote switching
constexpr UINT_PTR SCLINK_TIMER_SWITCH_ROWS = 1002;      // 1000 ms x 60: the minute of their rows
constexpr UINT_PTR SCLINK_TIMER_CONNECTION_ROWS = 1003;  // 1000 ms x 60: the minute of connection rows
constexpr UINT_PTR SCLINK_TIMER_FIRST_CLIENT = 1024;
constexpr UINT WM_STATION_CONNECT_FAILED = 0x2403;
constexpr UINT WM_STATION_CONNECT = 0x2404;

class SCStationLinks {
public:
    // A refused peer is archived at most once per this time (ms) per address.
    static constexpr uint64_t kRefusalArchiveMs = 60000;
    // Refusals archived per minute from all addresses together. A host speaking from many
    // addresses would otherwise write a row for each and push the operator's events out of the
    // archive. Past the count the minute's refusals are counted, and one row at its end says how
    // many were not archived.
    static constexpr unsigned kRefusalRowsPerMinute = 20;
    // Accepted connections at one time, in all and from one address. A station keeps one connection
    // to each station whose segments it shows (two for a moment while it reconnects), and an
    // installation has a handful of stations; a peer opening connection after connection would
    // take a socket, a timer and the interface thread's time for each. Past either the connection
    // is refused and archived as a peer not allowed is.
    static constexpr DWORD kMaxAccepted = 64;
    static constexpr DWORD kMaxAcceptedPerAddress = 8;
    // Accepted connections of one address whose opening and closing are archived per minute. A
    // peer reconnecting in a loop would otherwise fill the archive with its rows and push the
    // operator's events out of it: past the count one row says so and the rest of that minute is
    // not archived.
    static constexpr unsigned kArchivedPerMinute = 8;
    // The same from all addresses together, so that several stations reconnecting in a loop cost
    // no more: past it the minute's connections are counted, and one row at its end says how many
    // were not archived.
    static constexpr unsigned kArchivedPerMinuteInAll = 16;
    // Rows of the switching requests of one peer address per minute ("Удалённое управление"). A
    // station switching now and then has every request archived; one that floods the station with
    // requests cannot push the operator's events out of the archive: past the count the minute's
    // requests are counted, and one row at its end says how many were not archived.
    static constexpr unsigned kSwitchRowsPerMinute = 20;
    // An accepted connection whose peer has acknowledged nothing for this long while data waits
    // (three keep-alives) is taken as dead when the same station connects again from its address:
    // the new connection replaces it at once instead of when the system gives it up.
    static constexpr int64_t kDeadPeerMs = 9000;

    SCStationLinks(SCStationHost& host, SCStationLinkSettings settings);
    ~SCStationLinks();
    SCStationLinks(const SCStationLinks&) = delete;
    SCStationLinks& operator=(const SCStationLinks&) = delete;

    // One outgoing connection per remote station host of the segments with device serial number 0,
    // each listing its segments; those hosts and AllowedStations become the allowed peers.
    void Build(LCPTPIPSegments& segments);
    // The window exists: the first connect attempts one second from now, then every 20 s; the
    // listener starts. False (with the socket error) when the port cannot be listened on.
    bool Start(int* error = nullptr);
    // Closes every socket without events (the frame's close preparation).
    void PrepareClose();

    // The frame's WM_TIMER: true when the id was one of the links' timers.
    bool OnTimer(UINT_PTR id);
    // 0x2404: lParam names an outgoing connection to connect to its stored address; on failure
    // 0x2403 is posted to the frame with it.
    void OnConnectRequest(LPARAM lParam);

    // The frame's reactions to connection events.
    void OnClientConnected(SCClient& client);
    void OnClientClosed(SCClient& client);
    void OnServerClientConnected(SCSrvClient& client);
    void OnServerClientClosed(SCSrvClient& client);

    bool IsPeerAllowed(const std::string& address) const { return m_Peers.IsAllowed(address); }
    // A peer not allowed was refused: archived at most once a minute per address.
    void OnPeerRefused(const std::string& address, WORD port);
    // A new connection from the address may be accepted: an allowed peer within the connection
    // limits. A refusal is archived at most once a minute per address.
    bool Admit(const std::string& address, WORD port);

    SCStationHost& GetHost() { return m_Host; }
    const SCStationLinkSettings& GetSettings() const { return m_Settings; }
    SCClients& GetClients() { return m_Clients; }
    SCSrvClients& GetServerClients() { return m_Listen.m_Clients; }
    SCSrvListen& GetListener() { return m_Listen; }
    SCPeerFilter& GetPeers() { return m_Peers; }
    SCRemoteSwitch& GetRemoteSwitch() { return m_Switch; }
    // The archive row of a switching request from the connection, within kSwitchRowsPerMinute of
    // its address; false when it is only counted.
    bool ArchiveSwitchRequest(const SCSrvClient& client, const std::string& message);
    // The connection's peer named itself in its handshake: the other accepted connections of the
    // same station from the same address whose peer is dead (kDeadPeerMs) are closed.
    void OnServerHandshake(SCSrvClient& client);

    // The clock of the refusal archive (ms); tests set their own.
    std::function<uint64_t()> m_Clock;
    // How long an accepted connection's sent data has waited for an acknowledgement (ms, -1: none
    // waits); tests set their own.
    std::function<int64_t(const SCSrvClient&)> m_Unacknowledged;

private:
    // The archive event of a close ("<withReason><reason>)" or the text without one), the one-shot
    // timer of that kind of close, the kind's own step, the dial-up restart and the view refresh.
    void ArchiveClose(const std::string& source, const SCSocket& link, bool archived, const char* withReason,
                      const char* withoutReason, LCWndTimer& timer, UINT_PTR timerId,
                      const std::function<void()>& then);
    // The refusal's row, at most once a minute per address and kRefusalRowsPerMinute in all; false
    // when it is not written.
    bool ArchiveRefusal(const std::string& address, WORD port, const std::string& message);
    // The source of the rows about the listener as a whole: "<address or *>:<port>".
    std::string ListenerSource() const;
    // Whether a new accepted connection of the address is archived (kArchivedPerMinute, and
    // kArchivedPerMinuteInAll); the first one past the address's count writes the row that says so.
    bool ArchiveAccepted(const std::string& address);
    void Prune(uint64_t now);

    SCStationHost& m_Host;
    SCStationLinkSettings m_Settings;
    SCClients m_Clients;
    SCSrvListen m_Listen;
    SCPeerFilter m_Peers;
    LCWndTimer m_PurgeTimer;
    LCWndTimer m_ClosedTimer;
    SCRowBudget m_RefusalRows;
    SCRowBudget m_ConnectionRows;
    SCRowBudget m_SwitchRows;  // per peer address
    SCRemoteSwitch m_Switch{SCLINK_TIMER_SWITCHES};
    std::map<std::string, uint64_t> m_Refused;  // address -> time of its last archive event
    struct ArchivedMinute {
        uint64_t start = 0;  // of the minute
        unsigned count = 0;  // connections archived in it
    };
    std::map<std::string, ArchivedMinute> m_Accepted;  // address -> its current minute
    uint64_t m_nLastPrune = 0;
};
