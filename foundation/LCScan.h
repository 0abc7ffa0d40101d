// A number of an installation file read as sscanf reads "%u" (base 10) or "%x" (base 16): leading
// blanks, a sign, for hex a "0x" prefix, then the digits, kept modulo 2^32 as the conversion stores
// them.
#pragma once

#include <string>

enum class LCScan {
    None,     // no digit: the conversion reads nothing
    Whole,    // it stops at a blank or at the end (or at the "h" of a value written "%02Xh")
    Partial,  // it stops at anything else: what follows was not written by the system
};

// `out` is set unless nothing reads; `beyond` (when given) tells digits past 32 bits; `stop` (when
// given) gets where the digits ended.
LCScan LCScanValue(const char* text, int base, bool hSuffix, unsigned int& out, bool* beyond = nullptr,
                   const char** stop = nullptr);
// Whether only blanks follow (a number read whole by its conversion may still have text after them).
bool LCScanOnlyBlanks(const char* text);

// A value read in part, or with digits past 32 bits, named with what was taken: "<what> "<text>"
// прочитан как <taken>" or "<what> "<text>" больше 32 бит, принят <taken>" (feminine forms for a
// feminine `what`); empty for a value read whole within 32 bits, or not read at all.
std::string LCScanNote(const char* what, const std::string& text, LCScan scan, bool beyond, const std::string& taken,
                       bool feminine = false);
