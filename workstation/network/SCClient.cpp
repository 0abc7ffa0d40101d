/*
 * Runs one outgoing station connection: ConnectTo starts an attempt, OnConnect and OnClose record
 * how it went and tell the owner, and Supervise closes a silent connection or starts the next
 * attempt. m_nLastError is also state: WSAEWOULDBLOCK marks an attempt under way, which Supervise
 * leaves alone. m_bDataSeen carries the news of incoming data from OnDataReceived to the next
 * Supervise.
 */
#include "workstation/network/SCClient.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

#include "platform/Cp1251.h"
#include "platform/SocketError.h"
#include "workstation/network/SCStationLinks.h"

SCClient::SCClient(SCStationLinks* owner, const std::string& host) : m_strHost(host)
{
    m_pOwner = owner;
}

bool SCClient::ConnectTo(const std::string& host)
{
    m_nLastError = 0;
    m_Reason.reset();
    auto* socket = new QTcpSocket();
    // Stations talk directly on their own network, never through a proxy the environment names.
    socket->setProxy(QNetworkProxy::NoProxy);
    // The conditional yields a temporary string, whose life the reference extends to the end of
    // the function.
    const std::string& bind = m_pOwner ? m_pOwner->GetSettings().stationAddress : std::string();
    // Port 0 lets the system choose the local port; only the address is fixed.
    if (!bind.empty() && !socket->bind(QHostAddress(QString::fromStdString(bind)), 0)) {
        m_nLastError = MapQtSocketError(static_cast<int>(socket->error()), socket->errorString().toStdString());
        // The error may map to 0, which would read as success.
        if (!m_nLastError)
            m_nLastError = WSAEADDRNOTAVAIL;
        m_Reason = "CAsyncSocket::Create()";
        // Adopt has not been reached, so the socket still has to be deleted here.
        delete socket;
        return false;
    }
    Adopt(socket, true);
    const WORD port = m_pOwner ? m_pOwner->GetSettings().port : 7998;
    socket->connectToHost(QString::fromStdString(Cp1251ToUtf8(host)), port);
    // Qt connects asynchronously: the connect notice tells how it went.
    m_nLastError = WSAEWOULDBLOCK;
    m_Reason = "CAsyncSocket::Connect()";
    return false;
}

bool SCClient::Reconnect()
{
    return ConnectTo(m_strHost);
}

bool SCClient::ConnectStored()
{
    if (m_strStoredAddress.empty()) {
        m_nLastError = WSAEDESTADDRREQ;
        m_Reason = "CAsyncSocket::Connect()";
        return false;
    }
    ConnectTo(m_strStoredAddress);
    return m_nLastError == 0;
}

void SCClient::OnConnect(int error)
{
    m_nLastError = error;
    if (error == 0) {
        m_bConnected = true;
        m_Reason.reset();
        m_strStoredAddress = m_strPeerAddress;
        m_Timer.Start();
        // Drops a packet half received on the previous connection, so the first bytes of this one
        // are read as a header. The send queues are not touched.
        ResetReceive();
        if (m_pOwner)
            m_pOwner->OnClientConnected(*this);
    } else {
        m_bConnected = false;
    }
    m_bDataSeen = false;
}

void SCClient::OnClose(int error)
{
    m_nLastError = error;
    if (m_bConnected) {
        m_bConnected = false;
        m_Reason = "Зак. сервером:" + std::to_string(error);
        // Nothing more is read or sent on a closed connection.
        Reset();
        if (m_pOwner)
            m_pOwner->OnClientClosed(*this);
    }
    m_bDataSeen = false;
}

void SCClient::CloseWithReason(const char* reason)
{
    if (m_bConnected) {
        // Cleared before the owner is told, so a close that follows from its handler does not
        // report the same connection again.
        m_bConnected = false;
        SetReason(reason);
        if (m_pOwner)
            m_pOwner->OnClientClosed(*this);
    }
    CloseSocket();
    m_nLastError = 0;
    m_bDataSeen = false;
}

void SCClient::OnDataReceived()
{
    m_bDataSeen = true;
    m_Timer.Start();
}

void SCClient::OnPacketReceived(const LCASTR& strings)
{
    if (m_pOwner)
        m_pOwner->GetHost().OnStationClientPacket(*this, strings);
}

void SCClient::Supervise()
{
    if (m_bConnected) {
        // Example: the last data arrives at 0 s and restarts the timer; the pass at 20 s clears
        // the flag, and the one at 40 s finds it still clear and goes on to the last read below.
        if (m_bDataSeen) {
            m_bDataSeen = false;
            return;
        }
        std::string reason;
        bool arrived = false;
        BeginReadNotice();
        // One direct read before giving up catches bytes that are waiting but have not been
        // announced yet.
        if (!ReceivePacket(reason, arrived))
            CloseWithReason(reason.c_str());
        else if (arrived)
            m_bDataSeen = false;
        else
            CloseWithReason("Нет передачи данных");
        return;
    }
    if (m_nLastError != WSAEWOULDBLOCK) {
        // m_bConnected is false here, so this only releases the old socket and the owner gets no
        // closed notice.
        CloseWithReason(nullptr);
        Reconnect();
    }
}

int SCClients::FindByHost(const std::string& host) const
{
    for (DWORD i = 0; i < GetCount(); ++i)
        if (GetAt(i)->m_strHost == host)
            return static_cast<int>(i);
    return -1;
}
