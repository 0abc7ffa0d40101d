/*
 * Finds where the program runs from: a stored override wins, otherwise the link /proc/self/exe is
 * read. The folder is derived from that path on each call, so an override affects both results at
 * once. The mutex guards only the override; the system lookup runs without it.
 */
#include "platform/AppPath.h"

#include <climits>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {
std::mutex g_overrideMutex;
std::optional<std::string> g_override;

bool ReadProcExe(std::string& path)
{
    std::vector<char> buf(PATH_MAX);
    for (int tries = 0; tries < 4; ++tries) {
        // readlink adds no terminating zero and cuts silently, so a count equal to the buffer size
        // may mean a shortened path; only a smaller count is accepted.
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buf.size()) {
            path.assign(buf.data(), static_cast<size_t>(n));
            return true;
        }
        buf.resize(buf.size() * 2);  // possibly truncated: try a larger buffer
    }
    return false;
}
}  // namespace

bool AppGetModulePath(std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(g_overrideMutex);
        // A stored empty text also ends here with false, without falling back to the system's
        // path.
        if (g_override) {
            path = *g_override;
            return !path.empty();
        }
    }
    path.clear();
    return ReadProcExe(path);
}

bool AppGetModuleFolder(std::string& folder)
{
    std::string path;
    if (!AppGetModulePath(path)) {
        folder.clear();
        return false;
    }
    for (char& c : path)
        if (c == '/')
            c = '\\';
    const size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos)
        folder.clear();
    else
        folder.assign(path, 0, slash + 1);
    return true;
}

void AppSetModulePathOverride(const char* path)
{
    std::lock_guard<std::mutex> lock(g_overrideMutex);
    if (path)
        g_override = std::string(path);
    else
        g_override.reset();
}
