/*
 * Wraps one platform file handle, where a negative m_hFile means closed. Open translates the
 * caller's flags and reports failure by its return value; the constructor and the transfer,
 * position and size methods throw through ThrowLastError instead. That helper reads the last
 * error, so nothing that could change it may come between a failed call and the throw. Close
 * reports a failure, while Abort, also used by Open and the destructor, stays silent.
 */
#include "platform/CFile.h"

#include "platform/LastError.h"
#include "platform/PlatformFile.h"

CFile::CFile(LPCSTR name, UINT flags)
{
    CFileException error;
    if (!Open(name, flags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName.c_str());
}

CFile::~CFile() { Abort(); }

BOOL CFile::Open(LPCSTR name, UINT flags, CFileException* error)
{
    // Reopening drops the file held so far; otherwise its handle would be overwritten and leak.
    Abort();
    m_strFileName = name ? name : "";
    DWORD access = GENERIC_READ;
    if ((flags & 0x3) == modeWrite)
        access = GENERIC_WRITE;
    else if ((flags & 0x3) == modeReadWrite)
        access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    // modeCreate alone empties an existing file; with modeNoTruncate its content stays.
    // modeNoTruncate without modeCreate has no effect.
    if (flags & modeCreate)
        disposition = (flags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    m_hFile = PlatformOpenFile(m_strFileName, access, disposition);
    if (m_hFile < 0) {
        if (error) {
            const LONG code = static_cast<LONG>(GetLastError());
            error->m_cause = CFileException::OsErrorToException(code);
            error->m_lOsError = code;
            error->m_strFileName = m_strFileName;
        }
        return FALSE;
    }
    return TRUE;
}

void CFile::ThrowLastError() const
{
    const LONG code = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(code), code, m_strFileName.c_str());
}

UINT CFile::Read(void* buf, UINT count)
{
    size_t done = 0;
    // A zero count returns 0 without touching the handle, so it succeeds even on a closed file.
    if (count && !PlatformReadFile(m_hFile, buf, count, &done))
        ThrowLastError();
    return static_cast<UINT>(done);
}

void CFile::Write(const void* buf, UINT count)
{
    size_t done = 0;
    if (count && !PlatformWriteFile(m_hFile, buf, count, &done))
        ThrowLastError();
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    // The base stays 0 for begin and for any unknown origin. With a 100-byte file, end and -10
    // give 90; end and -101 give -1, which is refused below.
    uint64_t base = 0;
    if (from == current) {
        if (!PlatformGetFilePosition(m_hFile, &base))
            ThrowLastError();
    } else if (from == end) {
        if (!PlatformGetFileSize(m_hFile, &base))
            ThrowLastError();
    }
    const LONGLONG target = static_cast<LONGLONG>(base) + offset;
    if (target < 0) {
        SetLastError(ERROR_SEEK);
        ThrowLastError();
    }
    if (!PlatformSetFilePosition(m_hFile, static_cast<uint64_t>(target)))
        ThrowLastError();
    return static_cast<ULONGLONG>(target);
}

ULONGLONG CFile::GetLength() const
{
    uint64_t size = 0;
    if (!PlatformGetFileSize(m_hFile, &size))
        ThrowLastError();
    return size;
}

void CFile::SetLength(ULONGLONG length)
{
    if (!PlatformSetFileSize(m_hFile, length))
        ThrowLastError();
}

ULONGLONG CFile::GetPosition() const
{
    uint64_t pos = 0;
    if (!PlatformGetFilePosition(m_hFile, &pos))
        ThrowLastError();
    return pos;
}

void CFile::Flush()
{
    if (m_hFile >= 0 && !PlatformSyncFile(m_hFile))
        ThrowLastError();
}

void CFile::Close()
{
    if (m_hFile < 0)
        return;
    const int fd = m_hFile;
    // Marked closed before the close is tried, so when a failure throws, the destructor does not
    // close the same descriptor again.
    m_hFile = -1;
    if (!PlatformCloseFile(fd))
        ThrowLastError();
}

void CFile::Abort()
{
    if (m_hFile < 0)
        return;
    // Cleanup keeps the caller's last error, which may still describe the failure that led here.
    const DWORD saved = GetLastError();
    PlatformCloseFile(m_hFile);
    m_hFile = -1;
    SetLastError(saved);
}

BOOL CFile::GetStatus(LPCSTR name, CFileStatus& status)
{
    // On a null name or a failed lookup the status is left as it was.
    if (!name)
        return FALSE;
    uint64_t size = 0;
    bool folder = false;
    int64_t mtime = 0;
    if (!PlatformPathExists(name, &size, &folder, &mtime))
        return FALSE;
    status.m_size = size;
    status.m_attribute = folder ? directory : 0;
    status.m_mtime = mtime;
    status.m_szFullName = name;
    return TRUE;
}
