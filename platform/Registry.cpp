/*
 * Keeps registry keys in a flat map from upper-cased full path to key, so a sub key is an entry
 * with a longer name, not a child object. Opening or creating a key hands out a number that stands
 * for a path and an access mask; the value calls resolve it, check the mask and look the path up
 * again. A change is made in memory, then the whole store is saved, and the new keys or value are
 * taken back if that fails. The public functions lock the one mutex, and the helpers rely on it
 * being held.
 */
#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/LastError.h"
#include "platform/PlatformFile.h"

namespace {

struct Value {
    std::string name;  // as written
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::string name;                    // full name as first created
    std::map<std::string, Value> values;  // by upper-cased name
};

// Holds a name and not a pointer into g_keys, so a handle may outlive its key. If another store
// file without that key is loaded, value calls on the handle give ERROR_FILE_NOT_FOUND.
struct OpenKey {
    std::string path;  // upper-cased full name
    DWORD access;
};

const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG"};
const char kMagic[8] = {'V', 'E', 'S', 'K', 'R', 'E', 'G', '1'};
constexpr size_t kMaxStoreFile = 64u << 20;

std::mutex g_mutex;
std::map<std::string, Key> g_keys;  // by upper-cased full name
std::map<uintptr_t, OpenKey> g_open;
// Counts up from far below 0x80000000, where the predefined roots begin, since IsRoot tells the
// two kinds apart by number.
uintptr_t g_nextHandle = 0x1000;
std::string g_file;
DWORD g_saveFailure = 0;

// Changes only a to z, whatever the locale, so saved names match the same way on each run; other
// bytes pass unchanged.
std::string Upper(const std::string& s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// The low digits of a root handle index kRootNames: 0x80000002 gives entry 2, HKEY_LOCAL_MACHINE.
// The range test keeps the index within the table.
bool IsRoot(HKEY key, const char** name)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(key);
    if (v < 0x80000000u || v > 0x80000005u)
        return false;
    *name = kRootNames[v - 0x80000000u];
    return true;
}

// The full name of a key handle, and the access it was opened with.
bool Resolve(HKEY key, std::string& path, DWORD& access)
{
    const char* root = nullptr;
    if (IsRoot(key, &root)) {
        path = root;
        access = KEY_ALL_ACCESS;
        return true;
    }
    const auto it = g_open.find(reinterpret_cast<uintptr_t>(key));
    if (it == g_open.end())
        return false;
    path = it->second.path;
    access = it->second.access;
    return true;
}

// Joins the sub key's non-empty levels to the base name; fills the full names of every level.
std::vector<std::string> Levels(const std::string& base, LPCSTR subKey)
{
    // The base is the first element, so back() is valid even for a null or empty sub key.
    std::vector<std::string> out{base};
    std::string cur = base;
    const std::string sub = subKey ? subKey : "";
    size_t pos = 0;
    // Empty pieces are skipped: \App\\Run under HKEY_USERS gives HKEY_USERS, HKEY_USERS\App and
    // HKEY_USERS\App\Run.
    while (pos <= sub.size()) {
        size_t end = sub.find('\\', pos);
        if (end == std::string::npos)
            end = sub.size();
        if (end > pos) {
            cur += '\\';
            cur += sub.substr(pos, end - pos);
            out.push_back(cur);
        }
        pos = end + 1;
    }
    return out;
}

// Low byte first whatever the machine's byte order: 0x0102 is stored as 02 01 00 00.
void PutU32(std::string& s, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}
// The length goes first, so the bytes may include zeros: "Ab" becomes 02 00 00 00 41 62.
void PutBytes(std::string& s, const void* p, size_t n)
{
    PutU32(s, static_cast<DWORD>(n));
    s.append(static_cast<const char*>(p), n);
}

// The order of fields must match Parse. The upper-cased map keys are not written, because Parse
// derives them from the names. An empty store takes 12 bytes: the mark and a zero count.
std::string Serialize()
{
    std::string s(kMagic, sizeof kMagic);
    PutU32(s, static_cast<DWORD>(g_keys.size()));
    for (const auto& [upper, key] : g_keys) {
        PutBytes(s, key.name.data(), key.name.size());
        PutU32(s, static_cast<DWORD>(key.values.size()));
        for (const auto& [vu, v] : key.values) {
            PutBytes(s, v.name.data(), v.name.size());
            PutU32(s, v.type);
            PutBytes(s, v.data.data(), v.data.size());
        }
    }
    return s;
}

// Starts past the mark, so the string must be at least that long, or the remaining size would wrap
// around. It keeps a reference, so the string must outlive it.
class Reader {
public:
    Reader(const std::string& s) : m_s(s) {}
    bool U32(DWORD& v)
    {
        if (m_s.size() - m_pos < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<DWORD>(static_cast<BYTE>(m_s[m_pos + i])) << (8 * i);
        m_pos += 4;
        return true;
    }
    bool Bytes(std::string& out)
    {
        DWORD n;
        // Compared with what remains rather than added to the position, so a huge length in a
        // damaged file fails before anything is allocated.
        if (!U32(n) || m_s.size() - m_pos < n)
            return false;
        out.assign(m_s, m_pos, n);
        m_pos += n;
        return true;
    }
    bool Done() const { return m_pos == m_s.size(); }

private:
    const std::string& m_s;
    size_t m_pos = sizeof kMagic;
};

bool Parse(const std::string& s, std::map<std::string, Key>& keys)
{
    if (s.size() < sizeof kMagic || std::memcmp(s.data(), kMagic, sizeof kMagic) != 0)
        return false;
    Reader r(s);
    DWORD nKeys;
    if (!r.U32(nKeys))
        return false;
    // The count comes from the file and reserves no memory; one that is too large fails at the
    // first read past the data.
    for (DWORD k = 0; k < nKeys; ++k) {
        Key key;
        DWORD nValues;
        if (!r.Bytes(key.name) || key.name.empty() || !r.U32(nValues))
            return false;
        for (DWORD i = 0; i < nValues; ++i) {
            Value v;
            std::string data;
            if (!r.Bytes(v.name) || !r.U32(v.type) || !r.Bytes(data))
                return false;
            v.data.assign(data.begin(), data.end());
            // The name is upper-cased before its contents are moved away. When a name occurs
            // twice, the later value wins.
            key.values[Upper(v.name)] = std::move(v);
        }
        keys[Upper(key.name)] = std::move(key);
    }
    // Bytes left after the last key make the file count as damaged.
    return r.Done();
}

// Writes the store atomically (the old file stays whole when the save fails).
DWORD Save()
{
    // Tested before the file name, so the forced failure also reaches a store kept only in memory.
    if (g_saveFailure)
        return g_saveFailure;
    if (g_file.empty())
        return ERROR_SUCCESS;
    const std::string data = Serialize();
    return PlatformSaveFileAtomic(g_file, data.data(), data.size()) ? ERROR_SUCCESS : GetLastError();
}

LONG Result(DWORD code)
{
    return static_cast<LONG>(code);
}

}  // namespace

LONG RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD /*options*/, DWORD access, HKEY* result)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!result)
        return Result(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    std::string base;
    DWORD baseAccess;
    if (!Resolve(root, base, baseAccess))
        return Result(ERROR_INVALID_HANDLE);
    const std::string full = Levels(base, subKey).back();
    const std::string upper = Upper(full);
    const char* rootName = nullptr;
    // A predefined root needs no entry in g_keys, so opening it without a sub key succeeds even in
    // an empty store.
    if (!IsRoot(root, &rootName) || upper != Upper(base)) {
        if (g_keys.find(upper) == g_keys.end())
            return Result(ERROR_FILE_NOT_FOUND);
    }
    const uintptr_t h = g_nextHandle++;
    g_open[h] = {upper, access};
    *result = reinterpret_cast<HKEY>(h);
    return Result(ERROR_SUCCESS);
}

