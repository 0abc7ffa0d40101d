#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/LastError.h"

namespace {

std::mutex g_mutex;
std::string g_folder;

struct InstanceLock {
    int fd = -1;
};

// A folder is fit for the lock when it is a real folder, owned by this user and not writable by
// group or others (nobody else can plant or remove the lock file).
bool FolderIsPrivate(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes the folder with mode 0700 unless it exists; true when it is then fit for the lock, else
// the reason it is not.
bool PrivateFolder(const std::string& dir, std::string& why)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "папка \"" + dir + "\" не создана: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        why = "\"" + dir + "\" не является папкой";
    else if (st.st_uid != ::getuid())
        why = "папка \"" + dir + "\" принадлежит другому пользователю";
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        why = "в папку \"" + dir + "\" могут писать другие пользователи";
    else
        return true;
    return false;
}

std::string g_notice;

std::string DefaultFolder()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    return ChooseInstanceLockFolder(xdg ? xdg : "", "/tmp/vesksys-" + std::to_string(::getuid()),
                                    std::getenv("HOME") ? std::getenv("HOME") : "", g_notice);
}

}  // namespace

std::string ChooseInstanceLockFolder(const std::string& runtime, const std::string& shared, const std::string& home,
                                     std::string& notice)
{
    if (!runtime.empty() && FolderIsPrivate(runtime))
        return runtime;
    std::string why;
    if (PrivateFolder(shared, why))
        return shared;
    // The shared place cannot be trusted: a folder of this user's own takes its place.
    std::string own;
    std::string ignored;
    if (!home.empty() && FolderIsPrivate(home)) {
        own = home + "/.vesksys";
        if (!PrivateFolder(own, ignored))
            own.clear();
    }
    if (own.empty()) {
        std::string tmpl = shared + "-XXXXXX";
        if (::mkdtemp(tmpl.data()))
            own = tmpl;
    }
    if (own.empty())
        return {};
    notice = "Папка блокировки повторного запуска не используется: " + why + ".\nИспользуется папка \"" + own + "\".";
    return own;
}

void SetInstanceLockFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folder = folder;
}

std::string GetInstanceLockFolder()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_folder.empty())
        return g_folder;
    return DefaultFolder();
}

std::string TakeInstanceLockNotice()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string text;
    text.swap(g_notice);
    return text;
}

HANDLE CreateMutexA(void*, BOOL, LPCSTR name)
{
    const std::string folder = GetInstanceLockFolder();
    if (folder.empty() || !name || !*name) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::string path = folder + "/" + name + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastErrorFromErrno(errno, path.c_str());
        return nullptr;
    }
    auto* handle = new InstanceLock{fd};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
        SetLastErrorFromErrno(errno, path.c_str());
        ::close(fd);
        delete handle;
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL CloseMutexHandle(HANDLE handle)
{
    auto* lock = static_cast<InstanceLock*>(handle);
    if (!lock)
        return FALSE;
    // Closing the descriptor drops the flock when this process held it.
    ::close(lock->fd);
    delete lock;
    return TRUE;
}
