// A logged-on account whose token the calling thread can impersonate. The password is never stored.
#pragma once

#include <string>

#include "platform/WinTypes.h"

constexpr DWORD LCIS_SHOW_ERRORS = 0x1;    // report failures in a message box
constexpr DWORD LCIS_IMPERSONATING = 0x4;  // the thread is impersonating
constexpr DWORD LCIS_REFUSE_LOGON = 0x8;   // logons are refused

class LCImpersonatedSession {
public:
    LCImpersonatedSession() = default;
    // UnImpersonate, then Logout.
    ~LCImpersonatedSession();
    LCImpersonatedSession(const LCImpersonatedSession&) = delete;
    LCImpersonatedSession& operator=(const LCImpersonatedSession&) = delete;

    // Logs the local account on and holds its token in place of the previous one.
    bool LogonUser(const char* user, const char* password);
    bool Impersonate();
    bool UnImpersonate();
    bool Logout();

    DWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(DWORD flags) { m_dwFlags = flags; }
    // The account of the current logon; empty when the last logon failed.
    const std::string& GetUserName() const { return m_strUser; }
    bool HasToken() const { return m_hToken != nullptr; }

private:
    // Shows the last error (when bit 0 is set) and keeps it.
    void Report(const char* operation, const char* call, const char* plainText = nullptr) const;

    HANDLE m_hToken = nullptr;
    DWORD m_dwFlags = 0;
    std::string m_strUser;
};
