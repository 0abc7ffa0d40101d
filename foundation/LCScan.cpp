/*
 * Reads an unsigned 32-bit number from the front of a text and reports how its digits ended.
 * LCScanValue does the reading, LCScanOnlyBlanks can check the rest from the stop position, and
 * LCScanNote turns a partial or oversized result into a warning text.
 */
#include "foundation/LCScan.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitOf(char c, int base)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    return d < base ? d : -1;
}

}  // namespace

bool LCScanOnlyBlanks(const char* text)
{
    while (text && IsBlank(*text))
        ++text;
    return !text || *text == '\0';
}

LCScan LCScanValue(const char* text, int base, bool hSuffix, unsigned int& out, bool* beyond, const char** stop)
{
    if (beyond)
        *beyond = false;
    if (!text)
        return LCScan::None;
    while (IsBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    // The prefix is skipped only when a hex digit follows: "0x1F" gives 31, while "0xg" reads the
    // 0 and stops at the x as Partial.
    if (base == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && DigitOf(text[2], 16) >= 0)
        text += 2;
    unsigned int v = 0;
    unsigned long long wide = 0;
    const char* digits = text;
    for (int d; (d = DigitOf(*text, base)) >= 0; ++text) {
        v = v * static_cast<unsigned int>(base) + static_cast<unsigned int>(d);
        // Stops growing once past 32 bits, so a long run of digits cannot wrap it back into range.
        if (wide <= 0xFFFFFFFFull)
            wide = wide * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    if (stop)
        *stop = text;
    if (text == digits)
        return LCScan::None;
    // "-1" gives 4294967295 with beyond still false, as that looks at the digits alone.
    out = negative ? 0u - v : v;
    if (beyond)
        *beyond = wide > 0xFFFFFFFFull;
    if (*text == '\0' || IsBlank(*text) || (hSuffix && (*text == 'h' || *text == 'H')))
        return LCScan::Whole;
    return LCScan::Partial;
}

std::string LCScanNote(const char* what, const std::string& text, LCScan scan, bool beyond, const std::string& taken,
                       bool feminine)
{
    if (scan == LCScan::None || (scan == LCScan::Whole && !beyond))
        return {};
    const char* how = scan == LCScan::Partial ? (feminine ? "прочитана как" : "прочитан как")
                                              : (feminine ? "больше 32 бит, принята" : "больше 32 бит, принят");
    return std::string(what) + " \"" + text + "\" " + how + " " + taken;
}
