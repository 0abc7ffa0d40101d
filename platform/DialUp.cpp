#include "platform/DialUp.h"

#include <mutex>

#include "platform/DialUpPppd.h"

namespace {

// Linux without pppd has no dial-up links: every call is refused with a code the result texts show.
class UnsupportedDialUpService : public DialUpService {
public:
    DWORD EnumConnections(std::vector<RASCONN>& connections) override
    {
        connections.clear();
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    DWORD Dial(const RASDIALPARAMS&, std::atomic<HRASCONN>*) override { return ERROR_CALL_NOT_IMPLEMENTED; }
    // This service never hands out a handle, so whatever is passed here cannot be a valid one.
    DWORD HangUp(HRASCONN) override { return ERROR_INVALID_HANDLE; }
    DWORD GetConnectStatus(HRASCONN, RASCONNSTATUS&) override { return ERROR_INVALID_HANDLE; }
    DWORD ServerConnect(const std::string&, HMPRSERVER* server) override
    {
        *server = nullptr;
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    DWORD PortEnum(HMPRSERVER, std::vector<RAS_PORT_0>& ports) override
    {
        ports.clear();
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    DWORD PortDisconnect(HMPRSERVER, HRASPORT) override { return ERROR_CALL_NOT_IMPLEMENTED; }
    DWORD ServerDisconnect(HMPRSERVER) override { return ERROR_INVALID_HANDLE; }
};

std::mutex g_mutex;
DialUpService* g_service = nullptr;  // null: the system's

DialUpService& SystemService()
{
    static UnsupportedDialUpService unsupported;
    // Decided once per process: pppd installed later is not noticed until a restart. The pppd
    // service is never deleted, so references to it stay valid to the end.
    static DialUpService* const system = PppdDialUpService::IsInstalled()
                                             ? static_cast<DialUpService*>(new PppdDialUpService())
                                             : &unsupported;
    return *system;
}

DialUpService& Service()
{
    // The lock covers the choice, not the call made on the result, so long calls do not block each
    // other here. A service being replaced must therefore outlive the calls already running on it.
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_service ? *g_service : SystemService();
}

}  // namespace

// Ownership stays with the caller: the old service is returned, not deleted, and can be put back
// later. Null selects the system's service again.
DialUpService* SetDialUpService(DialUpService* service)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    DialUpService* prev = g_service;
    g_service = service;
    return prev;
}

DWORD RasEnumConnections(std::vector<RASCONN>& connections) { return Service().EnumConnections(connections); }

DWORD RasDial(const RASDIALPARAMS& params, std::atomic<HRASCONN>* handle)
{
    // A name of exactly RAS_MaxEntryName bytes is still accepted.
    if (!handle || params.szEntryName.size() > RAS_MaxEntryName)
        return ERROR_INVALID_PARAMETER;
    return Service().Dial(params, handle);
}

DWORD RasHangUp(HRASCONN handle) { return handle ? Service().HangUp(handle) : ERROR_INVALID_HANDLE; }

DWORD RasGetConnectStatus(HRASCONN handle, RASCONNSTATUS& status)
{
    return handle ? Service().GetConnectStatus(handle, status) : ERROR_INVALID_HANDLE;
}

DWORD MprAdminServerConnect(const std::string& serverName, HMPRSERVER* server)
{
    if (!server)
        return ERROR_INVALID_PARAMETER;
    *server = nullptr;
    return Service().ServerConnect(serverName, server);
}

DWORD MprAdminPortEnum(HMPRSERVER server, std::vector<RAS_PORT_0>& ports)
{
    // Emptied before the handle check, so a refused call leaves no ports from an earlier one.
    ports.clear();
    return server ? Service().PortEnum(server, ports) : ERROR_INVALID_HANDLE;
}

DWORD MprAdminPortDisconnect(HMPRSERVER server, HRASPORT port)
{
    return server ? Service().PortDisconnect(server, port) : ERROR_INVALID_HANDLE;
}

void MprAdminBufferFree(std::vector<RAS_PORT_0>& ports)
{
    // Swapping with an empty temporary releases the memory too, whereas clear() would keep the
    // capacity.
    std::vector<RAS_PORT_0>().swap(ports);
}

DWORD MprAdminServerDisconnect(HMPRSERVER server)
{
    return server ? Service().ServerDisconnect(server) : ERROR_INVALID_HANDLE;
}
