/*
 * Chooses among three word forms by the last two digits: 1 and 21 take the first, 3 and 23 the
 * second, 11 to 14 and 25 the third.
 */
#include "foundation/LCEndingRu.h"

LCEndingRu::LCEndingRu(const char* one, const char* few, const char* many)
    : m_pszForm1(one), m_pszForm2(few), m_pszForm3(many)
{
}

const char* LCEndingRu::GetEnding(DWORD number) const
{
    if (m_dwOff)
        return nullptr;
    const DWORD d = number % 10;
    const DWORD t = (number / 10) % 10;
    if (t != 1) {
        if (d == 1)
            return m_pszForm1;
        if (d >= 2 && d <= 4)
            return m_pszForm2;
    }
    return m_pszForm3;
}
