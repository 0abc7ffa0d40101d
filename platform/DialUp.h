// Dial-up links (in place of the remote access and router administration calls): the current
// connections, dialling a phonebook entry, hanging up, a connection's status, and the dial-in ports
// of the local server. The calls go to one installed service: by default the system's (pppd peers
// where pppd is installed, else a service that refuses every call with ERROR_CALL_NOT_IMPLEMENTED);
// tests install the simulated one. Every call returns 0 or a system error code and is safe from any
// thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

typedef struct HRASCONN__* HRASCONN;
typedef struct HRASPORT__* HRASPORT;
typedef struct HMPRSERVER__* HMPRSERVER;

constexpr DWORD RAS_MaxEntryName = 256;

// Dial-up error codes (the 600 range of the remote access service).
constexpr DWORD ERROR_CANNOT_FIND_PHONEBOOK_ENTRY = 623;
constexpr DWORD ERROR_PORT_DISCONNECTED = 628;
constexpr DWORD ERROR_USER_DISCONNECTION = 631;
constexpr DWORD ERROR_PORT_NOT_AVAILABLE = 633;
constexpr DWORD ERROR_FROM_DEVICE = 651;
constexpr DWORD ERROR_NO_ANSWER = 678;
constexpr DWORD ERROR_AUTHENTICATION_FAILURE = 691;
constexpr DWORD ERROR_HARDWARE_FAILURE = 692;
constexpr DWORD ERROR_PPP_TIMEOUT = 718;

// One current connection.
struct RASCONN {
    HRASCONN hrasconn = nullptr;
    std::string szEntryName;
};

// What to dial: the entry alone, so that the entry's own settings (number, account) apply.
struct RASDIALPARAMS {
    std::string szEntryName;  // at most RAS_MaxEntryName bytes
};

enum RASCONNSTATE : DWORD { RASCS_OpenPort = 0, RASCS_Connected = 0x2000, RASCS_Disconnected = 0x2001 };

struct RASCONNSTATUS {
    RASCONNSTATE rasconnstate = RASCS_Disconnected;
    DWORD dwError = 0;
};

// One dial-in port of the local server.
struct RAS_PORT_0 {
    HRASPORT hPort = nullptr;
    std::string wszPortName;
};

class DialUpService {
public:
    virtual ~DialUpService() = default;
    virtual DWORD EnumConnections(std::vector<RASCONN>& connections) = 0;
    // Dials and waits for the outcome. The new handle is stored in *handle as soon as it exists,
    // before the wait, so that another thread may hang it up; that ends the dial with
    // ERROR_USER_DISCONNECTION. On failure the handle may stay set and is to be hung up.
    virtual DWORD Dial(const RASDIALPARAMS& params, std::atomic<HRASCONN>* handle) = 0;
    virtual DWORD HangUp(HRASCONN handle) = 0;
    // ERROR_INVALID_HANDLE once the connection has gone.
    virtual DWORD GetConnectStatus(HRASCONN handle, RASCONNSTATUS& status) = 0;
    virtual DWORD ServerConnect(const std::string& serverName, HMPRSERVER* server) = 0;
    virtual DWORD PortEnum(HMPRSERVER server, std::vector<RAS_PORT_0>& ports) = 0;
    virtual DWORD PortDisconnect(HMPRSERVER server, HRASPORT port) = 0;
    virtual DWORD ServerDisconnect(HMPRSERVER server) = 0;
};

// Installs a service (null restores the system's); returns the previous one (null for the
// system's). Not owned; it must outlive every call made through it.
DialUpService* SetDialUpService(DialUpService* service);

DWORD RasEnumConnections(std::vector<RASCONN>& connections);
DWORD RasDial(const RASDIALPARAMS& params, std::atomic<HRASCONN>* handle);
DWORD RasHangUp(HRASCONN handle);
DWORD RasGetConnectStatus(HRASCONN handle, RASCONNSTATUS& status);
DWORD MprAdminServerConnect(const std::string& serverName, HMPRSERVER* server);
DWORD MprAdminPortEnum(HMPRSERVER server, std::vector<RAS_PORT_0>& ports);
DWORD MprAdminPortDisconnect(HMPRSERVER server, HRASPORT port);
// Frees a port list of MprAdminPortEnum.
void MprAdminBufferFree(std::vector<RAS_PORT_0>& ports);
DWORD MprAdminServerDisconnect(HMPRSERVER server);
