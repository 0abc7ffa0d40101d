// The thread's last system error, with errno mapped to the system error codes.
#pragma once

#include "platform/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD code);

// Maps an errno value to a system error code. For ENOENT the path, when given, decides between
// "file not found" (2) and "path not found" (3, the parent folder is missing).
DWORD MapErrno(int err, const char* path = nullptr);

// Sets the last error from errno (or the given value) and returns the mapped code.
DWORD SetLastErrorFromErrno(int err, const char* path = nullptr);
