/*
 * Wraps one file behind option bits, with separate paths for reading and writing. With write
 * access, Open starts a session in m_write, and the new version takes the file's place only when
 * Close commits it; without it, the file is opened directly. A failed write step marks the
 * session, and Close then aborts it. Each operation reports through Result, and steps that can
 * spoil a new version go through Failed first.
 */
#include "foundation/LCFileIO.h"

#include "platform/LastError.h"

namespace {
constexpr DWORD kSupported = 0x8000000F;
}

LCFileIOWin::LCFileIOWin(const std::string& path, DWORD options) : m_strPath(path)
{
    DWORD req = options;
    // CREATENEW carries OPENALWAYS with it, here and in SetAccessMode.
    if (req & LCFILEIO_CREATENEW)
        req |= LCFILEIO_OPENALWAYS;
    // GetAllowedOptions gives the bits that SetOptions may change; the access bits handled here
    // are the supported ones outside that set.
    m_dwOptions |= req & GetSupportedOptions() & ~GetAllowedOptions();
    if (req & LCFILEIO_READ)
        m_dwDesiredAccess |= GENERIC_READ;
    if (req & LCFILEIO_WRITE)
        m_dwDesiredAccess |= GENERIC_WRITE;
    if (req & (LCFILEIO_OPENALWAYS | LCFILEIO_CREATENEW))
        UpdateDisposition();
}

LCFileIOWin::~LCFileIOWin()
{
    // Only an explicit Close puts a new version in place; an abandoned one is dropped.
    if (m_write.IsOpen()) {
        // Dropping the session must not disturb the error code that the surrounding code may still
        // want to read.
        const DWORD saved = GetLastError();
        Discard();
        SetLastError(saved);
    } else {
        Close();
    }
}

void LCFileIOWin::UpdateDisposition()
{
    // Tested first, because OPENALWAYS is normally set along with it.
    if (m_dwOptions & LCFILEIO_CREATENEW)
        m_dwCreationDisposition = CREATE_NEW;
    else if (m_dwOptions & LCFILEIO_OPENALWAYS)
        m_dwCreationDisposition = OPEN_ALWAYS;
    else
        m_dwCreationDisposition = OPEN_EXISTING;
}

bool LCFileIOWin::SetAccessMode(DWORD mask, bool on)
{
    DWORD m = mask;
    if (on && (m & LCFILEIO_CREATENEW))
        m |= LCFILEIO_OPENALWAYS;
    // Clearing OPENALWAYS also clears CREATENEW, which cannot stand without it.
    if (!on && (m & LCFILEIO_OPENALWAYS))
        m |= LCFILEIO_CREATENEW;
    const DWORD changeable = m & GetSupportedOptions() & ~GetAllowedOptions();
    if (on)
        m_dwOptions |= changeable;
    else
        m_dwOptions &= ~changeable;
    if (m & LCFILEIO_READ) {
        if (on)
            m_dwDesiredAccess |= GENERIC_READ;
        else
            m_dwDesiredAccess &= ~GENERIC_READ;
    }
    if (m & LCFILEIO_WRITE) {
        if (on)
            m_dwDesiredAccess |= GENERIC_WRITE;
        else
            m_dwDesiredAccess &= ~GENERIC_WRITE;
    }
    if (m & (LCFILEIO_OPENALWAYS | LCFILEIO_CREATENEW))
        UpdateDisposition();
    // True only when every requested bit, the implied one included, was open to change.
    return changeable == m;
}

bool LCFileIOWin::SetOptions(DWORD mask, bool on)
{
    const DWORD changeable = mask & GetSupportedOptions() & GetAllowedOptions();
    if (on)
        m_dwOptions |= changeable;
    else
        m_dwOptions &= ~changeable;
    return changeable == mask;
}

DWORD LCFileIOWin::GetAllowedOptions() const { return (m_dwOptions & LCFILEIO_OPEN) ? 0x8000000F : 0x80000000; }

DWORD LCFileIOWin::GetSupportedOptions() const { return kSupported; }

