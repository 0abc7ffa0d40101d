// One file's bytes held in memory: whole-file load and atomic save, insertion and deletion of byte
// ranges, and a CR LF line cursor. The content always ends with one NUL beyond its length.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

class LCFileBuf {
public:
    LCFileBuf() = default;
    // Loads the file (file exceptions as Load).
    explicit LCFileBuf(const std::string& path);

    // Discards everything, remembers the path and reads the whole file. A file that cannot be opened
    // or read throws CFileException* (last error 2 for a missing file); memory exhaustion throws
    // CMemoryException*.
    void Load(const std::string& path);
    // Writes the content to the path (a non-empty path replaces the remembered one) through a
    // temporary file in the same folder and a rename, so the old file stays whole on failure. False
    // when no path is known; other failures throw CFileException*.
    bool Save(const std::string& path = std::string());
    // Discards the content, cursor, gap record and path.
    void Clear();

    // Opens a gap of `count` bytes at `position` (cut to the length; counted from the end when
    // `fromEnd`), recorded in the gap size and position; the gap bytes are left for the caller.
    void InsertGap(DWORD position, DWORD count, bool fromEnd = false);
    // Removes the range (both cut to the content).
    void DeleteBytes(DWORD position, DWORD count);
    // The next line ended by CR LF (the CR becomes NUL), or null: after the last line the cursor
    // starts again from the top.
    char* NextLine();
    // Gives every LF without a CR before it one, so that a file saved with LF line ends reads (and
    // is saved again) as CR LF lines; the cursor goes back to the top. Returns how many were added.
    DWORD CompleteLineEnds();

    bool HasContent() const { return !m_content.empty(); }
    char* GetContent() { return m_content.empty() ? nullptr : m_content.data(); }
    const char* GetContent() const { return m_content.empty() ? nullptr : m_content.data(); }
    DWORD GetLength() const { return m_dwLength; }
    DWORD GetCursor() const { return m_dwCursor; }
    void SetCursor(DWORD cursor) { m_dwCursor = cursor; }
    DWORD GetGapSize() const { return m_dwGapSize; }
    DWORD GetGapPos() const { return m_dwGapPos; }
    const std::string& GetPath() const { return m_strPath; }
    void SetPath(const std::string& path) { m_strPath = path; }

    // Writes bytes to a file atomically (temporary file in the same folder, flush, rename); throws
    // CFileException* on failure, leaving any old file untouched.
    static void SaveBytes(const std::string& path, const char* data, size_t size);
    // True when something exists at the path.
    static bool Exists(const std::string& path);

private:
    std::vector<char> m_content;  // m_dwLength bytes and a NUL; empty before the first load
    DWORD m_dwLength = 0;
    DWORD m_dwCursor = 0;
    DWORD m_dwGapSize = 0;
    DWORD m_dwGapPos = 0;
    std::string m_strPath;
};
