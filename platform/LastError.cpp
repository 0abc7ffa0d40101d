/*
 * Keeps a last error code per thread and translates errno values into system error codes. A
 * failing call hands its errno to SetLastErrorFromErrno, which maps it, stores the code for the
 * calling thread and returns it. GetLastError does not reset the code, so it stays until the same
 * thread sets another.
 */
#include "platform/LastError.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace {
thread_local DWORD t_lastError = 0;

// Cuts off the last component and asks whether the rest is a folder: "data\new\x.txt" checks
// "data/new". Trailing slashes go first, or "data/new/" would check "data/new" instead of "data".
bool ParentFolderExists(const char* path)
{
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.find_last_of('/');
    if (slash == std::string::npos)
        return true;  // relative name in the current folder
    const std::string parent = slash == 0 ? std::string("/") : p.substr(0, slash);
    struct stat st {};
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

DWORD MapErrno(int err, const char* path)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    // The stat in ParentFolderExists may change errno, which does no harm because err was passed
    // by value.
    case ENOENT: return (path && !ParentFolderExists(path)) ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_BUSY;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ETIMEDOUT: return WAIT_TIMEOUT;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ENODEV:
    case ENXIO: return ERROR_DEVICE_NOT_CONNECTED;
    case EIO: return ERROR_GEN_FAILURE;
    case ESPIPE: return ERROR_SEEK;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;  // a symbolic link where none may be
    default: return ERROR_GEN_FAILURE;
    }
}

DWORD SetLastErrorFromErrno(int err, const char* path)
{
    const DWORD code = MapErrno(err, path);
    SetLastError(code);
    return code;
}
