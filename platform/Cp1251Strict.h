// Typed text (UTF-8 from the toolkit or a command line) to CP1251 where a wrong byte would matter:
// logins and passwords. Unlike Utf8ToCp1251 nothing is replaced by '?'.
#pragma once

#include <string>
#include <string_view>

// False, with out emptied, when the text is malformed UTF-8, holds a character that CP1251 lacks,
// or holds a NUL (it would cut the stored string short).
bool Utf8ToCp1251Strict(std::string_view utf8, std::string& out);
