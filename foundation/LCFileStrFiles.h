// A numbered file set: a CR LF list file naming entry files in the list's folder, with one entry
// text loaded at a time. Entry names are plain file names inside the folder.
#pragma once

#include <string>

#include "foundation/LCFileStr.h"
#include "platform/WinTypes.h"

class LCFileStrFiles {
public:
    // Folder from the list path; the list is loaded as CR LF lines without its empty lines (file
    // exceptions as LCFileStr::Load).
    explicit LCFileStrFiles(const std::string& listPath);
    // An empty list whose entries are texts of `mode`; no folder.
    explicit LCFileStrFiles(BYTE mode = LCFileStr::MODE_CRLF);

    // The folder becomes the path's folder ('/' to '\', one trailing separator dropped, normalised,
    // cut after its last backslash; empty when it has none).
    void SetFolder(const std::string& path);
    // The folder joined with list line `index`, normalised, kept as the current entry path. An index
    // out of range throws LCBoundException*; a line that is not a plain file name (separator, "..",
    // drive) throws CFileException* (bad path, last error 123).
    const std::string& GetFilePath(DWORD index);
    // Entry `index`, loaded in the list's mode unless it is the one loaded already. Valid until the
    // next call. Load failures are file exceptions and leave nothing cached.
    LCFileStr& GetFile(DWORD index);
    // With file handling on, deletes every listed entry file that exists (names that are not plain
    // file names are skipped); then forgets the entry and empties the list. The list file stays.
    void DelAll();
    // With file handling on and nothing at the path, saves an empty text there.
    void CreateIfMissing(const std::string& path);

    LCFileStr& GetList() { return m_list; }
    const LCFileStr& GetList() const { return m_list; }
    DWORD GetCount() const { return m_list.GetCount(); }
    const std::string& GetFolder() const { return m_strFolder; }
    const std::string& GetCurrentPath() const { return m_strCurrent; }
    int GetCachedIndex() const { return m_nCached; }
    bool GetFileHandling() const { return m_bFileHandling; }
    void SetFileHandling(bool on) { m_bFileHandling = on; }

private:
    LCFileStr m_list;
    LCFileStr m_entry;
    std::string m_strFolder;
    std::string m_strCurrent;
    int m_nCached = -1;
    bool m_bFileHandling = false;
};
