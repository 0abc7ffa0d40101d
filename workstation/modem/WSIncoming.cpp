/*
 * Disconnects the ports of the local dial-in server on a worker thread and reports the outcome as
 * one text. Start copies the logon first, so the worker does not touch m_pLogon. PortWorker
 * connects under the program's own account and turns to the copied one only when access is denied.
 */
#include "workstation/modem/WSIncoming.h"

#include <vector>

#include "foundation/LCImpersonatedSession.h"
#include "platform/ComputerName.h"
#include "platform/DialUp.h"
#include "platform/Format.h"
#include "platform/LastError.h"

WSIncoming::~WSIncoming()
{
    // The worker runs a method of this class, so it has to end before the base destructor begins.
    CancelWorker(nullptr);
}

void WSIncoming::Start()
{
    m_Timer.Start();
    WSModemLogon logon;
    if (m_pLogon)
        logon = *m_pLogon;
    StartWorker([this, logon]() mutable { PortWorker(logon); });
}

void WSIncoming::Restart()
{
    Start();
}

void WSIncoming::PortWorker(WSModemLogon& logon)
{
    // Declared first, so that the impersonation ends last, after the server is let go.
    LCImpersonatedSession session;
    HMPRSERVER server = nullptr;
    std::vector<RAS_PORT_0> ports;
    DWORD result = 0;
    std::string computer;
    if (!GetComputerNameA(computer)) {
        result = GetLastError();
    } else {
        result = MprAdminServerConnect(computer, &server);
        if (result == ERROR_ACCESS_DENIED) {
            // A failed logon is not reported by itself: the second try fails and says why.
            if (session.LogonUser(logon.m_strName.c_str(), logon.m_strPassword.c_str()))
                session.Impersonate();
            result = MprAdminServerConnect(computer, &server);
        }
    }
    // The logon has no use after the second connect, so it is wiped before the slower port work.
    logon.Clear();
    if (result == 0)
        result = MprAdminPortEnum(server, ports);
    if (result == 0) {
        for (const RAS_PORT_0& port : ports) {
            const DWORD r = MprAdminPortDisconnect(server, port.hPort);
            // The first error is kept for the report, but the loop goes on to the remaining ports.
            if (r != 0 && result == 0)
                result = r;
        }
    }
    Report(result ? StrFormat("Ош. модемного отключения: %u", result) : std::string("Отключено успешно"));
    MprAdminBufferFree(ports);
    if (server)
        MprAdminServerDisconnect(server);
}
