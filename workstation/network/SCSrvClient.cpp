/*
 * Runs an accepted connection from taking its socket to its removal from the list. Accept must
 * come before Attach, which ties the connection to its owner and starts its timer. Every close
 * with a reason ends in CloseWithReason, which only detaches the object; Purge deletes detached
 * ones later, so a connection can close itself from within its own notices.
 */
#include "workstation/network/SCSrvClient.h"

#include <QTcpSocket>

#include <vector>

#include "workstation/network/SCStationLinks.h"

void SCSrvClient::Accept(QTcpSocket* socket)
{
    Adopt(socket, false);
    RememberPeer();
    BoundSocket();
}

bool SCSrvClient::Attach(SCStationLinks* owner)
{
    m_Reason.reset();
    // The peer can be gone by now. m_pOwner is not set yet, so this failure raises no event at the
    // owner.
    if (!m_pSocket || m_pSocket->state() != QAbstractSocket::ConnectedState) {
        CloseSocket();
        m_Reason = "CAsyncSocket::AsyncSelect()";
        return false;
    }
    m_pOwner = owner;
    m_bHandshake = false;
    m_nWaitedPeriods = 0;
    ResetReceive();
    owner->OnServerClientConnected(*this);
    m_Timer.Start();
    OnSendQueueEmpty();
    // Bytes that came with the connection are read in its first turn; later ones raise their own
    // notices.
    if (m_pSocket && m_pSocket->bytesAvailable() > 0)
        WantRead();
    return true;
}

void SCSrvClient::KeepAlive()
{
    if (!m_pOwner)
        return;
    ++m_dwAckSeq;
    Send({"ConnectAcknowlege", std::to_string(m_dwAckSeq)});
}

void SCSrvClient::OnHandshake(const char* name, const char* priority)
{
    m_Peer.Set(name, priority);
    m_bHandshake = true;
    if (m_pOwner)
        m_pOwner->OnServerHandshake(*this);
}

bool SCSrvClient::CheckHandshake()
{
    // The order matters: periods count only while attached and without a handshake. With 5 periods
    // the first four calls return false and the fifth closes.
    if (!m_pOwner || m_bHandshake || ++m_nWaitedPeriods < kHandshakePeriods)
        return false;
    CloseWithReason(("Нет рукопожатия: " + std::to_string(kHandshakePeriods) + " с").c_str());
    return true;
}

bool SCSrvClient::CheckAcknowledged(int64_t unacknowledgedMs)
{
    // The -1 for nothing waiting is below the limit, so an idle connection passes.
    if (!m_pOwner || unacknowledgedMs < static_cast<int64_t>(kUnacknowledgedMs))
        return false;
    CloseWithReason(("Нет подтверждения приёма: " + std::to_string(kUnacknowledgedMs / 1000) + " с").c_str());
    return true;
}

void SCSrvClient::OnClose(int error)
{
    CloseWithReason(("Клиент откл.:" + std::to_string(error)).c_str());
}

void SCSrvClient::CloseWithReason(const char* reason)
{
    // The socket goes in every case: a connection closed for a fault must not go on reading.
    CloseSocket();
    if (!m_pOwner)
        return;
    SetReason(reason);
    SCStationLinks* owner = m_pOwner;
    // The owner is told while the reason and m_pOwner are still set. Clearing m_pOwner afterwards
    // makes a second close silent.
    owner->OnServerClientClosed(*this);
    m_Timer.Stop();
    m_pOwner = nullptr;
    m_Reason.reset();
}

void SCSrvClient::OnBeforeSend()
{
    m_Timer.Start();
}

void SCSrvClient::OnPacketReceived(const LCASTR& strings)
{
    if (m_pOwner)
        m_pOwner->GetHost().OnStationServerPacket(*this, strings);
}

UINT_PTR SCSrvClients::NextTimerId() const
{
    // Ids outside the range are skipped, as they would index past the table. With 2048 and 2050 in
    // use the result is 2049.
    std::vector<bool> used(kLastTimerId - kFirstTimerId + 1);
    for (DWORD i = 0; i < GetCount(); ++i) {
        const UINT_PTR id = GetAt(i)->m_Timer.m_nId;
        if (id >= kFirstTimerId && id <= kLastTimerId)
            used[id - kFirstTimerId] = true;
    }
    for (UINT_PTR id = kFirstTimerId; id <= kLastTimerId; ++id)
        if (!used[id - kFirstTimerId])
            return id;
    return kNoTimerId;
}

void SCSrvClients::Purge()
{
    // Going backwards keeps the indexes still to visit valid after a deletion.
    for (DWORD i = GetCount(); i-- > 0;)
        if (!GetAt(i)->m_pOwner)
            DelElem(i, 1);
}
