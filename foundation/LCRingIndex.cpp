/*
 * Wraps logical ring indices without overflow: length 5, start 3 maps 2 to 0.
 */
#include "foundation/LCRingIndex.h"

#include "foundation/LCExceptions.h"

DWORD LCRingIndex::Map(DWORD i) const
{
    if (i >= m_dwLength)
        LCThrowBoundException();
    const DWORD tail = m_dwLength - m_dwStart;
    return i < tail ? m_dwStart + i : i - tail;
}
