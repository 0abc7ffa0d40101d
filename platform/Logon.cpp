/*
 * Forwards logon, impersonation, revert and token closing to a replaceable service and turns its
 * error codes into BOOL results. Each wrapper fetches the current service, calls it and gives the
 * code to Result, which stores a failure as the thread's last error.
 */
#include "platform/Logon.h"

#include <mutex>

#include "platform/LastError.h"

namespace {

class SystemLogonService : public LogonService {
public:
    DWORD Logon(LPCSTR, LPCSTR, LPCSTR, DWORD, DWORD, HANDLE* token) override
    {
        *token = nullptr;
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    DWORD Impersonate(HANDLE) override { return ERROR_CALL_NOT_IMPLEMENTED; }
    DWORD Revert() override { return ERROR_SUCCESS; }  // never impersonating
    DWORD CloseToken(HANDLE) override { return ERROR_INVALID_HANDLE; }
};

std::mutex g_mutex;
SystemLogonService g_system;
LogonService* g_service = &g_system;

// The lock covers only the pointer read. The service call runs outside it, so a replaced service
// has to stay alive until calls already under way have returned.
LogonService* Service()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_service;
}

// Success leaves the previous last error as it was, so it is meaningful only after FALSE.
BOOL Result(DWORD code)
{
    if (code == ERROR_SUCCESS)
        return TRUE;
    SetLastError(code);
    return FALSE;
}

}  // namespace

LogonService* SetLogonService(LogonService* service)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    LogonService* prev = g_service == &g_system ? nullptr : g_service;
    g_service = service ? service : &g_system;
    return prev;
}

BOOL LogonUserA(LPCSTR user, LPCSTR domain, LPCSTR password, DWORD logonType, DWORD logonProvider, HANDLE* token)
{
    if (!token)
        return Result(ERROR_INVALID_PARAMETER);
    *token = nullptr;
    return Result(Service()->Logon(user, domain, password, logonType, logonProvider, token));
}

BOOL ImpersonateLoggedOnUser(HANDLE token) { return Result(Service()->Impersonate(token)); }

BOOL RevertToSelf() { return Result(Service()->Revert()); }

BOOL CloseLogonToken(HANDLE token) { return Result(Service()->CloseToken(token)); }