bool LCFileIOWin::Open()
{
    // Opening again restarts a write session: the unfinished version is dropped, not put in place.
    if (m_write.IsOpen())
        Discard();
    else if (!Close())
        return false;
    if (m_dwDesiredAccess & GENERIC_WRITE) {
        uint64_t size = 0;
        bool folder = false;
        // Begin is given only the path, so the creation disposition is enforced here by hand.
        const bool exists = PlatformPathExists(m_strPath, &size, &folder);
        if (exists && m_dwCreationDisposition == CREATE_NEW) {
            SetLastError(ERROR_FILE_EXISTS);
            return Result(LCFILEIO_ERR_OPEN);
        }
        if (!exists && m_dwCreationDisposition == OPEN_EXISTING)
            return Result(LCFILEIO_ERR_OPEN);  // last error: 2 or 3 from the status query
        if (!m_write.Begin(m_strPath))
            return Result(LCFILEIO_ERR_OPEN);
        // The descriptor belongs to the write session: Commit or Abort ends it, not
        // PlatformCloseFile.
        m_fd = m_write.Fd();
    } else {
        m_fd = PlatformOpenFile(m_strPath, m_dwDesiredAccess, m_dwCreationDisposition);
        if (m_fd < 0)
            return Result(LCFILEIO_ERR_OPEN);
    }
    SetOptions(LCFILEIO_OPEN, true);
    return Result(LCFILEIO_OK);
}

bool LCFileIOWin::Close()
{
    // Closing a file that is not open succeeds, so Close may be called repeatedly.
    if (m_fd < 0)
        return Result(LCFILEIO_OK);
    bool ok;
    if (m_write.IsOpen() && m_bWriteFailed) {
        // A new version with a failed step is never put in place; the failure's code stays.
        m_write.Abort();
        // Set again after Abort, which may have changed the last error.
        SetLastError(m_dwWriteError);
        ok = false;
    } else {
        ok = m_write.IsOpen() ? m_write.Commit() : PlatformCloseFile(m_fd);
    }
    // The object counts as closed even when the commit or close failed, so it can be opened again.
    m_fd = -1;
    m_bWriteFailed = false;
    SetOptions(LCFILEIO_OPEN, false);
    return Result(ok ? LCFILEIO_OK : LCFILEIO_ERR_CLOSE);
}

bool LCFileIOWin::Discard()
{
    // Without a write session there is nothing to drop, and this is a plain close.
    if (!m_write.IsOpen())
        return Close();
    m_write.Abort();
    m_fd = -1;
    m_bWriteFailed = false;
    SetOptions(LCFILEIO_OPEN, false);
    return Result(LCFILEIO_OK);
}

bool LCFileIOWin::Failed(DWORD code)
{
    // Only the first failure in a session is kept, so Close reports the original cause and not a
    // later effect. Outside a session nothing is marked.
    if (m_write.IsOpen() && !m_bWriteFailed) {
        m_bWriteFailed = true;
        m_dwWriteError = GetLastError();
    }
    return Result(code);
}

bool LCFileIOWin::GetSize(UINT64& size)
{
    uint64_t s = 0;
    // A failed query changes no data, so it does not spoil the write session; size is then left as
    // it was.
    if (!PlatformGetFileSize(m_fd, &s))
        return Result(LCFILEIO_ERR_GETSIZE);
    size = s;
    return Result(LCFILEIO_OK);
}

bool LCFileIOWin::SetSize(UINT64 size)
{
    // The position is moved to the new size first and stays there on success.
    if (!PlatformSetFilePosition(m_fd, size))
        return Failed(LCFILEIO_ERR_SETPOS);
    if (!PlatformSetFileSize(m_fd, size))
        return Failed(LCFILEIO_ERR_SETSIZE);
    return Result(LCFILEIO_OK);
}

bool LCFileIOWin::GetPosition(UINT64& pos)
{
    uint64_t p = 0;
    if (!PlatformGetFilePosition(m_fd, &p))
        return Result(LCFILEIO_ERR_GETPOS);
    pos = p;
    return Result(LCFILEIO_OK);
}

bool LCFileIOWin::SetPosition(UINT64 pos)
{
    // A failed move spoils a write session, since later writes would land in the wrong place.
    return PlatformSetFilePosition(m_fd, pos) ? Result(LCFILEIO_OK) : Failed(LCFILEIO_ERR_SETPOS);
}

bool LCFileIOWin::Read(void* buf, DWORD count, DWORD& done)
{
    size_t got = 0;
    const bool ok = PlatformReadFile(m_fd, buf, count, &got);
    // Set on failure too, so the caller sees how much was transferred.
    done = static_cast<DWORD>(got);
    return Result(ok ? LCFILEIO_OK : LCFILEIO_ERR_READ);
}

bool LCFileIOWin::Write(const void* data, DWORD count, DWORD& done)
{
    size_t put = 0;
    const bool ok = PlatformWriteFile(m_fd, data, count, &put);
    done = static_cast<DWORD>(put);
    return ok ? Result(LCFILEIO_OK) : Failed(LCFILEIO_ERR_WRITE);
}
