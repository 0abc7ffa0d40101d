/*
 * Reports the account name from an override if one is set, else from the password database. The
 * override is copied under its mutex, and the lookup and the copy to the caller run without it.
 */
#include "platform/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "platform/LastError.h"

namespace {
std::mutex g_mutex;
std::optional<std::string> g_override;

bool SystemUserName(std::string& name)
{
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    // A return of 0 with found still null means that the user has no entry, so both are tested.
    // The strings of pw lie in buf, so the name must be converted before this function returns.
    if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) != 0 || !found || !found->pw_name)
        return false;
    // Account names are UTF-8 on Linux; the system compares them in CP1251.
    name = Utf8ToCp1251(found->pw_name);
    return true;
}
}  // namespace

void SetUserNameOverride(const char* cp1251Name)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (cp1251Name)
        g_override = cp1251Name;
    else
        g_override.reset();
}

BOOL GetUserNameA(LPSTR buffer, DWORD* size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_override)
            name = *g_override;
    }
    if (name.empty() && !SystemUserName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Counts the NUL: a five-letter name needs 6.
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), needed);
    *size = needed;
    return TRUE;
}
