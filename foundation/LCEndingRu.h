// Picks the Russian word ending that agrees with a number.
#pragma once

#include "platform/WinTypes.h"

class LCEndingRu {
public:
    // one: after last digit 1 (not 11); few: after 2..4 (not 12..14); many: every other number.
    LCEndingRu(const char* one, const char* few, const char* many);
    virtual ~LCEndingRu() = default;

    // The ending for the number, or null while the object is switched off.
    const char* GetEnding(DWORD number) const;
    void SetOff(DWORD off) { m_dwOff = off; }
    DWORD GetOff() const { return m_dwOff; }

private:
    const char* m_pszForm1;
    const char* m_pszForm2;
    const char* m_pszForm3;
    DWORD m_dwOff = 0;
};
