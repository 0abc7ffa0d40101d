// The running system's version record (GetVersionEx stand-in) and environment expansion.
#pragma once

#include <functional>
#include <string>

#include "platform/WinTypes.h"

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr DWORD VER_PLATFORM_LINUX = 0x100;  // ours: the record describes a Linux system

constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
constexpr BYTE VER_NT_SERVER = 3;
constexpr WORD VER_SUITE_PERSONAL = 0x0200;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};

struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

// Fills the record whose size field says which form it is (basic or extended). On Linux: platform
// VER_PLATFORM_LINUX, the kernel release's first two numbers as the version, workstation product.
BOOL GetVersionExA(OSVERSIONINFOA* info);

// The distribution's name and version (os-release NAME and VERSION_ID, in CP1251); false when
// the system does not say.
bool GetOSReleaseNames(std::string& name, std::string& version);

// Test hook: a source that replaces the system's answers (empty restores the system).
struct OSVersionSource {
    std::function<BOOL(OSVERSIONINFOA* info)> getVersion;
    std::function<bool(std::string& name, std::string& version)> releaseNames;
};
void SetOSVersionSource(OSVersionSource source);

// %NAME% references replaced by the environment's values; unknown names stay as written.
std::string ExpandEnvironmentStrings(const std::string& text);

constexpr int CSIDL_APPDATA = 0x001A;         // the user's application data
constexpr int CSIDL_COMMON_APPDATA = 0x0023;  // application data of all users

// The special folder in the backslash form of the system's paths (bytes as the file system has
// them), without a trailing separator:
// CSIDL_APPDATA is $XDG_DATA_HOME (or $HOME/.local/share), CSIDL_COMMON_APPDATA is /var/lib. False
// for any other folder, or when the environment does not say. The folder is never created.
BOOL SHGetSpecialFolderPathA(void* owner, LPSTR path, int csidl, BOOL create);
