// Which peers the accepting station takes, and the archive rows peers cause: the allowed addresses,
// the bounds on accepted connections, and the row budgets of refusals, of accepted connections and
// of remote switching, each per minute and all of them together over hours (SCPeerRows). The clock
// comes from the links' facts; the counts of accepted connections are passed in with each new one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "workstation/network/SCLinkFacts.h"
#include "workstation/network/SCPeerFilter.h"
#include "workstation/network/SCPeerRows.h"
#include "workstation/network/SCRowBudget.h"
#include "workstation/network/SCStationHost.h"

class SCPeerAdmission {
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
    // Rows of the switches carried out for one peer address beyond the pace per minute
    // ("Удалённое управление"; SCRemoteSwitch). A station at the pace has every switch archived
    // (the pacing bounds how many there are an hour); one that floods the station with requests,
    // or keeps switching for hours, cannot push the operator's events out of the archive: past the
    // count the minute's switches are counted, and one row at its end says how many were not
    // archived.
    static constexpr unsigned kSwitchRowsPerMinute = 20;
    // An address is quiet while its current minute, and the one before, have each brought at most
    // this many switching requests and connections: its rows may take the quiet bucket's tokens
    // (SCPeerRows).
    static constexpr unsigned kQuietRequests = kSwitchRowsPerMinute;
    static constexpr unsigned kQuietConnections = 2;

    // Rows go to the host; listenerSource names the listener as a whole ("<address or *>:<port>").
    SCPeerAdmission(SCStationHost& host, const SCLinkFacts& facts, std::function<std::string()> listenerSource);
    ~SCPeerAdmission();
    SCPeerAdmission(const SCPeerAdmission&) = delete;
    SCPeerAdmission& operator=(const SCPeerAdmission&) = delete;

    SCPeerFilter& GetPeers() { return m_Peers; }
    bool IsPeerAllowed(const std::string& address) const { return m_Peers.IsAllowed(address); }
    // A peer not allowed was refused: archived at most once a minute per address.
    void OnPeerRefused(const std::string& address, WORD port);
    // A new connection from the address may be accepted: an allowed peer within the connection
    // limits, given the attached connections in all and from the address. A refusal is archived at
    // most once a minute per address.
    bool Admit(const std::string& address, WORD port, DWORD acceptedInAll, DWORD acceptedFromAddress);
    // Whether a new accepted connection of the address is archived (kArchivedPerMinute, and
    // kArchivedPerMinuteInAll, and a token for its opening and one for its close); the first one
    // past the address's count writes the row that says so.
    bool ArchiveAccepted(const std::string& address);
    // A switching request came from the address (whether or not it is carried out).
    void NoteRequest(const std::string& address);
    // The archive row of a switch carried out for the address under the source: always for a
    // request of an address at the pace; for one beyond it, within kSwitchRowsPerMinute of the
    // address and the rows of all peers. False when it is only counted.
    bool ArchiveSwitchRequest(const std::string& address, const std::string& source, const std::string& message,
                              bool beyondPace);
    // A switching request of the address that was not carried out (a later one took its place, or it
    // was dropped): the minute's count goes to one row at its end.
    void CountNotCarriedOut(const std::string& address);
    // The row that names the state a segment's switching from outside left it in, when the row of
    // that switch was left out: written at once, or, past one such row of the segment a minute or
    // while the rows of all peers have no room, later, unless a later one takes its place or the
    // segment's next row is archived.
    void ArchiveRested(const std::string& segment, const std::string& source, const std::string& message);
    void CancelRested(const std::string& segment);

    // The links' WM_TIMER: true when the id was one of the budgets'.
    bool OnTimer(UINT_PTR id);
    void Stop();
    const SCPeerRows& GetRows() const { return m_Rows; }

private:
    // The rows that count what was left out, one of each a minute (merged over the addresses and,
    // while the rows of all peers have no room, over the minutes until there is).
    enum Summary { kRefusals, kConnections, kSwitchesLeftOut, kNotCarriedOut, kSummaries };
    struct Pending {
        SCRowBudget::LeftOut counts;
        uint64_t startTick = 0;  // of the refill clock, when the first count came
    };
    std::function<void(const SCRowBudget::LeftOut&)> Summarize(Summary which);
    void Flush();
    void FlushOnce();
    bool HasWaiting() const;
    // The refusal's row, at most once a minute per address and kRefusalRowsPerMinute in all; false
    // when it is not written.
    bool ArchiveRefusal(const std::string& address, WORD port, const std::string& message);
    // The address's current minute (kRefusalArchiveMs), counting its requests and connections, and
    // the counts of the minute before when it followed at once: an address flooding on is not quiet
    // at the start of each new minute.
    struct Activity {
        uint64_t start = 0;
        unsigned requests = 0;
        unsigned connections = 0;
        unsigned lastRequests = 0;
        unsigned lastConnections = 0;
    };
    Activity& ActivityOf(const std::string& address);
    SCPeerRows::Kind KindOf(const std::string& address);
    std::function<bool()> Gate(SCPeerRows::Kind kind, unsigned n = 1);
    void Prune(uint64_t now);

    SCStationHost& m_Host;
    const SCLinkFacts& m_Facts;
    std::function<std::string()> m_ListenerSource;
    SCPeerFilter m_Peers;
    SCPeerRows m_Rows;
    SCRowBudget m_RefusalRows;
    SCRowBudget m_ConnectionRows;
    SCRowBudget m_SwitchRows;     // per peer address
    SCRowBudget m_NotCarriedOut;  // per peer address: only counts
    SCRowBudget m_RestedRows;     // per segment
    std::array<Pending, kSummaries> m_Pending;
    std::map<std::string, std::pair<std::string, std::string>> m_Rested;  // segment -> its row waiting
    std::map<std::string, uint64_t> m_Refused;  // address -> time of its last archive event
    struct ArchivedMinute {
        uint64_t start = 0;  // of the minute
        unsigned count = 0;  // connections archived in it
    };
    std::map<std::string, ArchivedMinute> m_Accepted;  // address -> its current minute
    std::map<std::string, Activity> m_Activity;        // address -> its current minute
    uint64_t m_nLastPrune = 0;
    bool m_bFlushing = false;
    bool m_bFlushAgain = false;
};
