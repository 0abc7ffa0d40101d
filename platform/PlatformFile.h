// File calls over POSIX descriptors with the system's error codes as the thread's last error, whole
// transfers (short reads and writes are continued), and atomic replacement of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

// Desired access and creation dispositions of a file open.
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;

// The path with backslashes turned into the file system's separator.
std::string PlatformNativePath(const std::string& path);

// Every function below returns false (or -1) on failure and leaves the system error code as the
// thread's last error (ENOENT becomes 2, or 3 when the parent folder is missing).

// Opens a file; returns the descriptor or -1.
int PlatformOpenFile(const std::string& path, DWORD access, DWORD disposition);
bool PlatformCloseFile(int fd);
// Reads until n bytes or the end of the file; *done < n only at the end of the file.
bool PlatformReadFile(int fd, void* buf, size_t n, size_t* done);
// Writes all n bytes unless a call fails; *done counts what was written.
bool PlatformWriteFile(int fd, const void* buf, size_t n, size_t* done);
bool PlatformGetFileSize(int fd, uint64_t* size);
// Sets the length (extension reads as zeros); the position is left where it was.
bool PlatformSetFileSize(int fd, uint64_t size);
bool PlatformGetFilePosition(int fd, uint64_t* pos);
bool PlatformSetFilePosition(int fd, uint64_t pos);
bool PlatformSyncFile(int fd);

// Status of a path: exists (file or folder); size and folder flag when asked for.
bool PlatformPathExists(const std::string& path, uint64_t* size = nullptr, bool* isFolder = nullptr,
                        int64_t* mtime = nullptr);
bool PlatformRemoveFile(const std::string& path);
// Renames the file; fails (ERROR_FILE_EXISTS) rather than replace a file of the new name.
bool PlatformMoveFile(const std::string& from, const std::string& to);
// Puts a damaged file out of the way, kept: renamed to path + ".bad", or ".bad2" ... ".bad99" while
// an earlier copy (or a companion of one) holds the name; an earlier copy is never replaced. Each
// companion that exists (path + suffix, a database's journal) moves along to the new name + suffix.
// The new name in aside; false, with every file where it was, when no name is free or a move fails.
bool PlatformMoveAside(const std::string& path, std::string& aside, std::initializer_list<const char*> companions = {});

// A new version of a file written beside it and put in its place in one step: the temporary file
// ("<name>.~" and six random letters or digits) is in the same folder, flushed to disk and renamed
// over the target; the old file stays intact until the rename, and the temporary file is removed on
// every failure and on Abort. One that a killed process left is removed by the next save of the file.
class PlatformAtomicFile {
public:
    PlatformAtomicFile() = default;
    ~PlatformAtomicFile();
    PlatformAtomicFile(const PlatformAtomicFile&) = delete;
    PlatformAtomicFile& operator=(const PlatformAtomicFile&) = delete;

    // Creates the (empty) temporary file; its descriptor is open for reading and writing.
    bool Begin(const std::string& target);
    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& TempPath() const { return m_temp; }
    // Flushes, closes and renames over the target; on failure the temporary file is removed.
    bool Commit();
    // Closes and removes the temporary file; the target is not touched.
    void Abort();

private:
    void Forget();

    int m_fd = -1;
    std::string m_target;  // native form
    std::string m_temp;
};

// Removes the temporary files that interrupted atomic saves left in the folder: those of the file
// name, or of every file when name is empty (never one a save of this process is writing). Returns
// how many went.
int PlatformRemoveStaleTempFiles(const std::string& folder, const std::string& name = std::string());

// The names of the regular files in the folder, in byte order; none when it cannot be read.
std::vector<std::string> PlatformListFiles(const std::string& folder);

// Replaces the file with the bytes atomically.
bool PlatformSaveFileAtomic(const std::string& path, const void* data, size_t size);

// Fault injection for tests: the hook is asked before each call and returns an errno value to fail
// the call with (0: go on; EINTR: the call is interrupted and retried). For Read and Write, *n is
// the size of the coming system call, which the hook may lower to make it a short transfer.
// nullptr removes the hook. Returns the previous hook.
enum class PlatformFileOp { Open, Read, Write, Seek, Truncate, Sync, Rename, Close };
using PlatformFileFaultFn = int (*)(PlatformFileOp op, size_t* n);
PlatformFileFaultFn PlatformSetFileFaultHook(PlatformFileFaultFn fn);

// Fault injection for tests by path: asked before each open of a file with its native path, returns
// an errno value to fail the open with (0: go on). nullptr removes the hook. Returns the previous one.
using PlatformOpenFaultFn = int (*)(const char* nativePath);
PlatformOpenFaultFn PlatformSetOpenFaultHook(PlatformOpenFaultFn fn);
