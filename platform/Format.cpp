/*
 * Formats printf-style arguments in two passes, one to measure and one to write. An empty result
 * and a formatting error both come back as an empty string.
 */
#include "platform/Format.h"

#include <cstdio>

std::string StrFormatV(const char* fmt, va_list args)
{
    va_list copy;
    // Measuring consumes a va_list, so it gets a copy and args stays fresh for the writing pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

std::string StrFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out = StrFormatV(fmt, args);
    va_end(args);
    return out;
}

std::string PtrHex(const void* p)
{
    return StrFormat("%0*" PRIXPTR, static_cast<int>(sizeof(void*) * 2), reinterpret_cast<uintptr_t>(p));
}
