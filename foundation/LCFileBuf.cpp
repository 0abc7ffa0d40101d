#include "foundation/LCFileBuf.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/LCExceptions.h"
#include "platform/AppPath.h"
#include "platform/LastError.h"
#include "platform/Object.h"

namespace {
constexpr DWORD kMaxLength = 0xFFFFFFFEu;  // the length and its NUL stay within 32 bits

[[noreturn]] void ThrowFileError(int err, const std::string& sysPath, const std::string& path)
{
    const DWORD code = SetLastErrorFromErrno(err, sysPath.c_str());
    AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(code)),
                          static_cast<LONG>(code), path.c_str());
}

[[noreturn]] void ThrowFileCode(DWORD code, const std::string& path)
{
    SetLastError(code);
    AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(code)),
                          static_cast<LONG>(code), path.c_str());
}

std::atomic<unsigned> g_tempCounter{0};
}  // namespace

LCFileBuf::LCFileBuf(const std::string& path) { Load(path); }

void LCFileBuf::Clear()
{
    std::vector<char>().swap(m_content);
    m_dwLength = m_dwCursor = m_dwGapSize = m_dwGapPos = 0;
    m_strPath.clear();
}

void LCFileBuf::Load(const std::string& path)
{
    Clear();
    m_strPath = path;
    const std::string sys = AppPathToSystem(path);
    const int fd = ::open(sys.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowFileError(errno, sys, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        ThrowFileError(err, sys, path);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        ThrowFileCode(ERROR_ACCESS_DENIED, path);
    }
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > kMaxLength) {
        ::close(fd);
        ThrowFileCode(ERROR_NOT_ENOUGH_MEMORY, path);
    }
    const size_t size = static_cast<size_t>(st.st_size);
    std::vector<char> content;
    try {
        content.resize(size + 1);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        AfxThrowMemoryException();
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, content.data() + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ThrowFileError(err, sys, path);
        }
        if (n == 0)
            break;  // the file became shorter: keep what was there
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    content.resize(done + 1);
    content[done] = '\0';
    m_content.swap(content);
    m_dwLength = static_cast<DWORD>(done);
}

void LCFileBuf::SaveBytes(const std::string& path, const char* data, size_t size)
{
    const std::string sys = AppPathToSystem(path);
    const std::string temp =
        sys + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(g_tempCounter++);
    // 0666 and the process's umask, as a plain create would give.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowFileError(errno, sys, path);
    struct stat old {};
    if (::stat(sys.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);  // keep the old file's permissions
    size_t done = 0;
    int err = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.c_str(), sys.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        ThrowFileError(err, sys, path);
    }
}

bool LCFileBuf::Save(const std::string& path)
{
    if (!path.empty())
        m_strPath = path;
    if (m_strPath.empty())
        return false;
    SaveBytes(m_strPath, GetContent(), m_dwLength);
    return true;
}

bool LCFileBuf::Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(AppPathToSystem(path).c_str(), &st) == 0;
}

void LCFileBuf::InsertGap(DWORD position, DWORD count, bool fromEnd)
{
    if (position > m_dwLength)
        position = m_dwLength;
    if (fromEnd)
        position = m_dwLength - position;
    m_dwGapSize = count;
    m_dwGapPos = position;
    if (count == 0)
        return;
    if (count > kMaxLength - m_dwLength)
        LCThrowOverflowException();
    try {
        if (m_content.empty())
            m_content.assign(1, '\0');
        m_content.insert(m_content.begin() + position, count, '\0');
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    m_dwLength += count;
}

void LCFileBuf::DeleteBytes(DWORD position, DWORD count)
{
    if (position >= m_dwLength || count == 0)
        return;
    if (count > m_dwLength - position)
        count = m_dwLength - position;
    m_content.erase(m_content.begin() + position, m_content.begin() + position + count);
    m_dwLength -= count;
}

char* LCFileBuf::NextLine()
{
    if (m_content.empty())
        return nullptr;
    char* const buf = m_content.data();
    DWORD c = m_dwCursor;
    if (c > 1 && c <= m_dwLength && buf[c - 1] == '\n' && buf[c - 2] == '\0')
        buf[c - 2] = '\r';  // undo the previous call's cut
    if (c > m_dwLength) {
        m_dwCursor = 0;
        return nullptr;
    }
    m_dwCursor = m_dwLength + 1;
    for (DWORD p = c + 1; p < m_dwLength; ++p) {
        if (buf[p] == '\n' && buf[p - 1] == '\r') {
            buf[p - 1] = '\0';
            m_dwCursor = p + 1;
            break;
        }
    }
    return buf + c;
}
