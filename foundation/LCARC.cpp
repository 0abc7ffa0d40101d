/*
 * Enables the shutdown privilege in a process token. EnableProcessTokenPrivilege opens the token,
 * hands it to EnableTokenPrivilege and closes it whether or not that worked. Failed system calls
 * are reported by ShowFailure, which leaves the error code readable for the caller.
 */
#include "foundation/LCARC.h"

#include "foundation/LCErrMsg.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/Power.h"

namespace {
// Shows the failure of a system call under the operation's name and keeps the last error.
void ShowFailure(const char* call, const char* operation)
{
    // The code must be read before the message is shown, as showing it can change the last error.
    const DWORD code = GetLastError();
    LCErrMsg(code).Show(StrFormat("Во время выполнения функции %s произошла ошибка.", call).c_str(), operation);
    SetLastError(code);
}
}  // namespace

bool LCARC::EnableTokenPrivilege(HANDLE token)
{
    TOKEN_PRIVILEGES tp{};
    if (!LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid)) {
        ShowFailure("LookupPrivilegeValue()", "LCARC::EnableTokenPrivilege()");
        return false;
    }
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    const BOOL ok = AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
    // AdjustTokenPrivileges also returns success when the token does not hold the privilege; only
    // the last error, ERROR_NOT_ALL_ASSIGNED, reveals that.
    if (!ok || GetLastError() != ERROR_SUCCESS) {
        ShowFailure("AdjustTokenPrivileges()", "LCARC::EnableTokenPrivilege()");
        return false;
    }
    return true;
}

bool LCARC::EnableProcessTokenPrivilege(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        ShowFailure("OpenProcessToken()", "LCARC::EnableProcessTokenPrivilege()");
        return false;
    }
    if (!EnableTokenPrivilege(token)) {
        // Closing the token may overwrite the last error, so the code of the real failure is put
        // back afterwards.
        const DWORD code = GetLastError();
        CloseProcessToken(token);
        SetLastError(code);
        return false;
    }
    if (!CloseProcessToken(token)) {
        ShowFailure("CloseHandle()", "LCARC::EnableProcessTokenPrivilege()");
        return false;
    }
    return true;
}
