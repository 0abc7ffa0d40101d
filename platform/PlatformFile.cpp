/*
 * Wraps POSIX file calls, with Fail turning errno into the thread's last error and a false result.
 * Paths are converted by PlatformNativePath before use. PlatformAtomicFile writes beside its
 * target: Begin creates a temporary file, the caller writes to its descriptor, and Commit syncs,
 * closes and renames it over the target, while Abort or the destructor discards an unfinished one.
 * Several operations ask a fault hook before the real call, so a test can make them fail.
 */
#include "platform/PlatformFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <dirent.h>
#include <mutex>
#include <set>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/LastError.h"

namespace {

std::atomic<PlatformFileFaultFn> g_fault{nullptr};
std::atomic<PlatformOpenFaultFn> g_openFault{nullptr};

// The errno the test hook wants this call to fail with, 0 to go on; a transfer's hook may also
// shorten *n.
int Fault(PlatformFileOp op, size_t* n = nullptr)
{
    const PlatformFileFaultFn fn = g_fault.load(std::memory_order_relaxed);
    if (!fn)
        return 0;
    size_t dummy = 0;
    return fn(op, n ? n : &dummy);
}

bool Fail(int err, const char* path = nullptr)
{
    SetLastErrorFromErrno(err, path);
    return false;
}

// Names the folder that holds a path: "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& native)
{
    const auto slash = native.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : native.substr(0, slash);
}

// Temporary files of the saves running in this process: never taken for left-overs.
std::mutex g_tempsMutex;
std::set<std::string> g_temps;

constexpr const char* kTempMark = ".~";
constexpr size_t kTempRandom = 6;

// "<name>.~" and six letters or digits: the temporary file of an atomic save of <name>.
bool IsTempOf(const std::string& entry, const std::string& name)
{
    // The length check comes first, so exactly six characters are left to test: "a.txt.~Xy12Z9"
    // belongs to "a.txt", "a.txt.~old" does not.
    const std::string head = name + kTempMark;
    if (entry.size() != head.size() + kTempRandom || entry.compare(0, head.size(), head) != 0)
        return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(head.size()), entry.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Flushes the directory entry itself; a rename can otherwise be lost in a power cut even though
// the file's data was synced. A failure is ignored, because the rename has already taken place.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

PlatformFileFaultFn PlatformSetFileFaultHook(PlatformFileFaultFn fn) { return g_fault.exchange(fn); }
PlatformOpenFaultFn PlatformSetOpenFaultHook(PlatformOpenFaultFn fn) { return g_openFault.exchange(fn); }

std::string PlatformNativePath(const std::string& path)
{
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

int PlatformOpenFile(const std::string& path, DWORD access, DWORD disposition)
{
    const std::string native = PlatformNativePath(path);
    int flags = O_CLOEXEC;
    const bool rd = (access & GENERIC_READ) != 0;
    const bool wr = (access & GENERIC_WRITE) != 0;
    flags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    default: break;
    }
    const PlatformOpenFaultFn openFault = g_openFault.load(std::memory_order_relaxed);
    // The hook that sees the path is asked first; the general Open hook runs only when it returns
    // 0.
    int err = openFault ? openFault(native.c_str()) : 0;
    if (err == 0)
        err = Fault(PlatformFileOp::Open);
    if (err) {
        Fail(err, native.c_str());
        return -1;
    }
    int fd;
    do {
        fd = ::open(native.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Fail(errno, native.c_str());
        return -1;
    }
    // open() accepts a folder for reading, so folders are turned away here and the descriptor is
    // closed before failing.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        Fail(EISDIR);
        return -1;
    }
    SetLastError(ERROR_SUCCESS);
    return fd;
}

bool PlatformCloseFile(int fd)
{
    // An injected failure still closes the real descriptor, so the caller must treat fd as gone
    // after either result.
    if (const int err = Fault(PlatformFileOp::Close)) {
        ::close(fd);
        return Fail(err);
    }
    // After close() the descriptor is gone whatever it returns; EINTR is not retried.
    if (::close(fd) != 0 && errno != EINTR)
        return Fail(errno);
    return true;
}

// Loops because read() may return fewer bytes than asked. End of file is success with *done below
// n: asking 100 bytes of a 30-byte file gives true and 30. After an error *done still holds what
// was read before it.
bool PlatformReadFile(int fd, void* buf, size_t n, size_t* done)
{
    size_t got = 0;
    bool ok = true;
    while (got < n) {
        size_t ask = n - got;
        if (const int err = Fault(PlatformFileOp::Read, &ask)) {
            if (err == EINTR)
                continue;
            ok = Fail(err);
            break;
        }
        const ssize_t r = ::read(fd, static_cast<char*>(buf) + got, ask);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            ok = Fail(errno);
            break;
        }
        if (r == 0)
            break;
        got += static_cast<size_t>(r);
    }
    if (done)
        *done = got;
    return ok;
}

bool PlatformWriteFile(int fd, const void* buf, size_t n, size_t* done)
{
    size_t put = 0;
    bool ok = true;
    // Short writes are continued: if 60 of 100 bytes are accepted, the next round asks for 40 at
    // offset 60. An interrupted call is repeated without counting anything.
    while (put < n) {
        size_t ask = n - put;
        if (const int err = Fault(PlatformFileOp::Write, &ask)) {
            if (err == EINTR)
                continue;
            ok = Fail(err);
            break;
        }
        const ssize_t w = ::write(fd, static_cast<const char*>(buf) + put, ask);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            ok = Fail(errno);
            break;
        }
        // A write of 0 bytes makes no progress, so it is reported as a full disk instead of
        // looping forever.
        if (w == 0) {
            ok = Fail(ENOSPC);
            break;
        }
        put += static_cast<size_t>(w);
    }
    if (done)
        *done = put;
    return ok;
}

