// printf-style formatting into std::string, checked by the compiler. Write 32-bit values with "%u"
// or "%X" (or the PRI*32 macros), 64-bit ones with PRIu64/PRIX64, never "%lu" on a DWORD.
#pragma once

#include <cinttypes>
#include <cstdarg>
#include <string>

std::string StrFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* fmt, va_list args);

// A pointer as upper-case hexadecimal at the full width of a pointer (16 digits on 64-bit).
std::string PtrHex(const void* p);
