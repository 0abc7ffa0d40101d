/*
 * Treats a path as a row of levels, each closed by a backslash, and builds the other operations on
 * that split. GetPathKind decides how many leading levels form the root, Normalize folds the
 * levels behind it, and IsFolder and CreateFolderChain normalise a copy before they ask the
 * system. Those two report failures through the thread's last error, which CreateFolderChain also
 * reads back to tell a missing folder from other trouble. The level functions look for backslashes
 * alone, so a path with forward slashes has to pass ToBackslashes or AppendPath first.
 */
#include "foundation/LCFileName.h"

#include <cerrno>
#include <sys/stat.h>
#include <vector>

#include "foundation/LCStringTable.h"
#include "platform/AppPath.h"
#include "platform/PlatformFile.h"
#include "platform/LastError.h"

namespace {
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Registry root key names, upper case.
const char* const kRegistryRoots[] = {"HKEY_CLASSES_ROOT", "HKCR", "HKEY_LOCAL_MACHINE", "HKLM",
                                      "HKEY_USERS",        "HKU",  "HKEY_CURRENT_USER",  "HKCU",
                                      "HKEY_CURRENT_CONFIG", "HKCC"};

bool IsRegistryRoot(std::string_view level)
{
    std::string upper(level);
    for (char& c : upper)
        c = AsciiUpper(c);
    for (const char* root : kRegistryRoots)
        if (upper == root)
            return true;
    return false;
}
}  // namespace

LCFileName::LCFileName(const std::string& folder, std::string_view name) : m_strPath(folder)
{
    AppendPath(m_strPath, name);
}

LCFileName::~LCFileName() = default;

void LCFileName::SetFromResource(const std::string& folder, UINT id)
{
    const std::string text = LCLoadString(id);
    m_strPath = folder;
    AppendPath(m_strPath, text);
}

// "C:/a" joined with "/b/" gives "C:\a\b". An empty part still leaves the separator: "a" joined
// with "" gives "a\".
void LCFileName::AppendPath(std::string& path, std::string_view partIn)
{
    std::string part(partIn);  // may alias path
    ToBackslashes(part);
    ToBackslashes(path);
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    const size_t first = part.find_first_not_of('\\');
    part.erase(0, first == std::string::npos ? part.size() : first);
    if (!part.empty() && part.back() == '\\')
        part.pop_back();
    path += part;
}

void LCFileName::ToBackslashes(std::string& path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
}

void LCFileName::AddBackslash(std::string& path)
{
    if (path.empty() || (path.back() != '\\' && path.back() != '/'))
        path += '\\';
}

DWORD LCFileName::GetLevelCount(std::string_view path)
{
    DWORD n = 0;
    for (char c : path)
        if (c == '\\')
            ++n;
    return n;
}

// In "C:\a\f" level 1 has start 3, length 2 and text "a". There is no level 2, because no
// backslash closes "f".
bool LCFileName::GetLevel(std::string_view path, DWORD index, size_t& start, size_t& length,
                          std::string& text)
{
    size_t pos = 0;
    for (DWORD i = 0;; ++i) {
        const size_t bs = path.find('\\', pos);
        if (bs == std::string_view::npos)
            break;
        if (i == index) {
            start = pos;
            length = bs - pos + 1;
            text.assign(path.substr(pos, bs - pos));
            return true;
        }
        pos = bs + 1;
    }
    start = path.size();
    length = 0;
    text.clear();
    return false;
}

bool LCFileName::GetLeftLevels(std::string& out, std::string_view path, DWORD index)
{
    size_t start = 0, length = 0;
    std::string text;
    if (!GetLevel(path, index, start, length, text))
        return false;
    out.assign(path.substr(0, start + length));
    return true;
}

size_t LCFileName::SkipFirstLevel(std::string_view path)
{
    size_t start = 0, length = 0;
    std::string text;
    // The result is ignored on purpose: on failure GetLevel sets start to the path's length, which
    // is the answer wanted here. So "C:\f" gives 4, not 3.
    GetLevel(path, 1, start, length, text);
    return start;
}

int LCFileName::GetPathKind(std::string_view path, DWORD& rootLevels)
{
    rootLevels = 0;
    const size_t b0 = path.find('\\');
    if (b0 == std::string_view::npos)
        return LCPATH_UNKNOWN;
    const std::string_view level0 = path.substr(0, b0);
    const size_t b1 = path.find('\\', b0 + 1);
    const bool hasLevel1 = b1 != std::string_view::npos;
    const bool level1Empty = hasLevel1 && b1 == b0 + 1;

    if (!level0.empty() && level0.back() == ':') {
        if (level0.size() < 2)
            return LCPATH_UNKNOWN;
        // "name:\\host\" has the levels "name:" and "" as its root. Counting the empty one keeps
        // Normalize from dropping it as a doubled separator.
        if (level1Empty) {
            rootLevels = 2;
            return LCPATH_SCHEME;
        }
        if (level0.size() == 2 && IsAsciiLetter(level0[0])) {
            rootLevels = 1;
            return LCPATH_DRIVE;
        }
        return LCPATH_UNKNOWN;
    }
    if (level0.empty() && level1Empty) {
        const size_t b2 = path.find('\\', b1 + 1);
        // The server name must be non-empty and closed by a backslash. "\\server" alone falls
        // through to the rooted case with one root level.
        if (b2 != std::string_view::npos && b2 > b1 + 1) {
            rootLevels = 3;
            return LCPATH_NETWORK;
        }
    }
    if (!level0.empty() && IsRegistryRoot(level0)) {
        rootLevels = 1;
        return LCPATH_REGISTRY;
    }
    if (level0.empty()) {
        rootLevels = 1;
        return LCPATH_ROOTED;
    }
    return LCPATH_RELATIVE;
}

