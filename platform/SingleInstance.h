// The single-instance lock (in place of a named mutex created initially owned): a lock file named
// after the mutex in a folder only this user can write. The lock is an flock on the open file, so
// the system releases it when the process ends however it ends.
#pragma once

#include <string>

#include "platform/WinTypes.h"

// Takes the lock of the name. Returns a handle, or null when the lock folder or file cannot be
// made (last error set). When another holder has it, the handle is still returned and the last
// error is ERROR_ALREADY_EXISTS, as the named mutex reports it.
HANDLE CreateMutexA(void* attributes, BOOL initialOwner, LPCSTR name);
// Releases the lock and closes the file.
BOOL CloseMutexHandle(HANDLE handle);

// The folder of the lock files: $XDG_RUNTIME_DIR when it is ours and not writable by others, else
// /tmp/vesksys-<uid> made with mode 0700. When that one exists and is not ours or is writable by
// others, a folder of this user's own is used ($HOME/.vesksys, else a new one beside /tmp/vesksys-
// <uid>) and TakeInstanceLockNotice says why. Tests set a folder of their own; an empty text restores
// the default.
void SetInstanceLockFolder(const std::string& folder);
std::string GetInstanceLockFolder();
// Why the default lock folder was not used (empty when it was); emptied by the call.
std::string TakeInstanceLockNotice();
// The choice behind the default folder: the runtime folder when it is private, else the shared one
// (made with mode 0700), else home + "/.vesksys" or a new folder beside the shared one, with notice
// saying why the shared one was not used. Empty when no folder is fit.
std::string ChooseInstanceLockFolder(const std::string& runtime, const std::string& shared, const std::string& home,
                                     std::string& notice);
