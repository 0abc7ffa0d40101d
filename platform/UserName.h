// The name of the account running the process (in place of GetUserNameA), in CP1251.
#pragma once

#include <string>

#include "platform/WinTypes.h"


// Copies the name with its NUL into the buffer; *size is the buffer's size on entry and the
// length with the NUL on return. FALSE with ERROR_INSUFFICIENT_BUFFER (and *size the needed size)
// when it does not fit.
BOOL GetUserNameA(LPSTR buffer, DWORD* size);

// Tests: an account name to report in place of the system's; null restores the system's.
void SetUserNameOverride(const char* cp1251Name);