bool PlatformGetFileSize(int fd, uint64_t* size)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Fail(errno);
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool PlatformSetFileSize(int fd, uint64_t size)
{
    // off_t is signed, so a larger value would turn negative in the cast below.
    if (size > static_cast<uint64_t>(INT64_MAX))
        return Fail(EINVAL);
    if (const int err = Fault(PlatformFileOp::Truncate))
        return Fail(err);
    int r;
    do {
        r = ::ftruncate(fd, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    return r == 0 ? true : Fail(errno);
}

bool PlatformGetFilePosition(int fd, uint64_t* pos)
{
    const off_t p = ::lseek(fd, 0, SEEK_CUR);
    if (p < 0)
        return Fail(errno);
    *pos = static_cast<uint64_t>(p);
    return true;
}

bool PlatformSetFilePosition(int fd, uint64_t pos)
{
    if (pos > static_cast<uint64_t>(INT64_MAX))
        return Fail(EINVAL);
    if (const int err = Fault(PlatformFileOp::Seek))
        return Fail(err);
    return ::lseek(fd, static_cast<off_t>(pos), SEEK_SET) >= 0 ? true : Fail(errno);
}

bool PlatformSyncFile(int fd)
{
    if (const int err = Fault(PlatformFileOp::Sync))
        return Fail(err);
    return ::fsync(fd) == 0 ? true : Fail(errno);
}

// Follows symbolic links, so a dangling link counts as missing. False covers any stat failure, not
// just absence; the last error tells them apart. Outputs may be null and stay untouched on
// failure.
bool PlatformPathExists(const std::string& path, uint64_t* size, bool* isFolder, int64_t* mtime)
{
    const std::string native = PlatformNativePath(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0)
        return Fail(errno, native.c_str());
    if (size)
        *size = static_cast<uint64_t>(st.st_size);
    if (isFolder)
        *isFolder = S_ISDIR(st.st_mode);
    if (mtime)
        *mtime = static_cast<int64_t>(st.st_mtime);
    return true;
}

bool PlatformMoveFile(const std::string& from, const std::string& to)
{
    const std::string src = PlatformNativePath(from), dst = PlatformNativePath(to);
    // The new name is never replaced; a file system without that rename takes a link instead.
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) != 0) {
        // Only EINVAL and ENOSYS are taken to mean that the flag is unsupported; other errors, an
        // existing target included, are final. link() also refuses an existing name, so the
        // fallback keeps the no-replace rule.
        if (errno != EINVAL && errno != ENOSYS)
            return Fail(errno, dst.c_str());
        if (::link(src.c_str(), dst.c_str()) != 0)
            return Fail(errno, dst.c_str());
        if (::unlink(src.c_str()) != 0) {
            // Saved first because the next unlink may overwrite errno. Removing the new link keeps
            // the file from staying under two names.
            const int err = errno;
            ::unlink(dst.c_str());
            return Fail(err, src.c_str());
        }
    }
    SyncFolder(FolderOf(dst));
    return true;
}

