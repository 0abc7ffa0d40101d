// Ring arithmetic: maps a logical index of a ring of length n starting at s to its place.
#pragma once

#include "platform/WinTypes.h"

class LCRingIndex {
public:
    LCRingIndex(DWORD length, DWORD start) : m_dwLength(length), m_dwStart(length ? start % length : 0) {}
    virtual ~LCRingIndex() = default;

    // The place of logical index i; i not below the length throws LCBoundException.
    DWORD Map(DWORD i) const;
    DWORD operator[](DWORD i) const { return Map(i); }
    DWORD GetLength() const { return m_dwLength; }
    DWORD GetStart() const { return m_dwStart; }

private:
    DWORD m_dwLength;
    DWORD m_dwStart;
};
