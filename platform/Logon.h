// Account logon and per-thread impersonation. Linux has no per-thread logon of another account, so
// the system service refuses both with ERROR_CALL_NOT_IMPLEMENTED; tests install a fake service.
#pragma once

#include "platform/WinTypes.h"

constexpr DWORD LOGON32_LOGON_INTERACTIVE = 2;
constexpr DWORD LOGON32_PROVIDER_DEFAULT = 0;

class LogonService {
public:
    virtual ~LogonService() = default;
    // Each returns 0 or a system error code.
    virtual DWORD Logon(LPCSTR user, LPCSTR domain, LPCSTR password, DWORD type, DWORD provider,
                        HANDLE* token) = 0;
    virtual DWORD Impersonate(HANDLE token) = 0;
    virtual DWORD Revert() = 0;
    virtual DWORD CloseToken(HANDLE token) = 0;
};

// Installs a service (null restores the system's); returns the previous one. Not owned.
LogonService* SetLogonService(LogonService* service);

BOOL LogonUserA(LPCSTR user, LPCSTR domain, LPCSTR password, DWORD logonType, DWORD logonProvider, HANDLE* token);
BOOL ImpersonateLoggedOnUser(HANDLE token);
BOOL RevertToSelf();
// Closes a token of LogonUserA (CloseHandle for logon tokens).
BOOL CloseLogonToken(HANDLE token);
