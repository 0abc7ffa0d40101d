// CP1251 <-> UTF-8: the one conversion used where text is shown or printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

std::string Cp1251ToUtf8(std::string_view cp1251);
// Characters without a CP1251 form, and malformed UTF-8, become '?'.
std::string Utf8ToCp1251(std::string_view utf8);

// One UTF-8 sequence at pos: its length with the code point, or 0 when it is malformed (cut short,
// overlong, a surrogate or beyond U+10FFFF). pos must be inside the text.
size_t Utf8DecodeOne(std::string_view utf8, size_t pos, uint32_t& cp);
// The CP1251 byte of a code point, or -1 when it has none.
int Cp1251FromCodePoint(uint32_t cp);

// The small letter of a CP1251 byte: Latin A-Z, Cyrillic А-Я (0xC0-0xDF), Ё (0xA8) and the other
// capitals of the code page (Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Є Ї І Ѕ); any other byte is returned as it is.
unsigned char Cp1251ToLower(unsigned char c);
// Two CP1251 texts equal when letters are compared without regard to case ("ПОСТ-1" = "пост-1").
bool Cp1251EqualNoCase(std::string_view a, std::string_view b);
// The text with every letter small (Cp1251ToLower): a key under which texts equal without regard
// to case are one.
std::string Cp1251FoldCase(std::string_view text);