// Moves a file and its companions to the first free name from path.bad, path.bad2 up to
// path.bad99. Companions are suffixes added to both names: "x.db" with "-log" becomes "x.db.bad"
// and "x.db.bad-log". A name is free only when none of its companion names exist either. On
// success aside holds the name used.
bool PlatformMoveAside(const std::string& path, std::string& aside, std::initializer_list<const char*> companions)
{
    for (int n = 1; n < 100; ++n) {
        aside = n == 1 ? path + ".bad" : path + ".bad" + std::to_string(n);
        bool free = !PlatformPathExists(aside);
        for (const char* c : companions)
            free = free && !PlatformPathExists(aside + c);
        if (!free)
            continue;
        if (!PlatformMoveFile(path, aside)) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;  // taken since the check
            return false;
        }
        for (auto c = companions.begin(); c != companions.end(); ++c) {
            if (!PlatformPathExists(path + *c) || PlatformMoveFile(path + *c, aside + *c))
                continue;
            // A companion left behind would be taken for the next file's own: undo the whole move.
            const DWORD err = GetLastError();
            // Moves back the companions before c, the ones already handled, and then the file
            // itself. These calls can change the last error, so err was saved beforehand.
            for (auto back = companions.begin(); back != c; ++back)
                if (PlatformPathExists(aside + *back))
                    PlatformMoveFile(aside + *back, path + *back);
            PlatformMoveFile(aside, path);
            SetLastError(err);
            return false;
        }
        return true;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

bool PlatformRemoveFile(const std::string& path)
{
    const std::string native = PlatformNativePath(path);
    return ::unlink(native.c_str()) == 0 ? true : Fail(errno, native.c_str());
}

// ---------------------------------------------------------------------------------------------------
// PlatformAtomicFile

PlatformAtomicFile::~PlatformAtomicFile() { Abort(); }

bool PlatformAtomicFile::Begin(const std::string& target)
{
    Abort();
    m_target = PlatformNativePath(target);
    struct stat st {};
    mode_t mode = 0644;
    // An existing target passes its permission bits on to the replacement; a new file gets 0644.
    // Otherwise the rename would leave the target with the owner-only mode that mkostemp gives.
    if (::stat(m_target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Fail(EISDIR);
        mode = st.st_mode & 07777;
    }
    if (const int err = Fault(PlatformFileOp::Open))
        return Fail(err, m_target.c_str());
    // What an interrupted save of this file left behind goes first.
    PlatformRemoveStaleTempFiles(FolderOf(m_target), m_target.substr(m_target.find_last_of('/') + 1));
    // The temporary file sits in the target's own folder because rename() cannot cross file
    // systems. mkostemp replaces the six X in place, so tmpl then holds the real name.
    std::string tmpl = m_target + kTempMark + std::string(kTempRandom, 'X');
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(errno, m_target.c_str());
    ::fchmod(fd, mode);
    m_fd = fd;
    m_temp = tmpl;
    {
        std::lock_guard<std::mutex> lock(g_tempsMutex);
        g_temps.insert(m_temp);
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

// The sync must precede the rename, or a crash could leave the target name on content that never
// reached the disk. Each failure removes the temporary file and leaves the old target as it was.
// Calling this without an open save fails with ERROR_INVALID_HANDLE.
bool PlatformAtomicFile::Commit()
{
    if (m_fd < 0)
        return Fail(EBADF);
    if (!PlatformSyncFile(m_fd)) {
        const DWORD code = GetLastError();
        Abort();
        SetLastError(code);
        return false;
    }
    const int fd = m_fd;
    // Cleared before closing, so that a later Abort or the destructor cannot close the same number
    // again, by then possibly another file's.
    m_fd = -1;
    if (!PlatformCloseFile(fd)) {
        const DWORD code = GetLastError();
        ::unlink(m_temp.c_str());
        Forget();
        m_temp.clear();
        SetLastError(code);
        return false;
    }
    int err = Fault(PlatformFileOp::Rename);
    if (!err && ::rename(m_temp.c_str(), m_target.c_str()) != 0)
        err = errno;
    if (err) {
        ::unlink(m_temp.c_str());
        Forget();
        m_temp.clear();
        return Fail(err, m_target.c_str());
    }
    Forget();
    m_temp.clear();
    SyncFolder(FolderOf(m_target));
    return true;
}

// Has to run before m_temp is cleared, since m_temp is the key being erased.
void PlatformAtomicFile::Forget()
{
    std::lock_guard<std::mutex> lock(g_tempsMutex);
    g_temps.erase(m_temp);
}

// Can be called repeatedly and after Commit: descriptor and name are each tested and then reset,
// so a finished save has nothing left to undo.
void PlatformAtomicFile::Abort()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        Forget();
        m_temp.clear();
    }
}

// Writing touches only the temporary file, so a failure at any step leaves the old content in
// place.
bool PlatformSaveFileAtomic(const std::string& path, const void* data, size_t size)
{
    PlatformAtomicFile file;
    if (!file.Begin(path))
        return false;
    size_t done = 0;
    if (!PlatformWriteFile(file.Fd(), data, size, &done)) {
        const DWORD code = GetLastError();
        file.Abort();
        SetLastError(code);
        return false;
    }
    return file.Commit();
}

std::vector<std::string> PlatformListFiles(const std::string& folder)
{
    std::vector<std::string> names;
    const std::string dir = PlatformNativePath(folder.empty() ? std::string(".") : folder);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return names;
    while (const dirent* e = ::readdir(d)) {
        struct stat st {};
        // Flag 0 follows symbolic links, so a link to a regular file is listed, while folders, "."
        // and ".." are dropped.
        if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
            names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// An empty name accepts temporary files of any target in the folder, a given one only its own. A
// folder that cannot be opened counts as 0 removed.
int PlatformRemoveStaleTempFiles(const std::string& folder, const std::string& name)
{
    const std::string dir = PlatformNativePath(folder.empty() ? std::string(".") : folder);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string entry = e->d_name;
        // The last mark is used because a target's own name may contain one: "a.~b.~Xy12Z9"
        // belongs to "a.~b". A mark at position 0 leaves no target name, so the entry is skipped.
        const size_t mark = entry.rfind(kTempMark);
        if (mark == std::string::npos || mark == 0)
            continue;
        const std::string target = entry.substr(0, mark);
        if ((!name.empty() && target != name) || !IsTempOf(entry, target))
            continue;
        const std::string path = dir + (dir.back() == '/' ? "" : "/") + entry;
        {
            std::lock_guard<std::mutex> lock(g_tempsMutex);
            if (g_temps.count(path))
                continue;  // a save of this process is writing it
        }
        struct stat st {};
        // lstat does not follow links, so symbolic links are left alone, as are files of other
        // users. Only successful deletions are counted.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
            ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(d);
    return removed;
}
