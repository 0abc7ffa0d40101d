// An accepted station connection: it serves this station's segments to the peer, and sends a
// keep-alive ("ConnectAcknowlege") when it has sent nothing for 3 s. A peer that has not sent its
// "HSQuestion" 5 s after it was accepted is closed: a station sends it at once. One whose peer
// acknowledges nothing for 30 s is closed too: its host is gone.
#pragma once

#include <cstdint>

#include "workstation/WSFrameTimerIds.h"
#include "workstation/network/SCOwningList.h"
#include "workstation/network/SCSocket.h"

class SCSrvClient : public SCSocket {
public:
    static constexpr UINT kKeepAlivePeriods = 3;  // of 1000 ms
    static constexpr UINT kHandshakePeriods = 5;  // of 1000 ms

    SCSrvClient() = default;

    // Takes an accepted socket (the listener's).
    void Accept(QTcpSocket* socket);
    // Starts serving for the owner; false (socket closed) when the peer is already gone.
    bool Attach(SCStationLinks* owner);
    // The keep-alive timer's periods are complete.
    void KeepAlive();
    // The peer's "HSQuestion": its identity; the handshake is complete, and a dead connection of the
    // same station from the same address goes.
    void OnHandshake(const char* name, const char* priority);
    // One period of the timer has passed: an attached connection without a handshake by the
    // deadline is closed. True when it was.
    bool CheckHandshake();
    // The same period: an attached connection whose sent data has waited kUnacknowledgedMs for an
    // acknowledgement (unacknowledgedMs, -1: none waits) is closed. True when it was.
    bool CheckAcknowledged(int64_t unacknowledgedMs);

    void OnClose(int error) override;
    void CloseWithReason(const char* reason) override;
    void OnBeforeSend() override;
    void OnPacketReceived(const LCASTR& strings) override;

    DWORD m_dwAckSeq = 0;
    bool m_bArchived = true;  // its opening was archived, and so is its close
    bool m_bHandshake = false;
    UINT m_nWaitedPeriods = 0;  // since it was attached, while no handshake came
};

// The accepted connections.
class SCSrvClients : public SCOwningList<SCSrvClient> {
public:
    static constexpr UINT_PTR kFirstTimerId = wstimer::kFirstAccepted;
    static constexpr UINT_PTR kLastTimerId = wstimer::kLastAccepted;
    static constexpr UINT_PTR kNoTimerId = wstimer::kNoTimer;

    // The lowest id from 2048 that no listed connection uses; 65535 when none up to 32767 is free.
    UINT_PTR NextTimerId() const;
    // Removes and deletes every detached connection, from the last to the first.
    void Purge();
};
