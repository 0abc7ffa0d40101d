/*
 * Answers system-information queries from uname, os-release and the environment, in the form
 * Windows callers expect. The version and release-name queries first copy the replaceable source
 * and ask the system only where its callback is empty, so a source may replace one answer and
 * leave the other. Environment expansion and the folder lookup don't consult that source. The
 * version and folder queries report failure through the last error as well as the result.
 */
#include "platform/SysInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/utsname.h>

#include "platform/Cp1251.h"
#include "platform/LastError.h"

namespace {
std::mutex g_mutex;
OSVersionSource g_source;

OSVersionSource Source()
{
    // Returning a copy lets the callback run with the mutex released, so it may itself call
    // SetOSVersionSource without a deadlock.
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_source;
}

BOOL SystemVersion(OSVERSIONINFOA* info)
{
    const DWORD size = info->dwOSVersionInfoSize;
    const bool extended = size == sizeof(OSVERSIONINFOEXA);
    if (!extended && size != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // This wipes the size field too, so it is written back afterwards. Only the exact basic or
    // extended size gets here, which keeps the wipe within the record the caller declared.
    std::memset(info, 0, size);
    info->dwOSVersionInfoSize = size;
    struct utsname u {};
    if (::uname(&u) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    unsigned major = 0, minor = 0, build = 0;
    // Numbers missing from the release keep their 0, and text after the third is ignored:
    // "6.8.0-45-generic" gives 6, 8 and 0.
    std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = build;
    info->dwPlatformId = VER_PLATFORM_LINUX;
    if (extended)
        reinterpret_cast<OSVERSIONINFOEXA*>(info)->wProductType = VER_NT_WORKSTATION;
    return TRUE;
}

// One KEY=value line of os-release; the value may be quoted.
bool ReleaseValue(const std::string& line, const char* key, std::string& out)
{
    const size_t n = std::strlen(key);
    // The key must start the line and be followed at once by '=', so NAME does not match a
    // PRETTY_NAME= line.
    if (line.compare(0, n, key) != 0 || line.size() <= n || line[n] != '=')
        return false;
    std::string v = line.substr(n + 1);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    out = Utf8ToCp1251(v);
    return true;
}

bool SystemReleaseNames(std::string& name, std::string& version)
{
    FILE* f = std::fopen("/etc/os-release", "r");
    if (!f)
        f = std::fopen("/usr/lib/os-release", "r");
    if (!f)
        return false;
    char buf[512];
    bool haveName = false;
    while (std::fgets(buf, sizeof buf, f)) {
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        haveName |= ReleaseValue(line, "NAME", name);
        ReleaseValue(line, "VERSION_ID", version);
    }
    std::fclose(f);
    return haveName;
}
}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const OSVersionSource src = Source();
    return src.getVersion ? src.getVersion(info) : SystemVersion(info);
}

bool GetOSReleaseNames(std::string& name, std::string& version)
{
    name.clear();
    version.clear();
    const OSVersionSource src = Source();
    return src.releaseNames ? src.releaseNames(name, version) : SystemReleaseNames(name, version);
}

void SetOSVersionSource(OSVersionSource source)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_source = std::move(source);
}

std::string ExpandEnvironmentStrings(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        // After an unknown name its closing '%' is read again: with A unset and B=x, "%A%B%" first
        // emits "%A", resumes at the second '%', finds %B% and ends as "%Ax". An unpaired '%' is
        // copied with the rest of the text.
        const size_t open = text.find('%', pos);
        const size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, open - pos);
        const std::string name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += Utf8ToCp1251(value);
            pos = close + 1;
        } else {
            out += '%';
            out += name;
            pos = close;  // the closing '%' may open the next reference
        }
    }
    return out;
}

BOOL SHGetSpecialFolderPathA(void* /*owner*/, LPSTR path, int csidl, BOOL /*create*/)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string folder;
    if (csidl == CSIDL_APPDATA) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // Only absolute paths are accepted, so a relative or empty XDG_DATA_HOME falls back to
        // HOME, and without a usable HOME the call fails below.
        if (xdg && xdg[0] == '/')
            folder = xdg;
        else if (home && home[0] == '/')
            folder = std::string(home) + "/.local/share";
    } else if (csidl == CSIDL_COMMON_APPDATA) {
        folder = "/var/lib";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Staying strictly below MAX_PATH leaves room for the NUL. The caller's buffer must hold
    // MAX_PATH characters, as its size is not passed in.
    if (folder.empty() || folder.size() >= MAX_PATH) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    for (char& c : folder)
        if (c == '/')
            c = '\\';
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return TRUE;
}
