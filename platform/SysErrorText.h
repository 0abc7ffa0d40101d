// System error texts (in place of the system's message table): Russian, CP1251, no trailing line break.
#pragma once

#include <string>

#include "platform/WinTypes.h"

// The text of a system error code; empty when the system has none for it.
std::string SysErrorText(DWORD code);

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// Writes the text of `code` into buf (at most size - 1 characters and a NUL) and returns the number
// of characters written, 0 when there is no text (last error 317 then, as the system does).
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD code, DWORD languageId, LPSTR buf, DWORD size,
                     void* arguments);
