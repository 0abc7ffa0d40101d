// An incoming modem link: clears the dial-in ports of the local server, so that the calling station
// can dial in again, logging on as the modem account when the server refuses the program's own.
#pragma once

#include "workstation/modem/WSModemConn.h"
#include "workstation/modem/WSModemLogon.h"

class WSIncoming : public WSModemConn {
public:
    WSIncoming() = default;
    ~WSIncoming() override;

    // Both start the port worker unless one runs.
    void Start() override;
    void Restart() override;

    // The account to log on with; read when a worker starts. Not owned.
    void SetLogon(const WSModemLogon* logon) { m_pLogon = logon; }

private:
    void PortWorker(WSModemLogon& logon);

    const WSModemLogon* m_pLogon = nullptr;
};
