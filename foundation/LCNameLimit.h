// The longest name read from an installation file that the system keeps: a longer one is damage,
// cut to this many bytes (CP1251 has one byte a character) and named by its reader.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t LCNAME_MAX = 255;

// Cuts the name to LCNAME_MAX bytes; true when it was longer (its length before is `length`).
inline bool LCCutName(std::string& name, size_t* length = nullptr)
{
    if (length)
        *length = name.size();
    if (name.size() <= LCNAME_MAX)
        return false;
    name.resize(LCNAME_MAX);
    return true;
}
