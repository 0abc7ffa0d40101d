// The listening station socket (TCP 7998 by default): accepts the connections of the stations that
// show this station's segments, from allowed peers only and within the connection bounds.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/WinTypes.h"
#include "workstation/network/SCSrvClient.h"

class QTcpServer;
class QTcpSocket;
class SCStationLinks;

class SCSrvListen {
public:
    explicit SCSrvListen(SCStationLinks* owner);
    ~SCSrvListen();
    SCSrvListen(const SCSrvListen&) = delete;
    SCSrvListen& operator=(const SCSrvListen&) = delete;

    // Listens on the address (empty: any) and port; false with the socket error in *error.
    bool Listen(const std::string& address, WORD port, int* error);
    // The port listened on (the one chosen when 0 was asked), 0 when not listening.
    WORD GetPort() const;
    // Closes every accepted connection's socket and its own; no events.
    void Close();
    void OnClose(int) {}

    SCSrvClients m_Clients;
    SCStationLinks* m_pOwner;

private:
    void OnAccept();

    std::unique_ptr<QTcpServer> m_pServer;
};
