/*
 * Converts text between CP1251 and UTF-8 by way of Unicode code points, one character at a time,
 * and compares CP1251 text without regard to case. ToUnicode and FromUnicode share the table kHigh
 * and are inverses over all 256 bytes, so CP1251 text survives a round trip through UTF-8. Case
 * folding works directly on the bytes and needs no conversion. Nothing here keeps state between
 * calls.
 */
#include "platform/Cp1251.h"

#include <cstdint>

namespace {
// Unicode code points of CP1251 bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr uint16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// The two regular ranges are computed and only the middle one is looked up: 0xC6 gives 0x0410 + 6
// = U+0416.
uint32_t ToUnicode(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return 0x0410u + (b - 0xC0u);
    return kHigh[b - 0x80];
}

int FromUnicode(uint32_t cp)
{
    if (cp < 0x80)
        return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<int>(0xC0 + (cp - 0x0410));
    // The index is the byte's distance from 0x80: U+20AC stands at index 8 and gives 0x88.
    for (int i = 0; i < 64; ++i)
        if (kHigh[i] == cp)
            return 0x80 + i;
    return -1;
}

// Three bytes are enough because the largest code point ToUnicode returns is U+2122. U+0410
// becomes 0xD0 0x90.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251)
{
    std::string out;
    out.reserve(cp1251.size() * 2);
    for (char c : cp1251)
        AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// The lead byte gives the length and the smallest value that length may carry; each following byte
// adds six bits. 0xD0 0x90 starts as 0x10 and ends as 0x410. 0xC0 0x80 yields 0, below the minimum
// 0x80, and is refused. After a result of 0, cp may hold a partial value and must not be used.
size_t Utf8DecodeOne(std::string_view utf8, size_t pos, uint32_t& cp)
{
    const auto b = static_cast<unsigned char>(utf8[pos]);
    size_t len = 0;
    uint32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    if ((b & 0xE0) == 0xC0) {
        cp = b & 0x1F;
        len = 2;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0F;
        len = 3;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        cp = b & 0x07;
        len = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (pos + len > utf8.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto cb = static_cast<unsigned char>(utf8[pos + k]);
        if ((cb & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (cb & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are malformed.
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    return len;
}

int Cp1251FromCodePoint(uint32_t cp)
{
    return FromUnicode(cp);
}

std::string Utf8ToCp1251(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = 0;
        const size_t len = Utf8DecodeOne(utf8, i, cp);
        if (len == 0) {
            out += '?';
            // Only one byte is skipped, so decoding resumes at the next valid character. A lone
            // 0xE2 0x82 therefore gives two question marks, while a valid character without a
            // CP1251 form gives one.
            ++i;
            continue;
        }
        const int c = FromUnicode(cp);
        out += c < 0 ? '?' : static_cast<char>(c);
        i += len;
    }
    return out;
}

unsigned char Cp1251ToLower(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))  // Latin and А-Я: the small letter is 0x20 on
        return static_cast<unsigned char>(c + 0x20);
    // These pairs lie at differing distances, so they are listed: 0x81 moves by 2, 0xA3 by 0x19.
    switch (c) {
    case 0x80: return 0x90;  // Ђ
    case 0x81: return 0x83;  // Ѓ
    case 0x8A: case 0x8C: case 0x8D: case 0x8E: case 0x8F:
        return static_cast<unsigned char>(c + 0x10);  // Љ Њ Ќ Ћ Џ
    case 0xA1: return 0xA2;  // Ў
    case 0xA3: return 0xBC;  // Ј
    case 0xA5: return 0xB4;  // Ґ
    case 0xA8: case 0xAA: case 0xAF:
        return static_cast<unsigned char>(c + 0x10);  // Ё Є Ї
    case 0xB2: return 0xB3;  // І
    case 0xBD: return 0xBE;  // Ѕ
    default: return c;
    }
}

std::string Cp1251FoldCase(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        c = static_cast<char>(Cp1251ToLower(static_cast<unsigned char>(c)));
    return folded;
}

bool Cp1251EqualNoCase(std::string_view a, std::string_view b)
{
    // Folding maps one byte to one byte, so texts of different length can never be equal.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Cp1251ToLower(static_cast<unsigned char>(a[i])) != Cp1251ToLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
