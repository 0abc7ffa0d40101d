// CP1251 <-> UTF-8: the one conversion used where text is shown or printed.
#pragma once

#include <string>
#include <string_view>

std::string Cp1251ToUtf8(std::string_view cp1251);
// Characters without a CP1251 form, and malformed UTF-8, become '?'.
std::string Utf8ToCp1251(std::string_view utf8);
