/*
 * Locates the digit runs of a printed number around its point and exponent marker, then edits them
 * from the end of the string to the front. The helpers report half-open ranges, or npos when there
 * are no digits, and the main routine decides from these what to erase or insert. Which parts held
 * digits decides the final fallback to a plain zero.
 */
#include "ui/LCStaticGraphText.h"

namespace {

constexpr size_t npos = std::string::npos;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// First run of digits in [from, to): its start and end, or npos.
void FirstRun(const std::string& s, size_t from, size_t to, size_t& start, size_t& end)
{
    start = end = npos;
    for (size_t i = from; i < to; ++i) {
        if (IsDigit(s[i])) {
            start = i;
            end = i;
            while (end < to && IsDigit(s[end]))
                ++end;
            return;
        }
    }
}

// Last run of digits in [from, to).
void LastRun(const std::string& s, size_t from, size_t to, size_t& start, size_t& end)
{
    start = end = npos;
    for (size_t i = to; i > from; --i) {
        if (IsDigit(s[i - 1])) {
            end = i;
            start = i - 1;
            while (start > from && IsDigit(s[start - 1]))
                --start;
            return;
        }
    }
}

}  // namespace

void NormalizeNumberText(std::string& s)
{
    const size_t len = s.size();
    const size_t point = s.find('.');
    const size_t markerFrom = point == npos ? 0 : point + 1;
    const size_t marker = s.find_first_of("eE", markerFrom);

    size_t intStart, intEnd;
    // Takes the digit run nearest before the point or marker, so digits further left stay as they
    // are: "T1 020.50" becomes "T1 20.5".
    if (point != npos)
        LastRun(s, 0, point, intStart, intEnd);
    else if (marker != npos)
        LastRun(s, 0, marker, intStart, intEnd);
    else
        FirstRun(s, 0, len, intStart, intEnd);

    size_t fracStart = npos, fracEnd = npos;
    if (point != npos)
        FirstRun(s, point + 1, marker == npos ? len : marker, fracStart, fracEnd);

    // Right to left, so that the positions found above stay valid.
    bool hasExp = false;
    // For example "007.500e+003" turns into "007.500e+3" here, then "007.5e+3" and last "7.5e+3".
    if (marker != npos) {
        size_t expStart, expEnd;
        FirstRun(s, marker + 1, len, expStart, expEnd);
        if (expStart != npos) {
            size_t firstNonZero = expStart;
            while (firstNonZero < expEnd && s[firstNonZero] == '0')
                ++firstNonZero;
            if (firstNonZero < expEnd) {
                s.erase(expStart, firstNonZero - expStart);
                hasExp = true;
            } else {
                // An exponent of zeros multiplies by one, so it goes with its marker and sign:
                // "1.5e+00" becomes "1.5".
                s.erase(marker, expEnd - marker);
            }
        } else {
            s.erase(marker);
        }
    }

    bool hasFrac = false;
    if (point != npos) {
        if (fracStart != npos) {
            size_t keepEnd = fracEnd;
            while (keepEnd > fracStart && s[keepEnd - 1] == '0')
                --keepEnd;
            s.erase(keepEnd, fracEnd - keepEnd);
            // With no fraction digit left the point goes too: "3.00" becomes "3".
            if (keepEnd > fracStart)
                hasFrac = true;
            else
                s.erase(point, fracStart - point);
        } else {
            const size_t stop = marker == npos ? len : marker;
            s.erase(point, std::min(stop, s.size()) - point);
        }
    }

    bool hasInt = false;
    if (intStart != npos) {
        size_t firstNonZero = intStart;
        while (firstNonZero < intEnd && s[firstNonZero] == '0')
            ++firstNonZero;
        s.erase(intStart, firstNonZero - intStart);
        // A run of zeros has just been erased whole, so one is put back: "000" becomes "0".
        if (firstNonZero == intEnd)
            s.insert(intStart, 1, '0');
        hasInt = true;
    } else if (point != npos) {
        // A point without integer digits gets a zero before it: "-.5" becomes "-0.5".
        s.insert(point, 1, '0');
        hasInt = true;
    }

    if (!hasInt && !hasFrac && !hasExp)
        s = '0';
}