// "a\b\..\c" becomes "a\c" and "C:\..\x" becomes "C:\x", while "..\..\a" stays as it is. The text
// behind the last backslash is copied unread, so a final ".." folds only if a backslash follows
// it.
int LCFileName::Normalize(std::string& path)
{
    DWORD root = 0;
    const int kind = GetPathKind(path, root);
    if (kind == LCPATH_DRIVE)
        path[0] = AsciiUpper(path[0]);

    // These views point into path, so path must not change until the result is built. That is why
    // the drive letter is upper-cased before this.
    std::vector<std::string_view> levels;
    size_t pos = 0;
    for (;;) {
        const size_t bs = path.find('\\', pos);
        if (bs == std::string::npos)
            break;
        levels.emplace_back(path.data() + pos, bs - pos);
        pos = bs + 1;
    }
    if (levels.size() <= root)
        return kind;

    // A path without a root cannot lose a ".." that has nothing to fold: it stays.
    const bool keepLeadingDots = kind == LCPATH_RELATIVE || kind == LCPATH_UNKNOWN;
    // Root levels are copied unexamined, so the empty levels that open "\\server\" survive the
    // filter below.
    std::vector<std::string_view> out(levels.begin(), levels.begin() + root);
    for (size_t i = root; i < levels.size(); ++i) {
        const std::string_view level = levels[i];
        if (level.empty())
            continue;
        if (level == "..") {
            // A kept ".." cannot be folded by the next one; without the test on out.back(),
            // "..\..\a" would shrink to "a".
            if (out.size() > root && !(keepLeadingDots && out.back() == ".."))
                out.pop_back();
            else if (keepLeadingDots)
                out.push_back(level);
            continue;
        }
        out.push_back(level);
    }

    std::string result;
    result.reserve(path.size());
    for (const std::string_view level : out) {
        result.append(level);
        result += '\\';
    }
    result.append(path, pos, std::string::npos);
    path.swap(result);
    return kind;
}

bool LCFileName::IsFolder(std::string_view pathIn)
{
    std::string path(pathIn);
    // Normalize folds closed levels only, so the added backslash lets a final ".." be folded too.
    // It is taken off again before the system call.
    AddBackslash(path);
    Normalize(path);
    if (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    if (path.empty())
        return false;
    const std::string sys = PlatformNativePath(path);
    struct stat st {};
    if (::stat(sys.c_str(), &st) != 0) {
        SetLastErrorFromErrno(errno, sys.c_str());
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    return true;
}

// Both numbers count levels of the normalised path, not of the argument. With "C:\a\b\c\f" and
// only C:\a present, the result is firstCreated 2 and next 4: levels 2 and 3 were made, and "f" is
// left alone as a file name. Equal numbers mean that nothing was created.
bool LCFileName::CreateFolderChain(const std::string& pathIn, DWORD& firstCreated, DWORD& next)
{
    std::string path(pathIn);
    Normalize(path);
    DWORD root = 0;
    GetPathKind(path, root);
    firstCreated = next = root;

    size_t start = 0, length = 0;
    std::string text;
    for (;;) {
        if (!GetLevel(path, next, start, length, text))
            return true;
        if (!IsFolder(std::string_view(path).substr(0, start + length)))
            break;
        // Both move together while folders exist; the creating loop moves only next, so the gap
        // between them is what was made.
        firstCreated = ++next;
    }
    // Reads the error IsFolder has just left, so no call that may change it belongs in between. A
    // plain file in the folder's place gives ERROR_DIRECTORY and ends the call before anything is
    // created.
    if (GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    for (;;) {
        if (!GetLevel(path, next, start, length, text))
            return true;
        const std::string sys = PlatformNativePath(path.substr(0, start + length - 1));
        // A folder that appeared since the probe makes mkdir fail, and the call with it. Since
        // next has not moved yet, the range still names only folders made here.
        if (::mkdir(sys.c_str(), 0777) != 0) {
            SetLastErrorFromErrno(errno, sys.c_str());
            return false;
        }
        ++next;
    }
}

std::string LCFileName::ForDisplay(std::string path)
{
    Normalize(path);
    return PlatformNativePath(path);
}

size_t LCFileName::GetFileName(std::string_view path)
{
    const size_t sep = path.find_last_of("\\/");
    if (sep != std::string_view::npos)
        return sep + 1;
    const size_t colon = path.find_last_of(':');
    if (colon != std::string_view::npos)
        return colon + 1;
    return 0;
}

size_t LCFileName::GetExt(std::string_view path)
{
    const size_t name = GetFileName(path);
    const size_t dot = path.find_last_of('.');
    // A dot before the file name belongs to a folder: "a.b\c" has its name at 4 and its dot at 1,
    // so the result is the length, 5.
    if (dot != std::string_view::npos && dot >= name)
        return dot + 1;
    return path.size();
}

bool LCFileName::GetBaseName(std::string_view path, std::string& name)
{
    name.assign(path.substr(GetFileName(path)));
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    // A name such as ".txt" has nothing before its last dot and gives false.
    return !name.empty();
}

bool LCFileName::IsPlainName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length 4 brings the NUL into the set; without it the set would end before the
    // NUL, and a name holding one would pass.
    return name.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

bool LCFileName::IsAsciiName(std::string_view name)
{
    for (const char ch : name)
        if (ch < 0x20 || ch > 0x7E)
            return false;
    return true;
}

bool LGFGetAppPath(std::string& folder) { return AppGetModuleFolder(folder); }