LONG RegCreateKeyExA(HKEY root, LPCSTR subKey, DWORD /*reserved*/, LPSTR /*className*/, DWORD /*options*/,
                     DWORD access, void* /*security*/, HKEY* result, LPDWORD disposition)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!result)
        return Result(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    std::string base;
    DWORD baseAccess;
    if (!Resolve(root, base, baseAccess))
        return Result(ERROR_INVALID_HANDLE);
    const std::vector<std::string> levels = Levels(base, subKey);
    std::vector<std::string> created;
    // Level 0 is the base itself. Missing levels in between are created as well, and each is noted
    // for the undo below.
    for (size_t i = 1; i < levels.size(); ++i) {
        const std::string upper = Upper(levels[i]);
        if (g_keys.find(upper) == g_keys.end()) {
            g_keys[upper].name = levels[i];
            created.push_back(upper);
        }
    }
    if (!created.empty()) {
        const DWORD code = Save();
        if (code != ERROR_SUCCESS) {
            // Erases only what this call added; levels that were there before keep their values.
            for (const auto& c : created)
                g_keys.erase(c);
            return Result(code);
        }
    }
    if (disposition)
        *disposition = created.empty() ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    const uintptr_t h = g_nextHandle++;
    g_open[h] = {Upper(levels.back()), access};
    *result = reinterpret_cast<HKEY>(h);
    return Result(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY key)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const char* rootName = nullptr;
    if (IsRoot(key, &rootName))
        return Result(ERROR_SUCCESS);
    return Result(g_open.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string path;
    DWORD access;
    if (!Resolve(key, path, access))
        return Result(ERROR_INVALID_HANDLE);
    // A handle opened with KEY_WRITE (0x20006) has bit 0x0002 and passes; one opened with KEY_READ
    // (0x20019) is refused.
    if (!(access & KEY_SET_VALUE))
        return Result(ERROR_ACCESS_DENIED);
    if (!data && size)
        return Result(ERROR_INVALID_PARAMETER);
    auto it = g_keys.find(Upper(path));
    if (it == g_keys.end()) {
        const char* rootName = nullptr;
        if (!IsRoot(key, &rootName))
            return Result(ERROR_FILE_NOT_FOUND);
        it = g_keys.emplace(Upper(path), Key{path, {}}).first;  // a root holds values too
    }
    const std::string name = valueName ? valueName : "";
    auto& values = it->second.values;
    const std::string upper = Upper(name);
    const auto old = values.find(upper);
    const bool existed = old != values.end();
    // Copied before the entry is overwritten, as it is needed to put the old value back if Save
    // fails.
    Value previous;
    if (existed)
        previous = old->second;
    Value& v = values[upper];
    v.name = name;
    v.type = type;
    v.data.assign(data, data + size);
    const DWORD code = Save();
    if (code != ERROR_SUCCESS) {
        if (existed)
            values[upper] = std::move(previous);
        else
            values.erase(upper);
    }
    return Result(code);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD size)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string path;
    DWORD access;
    if (!Resolve(key, path, access))
        return Result(ERROR_INVALID_HANDLE);
    if (!(access & KEY_QUERY_VALUE))
        return Result(ERROR_ACCESS_DENIED);
    if (data && !size)
        return Result(ERROR_INVALID_PARAMETER);
    const auto it = g_keys.find(Upper(path));
    if (it == g_keys.end())
        return Result(ERROR_FILE_NOT_FOUND);
    const auto v = it->second.values.find(Upper(valueName ? valueName : ""));
    if (v == it->second.values.end())
        return Result(ERROR_FILE_NOT_FOUND);
    const DWORD need = static_cast<DWORD>(v->second.data.size());
    if (type)
        *type = v->second.type;
    if (data) {
        // For a 4-byte value and a buffer of 2, *size becomes 4 and nothing is copied; the type
        // has already been returned.
        if (*size < need) {
            *size = need;
            return Result(ERROR_MORE_DATA);
        }
        if (need)
            std::memcpy(data, v->second.data.data(), need);
    }
    if (size)
        *size = need;
    return Result(ERROR_SUCCESS);
}

bool RegSetStoreFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Emptied before loading, so each failing return below leaves an empty store.
    g_keys.clear();
    g_file = path;
    if (path.empty())
        return true;
    FILE* f = std::fopen(path.c_str(), "rb");
    // Only a missing file counts as an empty store; another error, such as a denied permission, is
    // a failure.
    if (!f)
        return errno == ENOENT;
    std::string s;
    char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Checked before appending, so the string stays within 64 MiB (67108864 bytes); a file of
        // exactly that size is still read.
        if (s.size() + n > kMaxStoreFile) {
            ok = false;
            break;
        }
        s.append(buf, n);
    }
    // fread gives 0 both at the end of the file and on an error, and only ferror tells them apart.
    if (std::ferror(f))
        ok = false;
    std::fclose(f);
    std::map<std::string, Key> keys;
    if (!ok || !Parse(s, keys))
        return false;
    // Parsed into a separate map first, so a file that breaks off half way adds none of its keys.
    g_keys = std::move(keys);
    return true;
}

void RegSetSaveFailure(DWORD code)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_saveFailure = code;
}
