// The station's links to the other stations of the installation, owned by the main frame: the
// outgoing connections built from the segment table, the listener with the accepted connections,
// their timers and the archive events of connections opening and closing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/LCWndTimer.h"
#include "workstation/network/SCClient.h"
#include "workstation/WSFrameTimerIds.h"
#include "workstation/network/SCLinkFacts.h"
#include "workstation/network/SCPeerAdmission.h"
#include "workstation/network/SCRemoteSwitch.h"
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

constexpr UINT WM_STATION_CONNECT_FAILED = 0x2403;
constexpr UINT WM_STATION_CONNECT = 0x2404;

class SCStationLinks {
public:
    // An accepted connection whose peer has acknowledged nothing for this long while data waits
    // (three keep-alives) is taken as dead when the same station connects again from its address:
    // the new connection replaces it at once instead of when the system gives it up.
    static constexpr int64_t kDeadPeerMs = 9000;

    // Facts: the clock and what the system tells of a connection (null: the system's).
    SCStationLinks(SCStationHost& host, SCStationLinkSettings settings, const SCLinkFacts* facts = nullptr);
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

    // A new connection from the address may be accepted: an allowed peer within the connection
    // limits (SCPeerAdmission). A refusal is archived at most once a minute per address.
    bool Admit(const std::string& address, WORD port);

    SCStationHost& GetHost() { return m_Host; }
    const SCStationLinkSettings& GetSettings() const { return m_Settings; }
    SCClients& GetClients() { return m_Clients; }
    SCSrvClients& GetServerClients() { return m_Listen.m_Clients; }
    SCSrvListen& GetListener() { return m_Listen; }
    SCPeerFilter& GetPeers() { return m_Admission.GetPeers(); }
    SCPeerAdmission& GetAdmission() { return m_Admission; }
    SCRemoteSwitch& GetRemoteSwitch() { return m_Switch; }
    // The archive row of a switch carried out for the connection: always for a request of an
    // address at the pace, within the budget of its address when beyond it (SCPeerAdmission); false
    // when it is only counted.
    bool ArchiveSwitchRequest(const SCSrvClient& client, const std::string& message, bool beyondPace);
    // The connection's peer named itself in its handshake: the other accepted connections of the
    // same station from the same address whose peer is dead (kDeadPeerMs) are closed.
    void OnServerHandshake(SCSrvClient& client);
    // The source of a row about what the connection's peer did: "<address>:<port> (<station>)".
    static std::string PeerSource(const SCSrvClient& client);

private:
    // The archive event of a close ("<withReason><reason>)" or the text without one), the one-shot
    // timer of that kind of close, the kind's own step, the dial-up restart and the view refresh.
    void ArchiveClose(const std::string& source, const SCSocket& link, bool archived, const char* withReason,
                      const char* withoutReason, LCWndTimer& timer, UINT_PTR timerId,
                      const std::function<void()>& then);
    // The source of the rows about the listener as a whole: "<address or *>:<port>".
    std::string ListenerSource() const;

    SCStationHost& m_Host;
    SCStationLinkSettings m_Settings;
    const SCLinkFacts& m_Facts;
    SCClients m_Clients;
    SCSrvListen m_Listen;
    SCPeerAdmission m_Admission;
    LCWndTimer m_PurgeTimer;
    LCWndTimer m_ClosedTimer;
    SCRemoteSwitch m_Switch{wstimer::kSwitchPacing};
};
