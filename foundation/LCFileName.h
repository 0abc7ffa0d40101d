// Path toolkit: joining, slash conversion, folding of "." and ".." levels, level arithmetic, folder-chain
// creation and name/extension splitting. Paths are CP1251 byte strings with backslash separators; a
// forward slash is accepted where an operation says so.
//
// A level is a stretch of the path that ends with a backslash, counted from 0 at the left; the text after
// the last backslash (the file name) is never a level.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

// Path kinds of LCFileName::GetPathKind.
enum LCPathKind : int {
    LCPATH_UNKNOWN = 0,   // no backslash, a lone colon, or a non-drive "name:" level
    LCPATH_RELATIVE = 1,  // a\b
    LCPATH_ROOTED = 2,    // \dir\... (current drive)
    LCPATH_DRIVE = 3,     // C:\...
    LCPATH_NETWORK = 4,   // \\server\...
    LCPATH_REGISTRY = 5,  // HKLM\...
    LCPATH_SCHEME = 6     // name:\\...
};

class LCFileName {
public:
    LCFileName() = default;
    // The path is `folder` joined with `name` (AppendPath).
    LCFileName(const std::string& folder, std::string_view name);
    virtual ~LCFileName();

    // The path is `folder` joined with the string-table text of `id` (an unknown id joins nothing).
    void SetFromResource(const std::string& folder, UINT id);

    // The operations below applied to the object's own path.
    void AppendPath(std::string_view part) { AppendPath(m_strPath, part); }
    int Normalize() { return Normalize(m_strPath); }
    int GetPathKind(DWORD& rootLevels) const { return GetPathKind(m_strPath, rootLevels); }
    DWORD GetLevelCount() const { return GetLevelCount(m_strPath); }
    bool IsFolder() const { return IsFolder(m_strPath); }
    bool CreateFolderChain(DWORD& firstCreated, DWORD& next) const
    {
        return CreateFolderChain(m_strPath, firstCreated, next);
    }
    size_t GetFileName() const { return GetFileName(m_strPath); }
    size_t GetExt() const { return GetExt(m_strPath); }
    bool GetBaseName(std::string& name) const { return GetBaseName(m_strPath, name); }

    const std::string& GetPath() const { return m_strPath; }
    operator const std::string&() const { return m_strPath; }
    const char* c_str() const { return m_strPath.c_str(); }

    // Slashes of both become backslashes; one backslash separates them (none after an empty path);
    // leading backslashes and one trailing separator of `part` are dropped.
    static void AppendPath(std::string& path, std::string_view part);
    static void ToBackslashes(std::string& path);
    // Appends a backslash unless the path ends with a separator; an empty path becomes "\".
    static void AddBackslash(std::string& path);
    // The number of backslashes.
    static DWORD GetLevelCount(std::string_view path);
    // Level `index`: start of its text, length with its backslash, text without it. Without such a
    // level: start = the path's length, length 0, empty text, false.
    static bool GetLevel(std::string_view path, DWORD index, size_t& start, size_t& length,
                         std::string& text);
    // The path up to and including the backslash of level `index`; false (out untouched) when absent.
    static bool GetLeftLevels(std::string& out, std::string_view path, DWORD index);
    // Where level 1 starts, or the path's length when there is no level 1.
    static size_t SkipFirstLevel(std::string_view path);
    // The kind (LCPathKind) and the number of root levels that ".." never removes.
    static int GetPathKind(std::string_view path, DWORD& rootLevels);
    // Upper-cases a drive letter, removes empty levels, folds ".." into its parent (a ".." at the root
    // of a rooted path is dropped; a leading ".." of a relative path is kept). Returns the kind.
    static int Normalize(std::string& path);
    // The path as messages show it: normalised ("a\\b\\..\\c" is "a\\c") in the system's own form
    // ("/opt/vesk/Object/Data/...").
    static std::string ForDisplay(std::string path);
    // True when the path (normalised) names an existing folder.
    static bool IsFolder(std::string_view path);
    // Creates the missing folders of the path's levels. On return the levels firstCreated..next-1 are
    // the ones this call created. Folders created before a failure stay.
    static bool CreateFolderChain(const std::string& path, DWORD& firstCreated, DWORD& next);
    // Position just after the last backslash (or slash), else after the last colon, else 0.
    static size_t GetFileName(std::string_view path);
    // Position just after the last dot of the file name, or the path's length when it has none.
    static size_t GetExt(std::string_view path);
    // The file name without its last dot and what follows; true when not empty.
    static bool GetBaseName(std::string_view path, std::string& name);
    // True for a plain file name that stays in its folder: not empty, no separator, no colon, not "."
    // or "..".
    static bool IsPlainName(std::string_view name);
    // Every byte a printable ASCII character.
    static bool IsAsciiName(std::string_view name);

    std::string m_strPath;
};

// The folder of the running executable, cut after its last backslash (the backslash kept); emptied
// when the module path has no backslash. False when the module path is unknown.
bool LGFGetAppPath(std::string& folder);
