/*
 * Owns the listening server and the list of accepted clients. Each pending connection passes a
 * check that it is still alive, then the owner's Admit, and only then becomes a listed client that
 * is attached to the owner. Listen begins with Close, so calling it again drops the sockets of the
 * earlier connections.
 */
#include "workstation/network/SCSrvListen.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include "platform/SocketError.h"
#include "workstation/network/SCAddressText.h"
#include "workstation/network/SCStationLinks.h"

SCSrvListen::SCSrvListen(SCStationLinks* owner) : m_pOwner(owner) {}

SCSrvListen::~SCSrvListen()
{
    Close();
}

bool SCSrvListen::Listen(const std::string& address, WORD port, int* error)
{
    Close();
    m_pServer = std::make_unique<QTcpServer>();
    // Otherwise a proxy set for the whole application would apply to this server too.
    m_pServer->setProxy(QNetworkProxy::NoProxy);
    const QHostAddress host = address.empty() ? QHostAddress(QHostAddress::Any) : QHostAddress(QString::fromStdString(address));
    // Text that is no valid address gives a null host, reported as WSAEADDRNOTAVAIL without trying
    // to listen.
    if (host.isNull() || !m_pServer->listen(host, port)) {
        if (error)
            *error = host.isNull() ? WSAEADDRNOTAVAIL
                                   : MapQtSocketError(static_cast<int>(m_pServer->serverError()),
                                                      m_pServer->errorString().toStdString());
        m_pServer.reset();
        return false;
    }
    QObject::connect(m_pServer.get(), &QTcpServer::newConnection, m_pServer.get(), [this] { OnAccept(); });
    return true;
}

WORD SCSrvListen::GetPort() const
{
    return m_pServer && m_pServer->isListening() ? m_pServer->serverPort() : 0;
}

void SCSrvListen::OnAccept()
{
    // One signal can stand for several pending connections. The server is tested again each round
    // because the calls below reach the owner, which could close it.
    while (m_pServer && m_pServer->hasPendingConnections()) {
        QTcpSocket* socket = m_pServer->nextPendingConnection();
        if (!socket)
            break;
        // A connection the peer reset before it was accepted has no address: nothing to archive.
        if (socket->peerAddress().isNull() || socket->state() != QAbstractSocket::ConnectedState) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const std::string address = SCAddressText(socket->peerAddress());
        // Asked before a client exists, so a refused peer never enters the list.
        if (!m_pOwner->Admit(address, socket->peerPort())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* client = new SCSrvClient();
        m_Clients.AddElem(client);
        // Moves the socket from the server, its Qt parent until now, to the client, so it does not
        // go when the server is destroyed.
        client->Accept(socket);
        if (!client->Attach(m_pOwner)) {
            const DWORD i = m_Clients.FindElem(client);
            if (i != 0xFFFFFFFF)
                m_Clients.DelElem(i, 1);
        }
    }
}

void SCSrvListen::Close()
{
    // CloseSocket bypasses CloseWithReason, so the clients stay listed and keep their owner.
    for (DWORD i = 0; i < m_Clients.GetCount(); ++i)
        m_Clients.GetAt(i)->CloseSocket();
    if (m_pServer) {
        m_pServer->close();
        m_pServer.reset();
    }
}
