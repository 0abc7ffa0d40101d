// The shutdown privilege and power-off, over a replaceable power service. The system service holds
// the privilege when the process runs as root or when logind answers "yes" to CanPowerOff (asked
// through busctl); power-off runs "systemctl poweroff". Both tools are started directly with fixed
// arguments, never through a shell. Tests install a fake.
#pragma once

#include "platform/WinTypes.h"

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};
struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
};
struct TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};

constexpr DWORD TOKEN_QUERY = 0x0008;
constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
constexpr DWORD SE_PRIVILEGE_ENABLED = 0x0002;
#define SE_SHUTDOWN_NAME "SeShutdownPrivilege"
constexpr DWORD SE_SHUTDOWN_PRIVILEGE = 19;

constexpr DWORD ERROR_NOT_ALL_ASSIGNED = 1300;
constexpr DWORD ERROR_NO_SUCH_PRIVILEGE = 1313;

constexpr UINT EWX_SHUTDOWN = 0x01;
constexpr UINT EWX_REBOOT = 0x02;
constexpr UINT EWX_FORCE = 0x04;
constexpr UINT EWX_POWEROFF = 0x08;
constexpr UINT EWX_FORCEIFHUNG = 0x10;
constexpr DWORD SHTDN_REASON_MAJOR_APPLICATION = 0x00040000;
constexpr DWORD SHTDN_REASON_MINOR_MAINTENANCE = 0x00000001;

class PowerService {
public:
    virtual ~PowerService() = default;
    // Each returns 0 or a system error code.
    virtual DWORD OpenToken() { return ERROR_SUCCESS; }
    virtual DWORD CloseToken() { return ERROR_SUCCESS; }
    // 0 when this process may power the computer off, else ERROR_NOT_ALL_ASSIGNED (or another code).
    virtual DWORD CheckShutdownPrivilege() = 0;
    virtual DWORD PowerOff(bool forceIfHung) = 0;
};

// Installs a service (null restores the system's); returns the previous one. Not owned.
PowerService* SetPowerService(PowerService* service);

// The pseudo handle of the calling process.
HANDLE GetCurrentProcess();
BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token);
BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, LUID* luid);
// Sets the last error to 0, or to ERROR_NOT_ALL_ASSIGNED when a privilege could not be enabled.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD bufferLength,
                           TOKEN_PRIVILEGES* previousState, DWORD* returnLength);
// Closes a token of OpenProcessToken (CloseHandle for tokens).
BOOL CloseProcessToken(HANDLE token);
// Power-off (EWX_POWEROFF or EWX_SHUTDOWN); needs the shutdown privilege enabled in this process.
BOOL ExitWindowsEx(UINT flags, DWORD reason);
