/*
 * Turns a list text into a numbered set of entry files in one folder. SetFolder derives the folder
 * from a path, GetFilePath joins it with a list line, and GetFile loads the result into the single
 * entry buffer, so a reference returned earlier shows other text after the next load. Files are
 * deleted or created only while file handling is on.
 */
#include "foundation/LCFileStrFiles.h"


#include "foundation/LCExceptions.h"
#include "foundation/LCFileName.h"
#include "platform/PlatformFile.h"
#include "platform/LastError.h"
#include "platform/Object.h"

LCFileStrFiles::LCFileStrFiles(const std::string& listPath)
    : m_list(LCFileStr::MODE_CRLF), m_entry(LCFileStr::MODE_CRLF)
{
    SetFolder(listPath);
    m_list.Load(listPath);
    m_list.DelEmptyStrs();
}

LCFileStrFiles::LCFileStrFiles(BYTE mode) : m_list(mode), m_entry(mode) {}

void LCFileStrFiles::SetFolder(const std::string& pathIn)
{
    std::string path(pathIn);
    LCFileName::ToBackslashes(path);
    // Without its separator the last component counts as the file name: "C:/data/sets/" becomes
    // "C:\data\sets" and the folder "C:\data\".
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    LCFileName::Normalize(path);
    const size_t slash = path.find_last_of('\\');
    m_strFolder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const std::string& LCFileStrFiles::GetFilePath(DWORD index)
{
    const char* name = m_list.GetStr(index);  // throws for a bad index
    if (!LCFileName::IsPlainName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        AfxThrowFileException(CFileException::badPath, static_cast<LONG>(ERROR_INVALID_NAME), name);
    }
    std::string path = m_strFolder;
    LCFileName::AppendPath(path, name);
    LCFileName::Normalize(path);
    m_strCurrent = path;
    return m_strCurrent;
}

LCFileStr& LCFileStrFiles::GetFile(DWORD index)
{
    if (m_nCached >= 0 && static_cast<DWORD>(m_nCached) == index)
        return m_entry;
    // Dropped before the path check and the load, which can both throw, so a half-loaded entry is
    // not taken for a cached one.
    m_nCached = -1;
    const std::string path = GetFilePath(index);
    m_entry.Load(path);
    m_nCached = static_cast<int>(index);
    return m_entry;
}

void LCFileStrFiles::DelAll()
{
    if (m_bFileHandling) {
        for (DWORD i = 0; i < m_list.GetCount(); ++i) {
            // GetFilePath throws for such a name, which would end the loop before the remaining
            // files and the list are handled.
            if (!LCFileName::IsPlainName(m_list.GetStr(i)))
                continue;  // never a file outside the folder
            const std::string path = GetFilePath(i);
            if (LCFileBuf::Exists(path))
                PlatformRemoveFile(path);  // a failure leaves the file; the list is emptied anyway
        }
    }
    m_nCached = -1;
    m_list.DelAll();
}

void LCFileStrFiles::CreateIfMissing(const std::string& path)
{
    if (!m_bFileHandling || LCFileBuf::Exists(path))
        return;
    LCFileStr empty(m_list.GetMode());
    empty.Save(path);
}
