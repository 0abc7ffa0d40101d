// Stored passwords: a salted yescrypt hash in crypt's self-describing form ("$y$params$salt$hash"),
// or, in older files, the password itself in plain text.
#pragma once

#include <string>
#include <string_view>

// A new salted hash of the password (CP1251 bytes); false when no random salt or hash can be made.
bool SCRASHashPassword(std::string_view password, std::string& hash);
// True only for a value that parses fully as a yescrypt hash; anything else is a legacy plain value.
bool SCRASIsPasswordHash(std::string_view stored);
// Empty matches empty; a hash matches the password that hashes to it with its salt; a plain value
// matches itself byte for byte. Comparisons take the same time wherever the values differ.
bool SCRASPasswordMatches(std::string_view stored, std::string_view typed);
// Constant-time equality of two byte strings (the time depends on the lengths only).
bool SCRASEqualConstantTime(std::string_view a, std::string_view b);
