// A station connection: the packet transport over a Qt TCP socket, in the role of an asynchronous
// socket whose notices (receive, send, connect, close) arrive on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "foundation/LCASTR.h"
#include "foundation/LCWndTimer.h"
#include "workstation/network/SCCmdTrans.h"
#include "workstation/network/SCNetIdentity.h"

class QObject;
class QTcpSocket;
class SCStationLinks;

class SCSocket : public SCCmdTrans {
public:
    // Bytes the socket may hold unsent before a send reports WSAEWOULDBLOCK.
    static constexpr DWORD kMaxUnsent = 64 * 1024;
    // Bytes read per turn of the event loop from all connections together, the packets handled in
    // the turn counted with them, so that peers cannot hold the user-interface thread however many
    // flood it: the connections with bytes to read take turns, each a fair share of this (at least
    // kMinReadShare), those with a short message and no packet under way first, the others in the
    // order they were left. A larger packet is read over several turns and handled once it is
    // whole. What is left is read on a later turn, queued behind the other events (the clock, the
    // keep-alives, the other stations).
    static constexpr DWORD kMaxReadPerTurn = 64 * 1024;
    static constexpr DWORD kMinReadShare = 1024;
    // Bytes a connection may hold received and unread. Past it the socket takes no more from the
    // system, which holds back the peer; a peer that keeps the buffer full sends faster than the
    // station handles, and the connection is closed with its own reason. A station's largest burst
    // is what its own send queue holds (kMaxQueued); this leaves room for a moment's delay.
    static constexpr DWORD kMaxUnread = 2 * kMaxQueued;
    // The system's receive buffer of a connection, so that a flood also costs the system little.
    static constexpr int kSystemReceiveBuffer = 256 * 1024;
    // How long sent data may go unacknowledged. A peer whose host vanished (no close, no reset) is
    // otherwise kept for many minutes. An accepted connection sends at least every 3 s and checks
    // every second: past kUnacknowledgedMs it closes with its own reason, within about 34 s of the
    // peer's end. The system gives any connection up past kSystemUnacknowledgedMs.
    static constexpr unsigned kUnacknowledgedMs = 30000;
    static constexpr unsigned kSystemUnacknowledgedMs = 40000;

    SCSocket();
    ~SCSocket() override;

    // Ends the connection with a reason (null or empty: none).
    virtual void CloseWithReason(const char* reason);

    virtual void OnReceive(int error);
    // One turn's read of up to share bytes.
    void ReadTurn(DWORD share);
    virtual void OnSend(int error);
    virtual void OnConnect(int error) { (void)error; }
    virtual void OnClose(int error) { (void)error; }

    void SendQueued() override;
    // A peer that takes nothing while messages pile up: the connection closes with the reason.
    void OnQueueOverflow(const std::string& reason) override { CloseWithReason(reason.c_str()); }
    int RawSend(const BYTE* data, DWORD length, int* error) override;
    int RawReceive(BYTE* buffer, DWORD length, int* error) override;

    // Appends the name to the segment list unless it is there (byte-wise).
    void AddSegment(const std::string& name);
    // Removes every entry equal to the name (byte-wise); true when every removal succeeded.
    bool RemoveSegment(const char* name);
    // Whether the segment list holds the name: byte-wise, or letters compared without regard to
    // case. Neither searches the list.
    bool HasSegment(const std::string& name) const { return m_SegmentNames.count(name) != 0; }
    bool HasSegmentNoCase(const std::string& name) const;
    // Closes the socket without a notice; queued and partly received data are dropped.
    void CloseSocket();
    bool HasSocket() const { return m_pSocket != nullptr; }
    // The system's descriptor of the connected socket, -1 without one.
    intptr_t GetDescriptor() const;
    // Milliseconds since the peer last acknowledged anything while sent data waits for it; -1 when
    // nothing waits.
    int64_t UnacknowledgedMs() const;

    const std::string& GetPeerAddress() const { return m_strPeerAddress; }
    WORD GetPeerPort() const { return m_nPeerPort; }
    // The close reason, empty for none.
    std::string GetReason() const { return m_Reason.value_or(""); }

    SCStationLinks* m_pOwner = nullptr;  // null: detached
    LCASTR m_Segments{16};  // in the order they came; changed only through AddSegment and RemoveSegment
    std::optional<std::string> m_Reason;
    LCWndTimer m_Timer;
    SCNetIdentity m_Peer;

protected:
    // Takes the socket and routes its signals to the notices.
    void Adopt(QTcpSocket* socket, bool connecting);
    void SetReason(const char* reason);
    void RememberPeer();
    // A new read of up to share bytes (a connection's turn).
    void BeginReadNotice(DWORD share = kMinReadShare)
    {
        m_dwReadThisNotice = 0;
        m_dwReadShare = share;
    }
    // The connection has bytes to read: it takes its turn on a later pass of the event loop.
    void WantRead();
    // The bounds on a connected socket: its receive buffer and the time sent data may go
    // unacknowledged.
    void BoundSocket();

    QTcpSocket* m_pSocket = nullptr;
    std::unique_ptr<QObject> m_pContext;  // parent of the sockets, receiver of their signals
    std::string m_strPeerAddress;
    WORD m_nPeerPort = 0;

private:
    std::unordered_set<std::string> m_SegmentNames;                // of m_Segments
    std::unordered_map<std::string, unsigned> m_FoldedSegments;    // m_Segments' names case-folded: how many
    bool m_bConnecting = false;
    int m_nCloseError = 0;
    DWORD m_dwReadThisNotice = 0;
    DWORD m_dwReadShare = kMinReadShare;
    bool m_bReadQueued = false;  // waits for its turn
    std::optional<int> m_oClosePending;  // the peer's close, told once what it sent is read

    friend struct SCReadTurns;
};
