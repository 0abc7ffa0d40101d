/*
 * Follows the Windows sequence for turning the computer off: open a token for the process, look up
 * the shutdown privilege, enable it through the token, then ask for power-off. Tokens are plain
 * numbers kept in sets, while the enabled privilege is a single process-wide flag that the last
 * call tests. The installed service decides whether the privilege is held and how power-off is
 * done; the default one runs system tools as child processes. One mutex guards the sets, the flag
 * and the service pointer.
 */
#include "platform/Power.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/LastError.h"

extern char** environ;

namespace {

const char* ToolPath(const char* const* paths)
{
    for (const char* const* p = paths; *p; ++p)
        if (::access(*p, X_OK) == 0)
            return *p;
    return nullptr;
}

const char* SystemctlPath()
{
    static const char* const paths[] = {"/usr/bin/systemctl", "/bin/systemctl", nullptr};
    return ToolPath(paths);
}

// Runs a tool with a fixed argument list (no shell); returns its exit status, -1 when it did not run.
// Its standard output (at most `max` bytes) goes to `out` when given.
int RunTool(const char* path, char* const argv[], std::string* out, size_t max = 256)
{
    int fds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the tool; the copy that the file action puts on
    // descriptor 1 stays open in it.
    if (out && ::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (out)
        ::posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int err = ::posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end, or the read loop below would never see the
    // end of the output.
    if (out)
        ::close(fds[1]);
    if (err != 0) {
        if (out)
            ::close(fds[0]);
        // posix_spawn returns its error instead of setting errno, so it is stored here, after the
        // closes that could change errno.
        errno = err;
        return -1;
    }
    if (out) {
        char buf[256];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) != 0) {
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // Output past max is read and dropped, so the tool cannot block on a full pipe. With
            // max 256 and 200 bytes held, a read of 100 appends 56.
            if (out->size() < max)
                out->append(buf, std::min(static_cast<size_t>(n), max - out->size()));
        }
        ::close(fds[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A tool ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// logind's answer to whether this session may power off ("yes", "challenge", "no", "na"), or empty
// when logind cannot be asked.
std::string LogindCanPowerOff()
{
    static const char* const paths[] = {"/usr/bin/busctl", "/bin/busctl", nullptr};
    const char* path = ToolPath(paths);
    if (!path)
        return {};
    char a0[] = "busctl", a1[] = "call", a2[] = "org.freedesktop.login1", a3[] = "/org/freedesktop/login1",
         a4[] = "org.freedesktop.login1.Manager", a5[] = "CanPowerOff";
    char* argv[] = {a0, a1, a2, a3, a4, a5, nullptr};
    std::string out;
    if (RunTool(path, argv, &out) != 0)
        return {};
    // busctl prints the type and the value, such as s "yes": the quotes are at 2 and 6, so three
    // characters from 3 are taken. A missing quote gives an empty string.
    const size_t open = out.find('"');
    const size_t close = open == std::string::npos ? open : out.find('"', open + 1);
    return close == std::string::npos ? std::string() : out.substr(open + 1, close - open - 1);
}

class SystemPowerService : public PowerService {
public:
    DWORD CheckShutdownPrivilege() override
    {
        if (::geteuid() == 0)
            return ERROR_SUCCESS;
        // Every answer but "yes" counts as not held, including "challenge", which asks for
        // authentication, and the empty answer of a failed query.
        return LogindCanPowerOff() == "yes" ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED;
    }

    DWORD PowerOff(bool /*forceIfHung*/) override
    {
        const char* path = SystemctlPath();
        if (!path)
            return ERROR_NOT_SUPPORTED;
        char arg0[] = "systemctl";
        char arg1[] = "poweroff";
        char* argv[] = {arg0, arg1, nullptr};
        const int status = RunTool(path, argv, nullptr);
        if (status < 0)
            return MapErrno(errno ? errno : ECHILD, path);
        return status == 0 ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
    }
};

std::mutex g_mutex;
SystemPowerService g_system;
PowerService* g_service = &g_system;
std::set<uintptr_t> g_tokens;
std::set<uintptr_t> g_adjustable;
// Only counts up, so a closed token's number is not mistaken for a newer token.
uintptr_t g_nextToken = 0x7000;
// Belongs to the process, not to a token: closing the token that set it leaves it as it is.
bool g_shutdownEnabled = false;

BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

}  // namespace

PowerService* SetPowerService(PowerService* service)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The system service is reported as null, so passing the result back to this function restores
    // what was installed before.
    PowerService* prev = g_service == &g_system ? nullptr : g_service;
    g_service = service ? service : &g_system;
    // The replaced service granted the privilege, so it has to be enabled again under the new one.
    g_shutdownEnabled = false;
    return prev;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!token)
        return Fail(ERROR_INVALID_PARAMETER);
    *token = nullptr;
    if (process != GetCurrentProcess())
        return Fail(ERROR_INVALID_HANDLE);
    if (const DWORD code = g_service->OpenToken())
        return Fail(code);
    const uintptr_t h = g_nextToken++;
    g_tokens.insert(h);
    if (access & TOKEN_ADJUST_PRIVILEGES)
        g_adjustable.insert(h);
    *token = reinterpret_cast<HANDLE>(h);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, LUID* luid)
{
    if (!luid || !name)
        return Fail(ERROR_INVALID_PARAMETER);
    if (systemName && *systemName)
        return Fail(ERROR_NOT_SUPPORTED);  // only the local system
    if (std::strcmp(name, SE_SHUTDOWN_NAME) != 0)
        return Fail(ERROR_NO_SUCH_PRIVILEGE);
    luid->LowPart = SE_SHUTDOWN_PRIVILEGE;
    luid->HighPart = 0;
    return TRUE;
}

// TRUE does not mean that the privilege was enabled: when it is not held, the call returns TRUE
// with ERROR_NOT_ALL_ASSIGNED as the last error, so callers must test that too.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD /*bufferLength*/,
                           TOKEN_PRIVILEGES* /*previousState*/, DWORD* returnLength)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const uintptr_t h = reinterpret_cast<uintptr_t>(token);
    if (!g_tokens.count(h))
        return Fail(ERROR_INVALID_HANDLE);
    if (!g_adjustable.count(h))
        return Fail(ERROR_ACCESS_DENIED);
    if (returnLength)
        *returnLength = 0;
    if (disableAll) {
        g_shutdownEnabled = false;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if (!newState)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD result = ERROR_SUCCESS;
    // Privileges is declared with one element, so no more than the first is read; a count of zero
    // changes nothing and succeeds.
    for (DWORD i = 0; i < newState->PrivilegeCount && i < 1; ++i) {
        const LUID_AND_ATTRIBUTES& p = newState->Privileges[i];
        if (p.Luid.LowPart != SE_SHUTDOWN_PRIVILEGE || p.Luid.HighPart != 0) {
            result = ERROR_NOT_ALL_ASSIGNED;
            continue;
        }
        const bool enable = (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        if (enable) {
            // Runs with g_mutex held, so a service must not call back into the functions here that
            // lock it. Disabling needs no check.
            const DWORD held = g_service->CheckShutdownPrivilege();
            if (held != ERROR_SUCCESS) {
                result = held;
                continue;
            }
        }
        g_shutdownEnabled = enable;
    }
    SetLastError(result);
    return result == ERROR_SUCCESS || result == ERROR_NOT_ALL_ASSIGNED;
}

BOOL CloseProcessToken(HANDLE token)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const uintptr_t h = reinterpret_cast<uintptr_t>(token);
    if (!g_tokens.count(h))
        return Fail(ERROR_INVALID_HANDLE);
    // If the service refuses, the token stays open and can be closed again later.
    if (const DWORD code = g_service->CloseToken())
        return Fail(code);
    g_tokens.erase(h);
    g_adjustable.erase(h);
    return TRUE;
}

BOOL ExitWindowsEx(UINT flags, DWORD /*reason*/)
{
    PowerService* service;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // EWX_REBOOT is refused even in combination: flags 0x08 pass, 0x0A do not.
        if (!(flags & (EWX_POWEROFF | EWX_SHUTDOWN)) || (flags & EWX_REBOOT))
            return Fail(ERROR_NOT_SUPPORTED);
        if (!g_shutdownEnabled)
            return Fail(ERROR_PRIVILEGE_NOT_HELD);
        // Copied under the lock and used after it, so a slow power-off does not hold up the other
        // calls; the service must stay alive until PowerOff returns.
        service = g_service;
    }
    if (const DWORD code = service->PowerOff((flags & (EWX_FORCE | EWX_FORCEIFHUNG)) != 0))
        return Fail(code);
    return TRUE;
}
