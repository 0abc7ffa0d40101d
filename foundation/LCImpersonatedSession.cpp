/*
 * Holds one logon token for a local account and lets the calling thread act under it. LogonUser
 * obtains the token, Impersonate applies it, UnImpersonate returns the thread to its own identity
 * and Logout closes the token. Failures return false with the reason in the last error, and Report
 * shows them when the flags ask for it.
 */
#include "foundation/LCImpersonatedSession.h"

#include "foundation/LCErrMsg.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/Logon.h"

LCImpersonatedSession::~LCImpersonatedSession()
{
    // Closing the token would not end the impersonation, so the thread is reverted first.
    // RevertToSelf acts on the calling thread, so the object must be destroyed on the thread that
    // impersonated.
    UnImpersonate();
    Logout();
}

void LCImpersonatedSession::Report(const char* operation, const char* call, const char* plainText) const
{
    if (!(m_dwFlags & LCIS_SHOW_ERRORS))
        return;
    // Read before formatting and showing the message, which may change it, and restored afterwards
    // for the caller.
    const DWORD code = GetLastError();
    const std::string prefix =
        plainText ? std::string(plainText) : StrFormat("Во время выполнения функции %s произошла ошибка.", call);
    LCErrMsg(code).Show(prefix.c_str(), operation);
    SetLastError(code);
}

bool LCImpersonatedSession::LogonUser(const char* user, const char* password)
{
    m_strUser.clear();
    const bool noUser = !user || !*user;
    const bool noPassword = !password || !*password;
    // A refused attempt leaves ERROR_SUCCESS, which tells it apart from a failed system logon. A
    // user name or a password alone is still tried.
    if ((m_dwFlags & LCIS_REFUSE_LOGON) || (noUser && noPassword)) {
        SetLastError(ERROR_SUCCESS);
        return false;
    }
    HANDLE token = nullptr;
    if (!LogonUserA(user, ".", password, LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT, &token)) {
        if (GetLastError() != ERROR_SUCCESS)
            Report("LCImpersonatedSession::LogonUser()", "::LogonUser()");
        return false;
    }
    // The old token is closed only once the new logon has succeeded, so a failed attempt does not
    // cost the existing one.
    if (m_hToken) {
        if (!CloseLogonToken(m_hToken)) {
            Report("LCImpersonatedSession::Logout()", "::CloseHandle()");
            // Saved because closing the new token may overwrite the reason for the failure.
            const DWORD code = GetLastError();
            CloseLogonToken(token);
            SetLastError(code);
            return false;  // the old logon stays; its name is not replaced by the new one
        }
        m_hToken = nullptr;
    }
    m_hToken = token;
    m_strUser = user ? user : "";
    return true;
}

bool LCImpersonatedSession::Impersonate()
{
    if (!m_hToken) {
        SetLastError(ERROR_INVALID_HANDLE);
        Report("LCImpersonatedSession::Impersonate()", nullptr,
               "В параметр \"HANDLE hToken\" передано недопустимое значение (NULL).");
        return false;
    }
    if (!ImpersonateLoggedOnUser(m_hToken)) {
        Report("LCImpersonatedSession::Impersonate()", "::ImpersonateLoggedOnUser()");
        return false;
    }
    m_dwFlags |= LCIS_IMPERSONATING;
    return true;
}

bool LCImpersonatedSession::UnImpersonate()
{
    // Having nothing to revert counts as success, so the destructor can call this unconditionally.
    // After a failed revert the flag stays set and a later call tries again.
    if (!(m_dwFlags & LCIS_IMPERSONATING))
        return true;
    if (!RevertToSelf()) {
        Report("LCImpersonatedSession::UnImpersonate()", "::RevertToSelf()");
        return false;
    }
    m_dwFlags &= ~LCIS_IMPERSONATING;
    return true;
}

bool LCImpersonatedSession::Logout()
{
    if (!m_hToken)
        return true;
    if (!CloseLogonToken(m_hToken)) {
        Report("LCImpersonatedSession::Logout()", "::CloseHandle()");
        return false;
    }
    // Cleared only after a successful close, so a failed Logout can be repeated.
    m_hToken = nullptr;
    return true;
}
