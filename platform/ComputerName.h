// The computer's name (GetComputerName stand-in): the host name up to its first dot.
#pragma once

#include <string>

#include "platform/WinTypes.h"

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

// At most MAX_COMPUTERNAME_LENGTH bytes; false, with the last error set, when the system does not say.
BOOL GetComputerNameA(std::string& name);
