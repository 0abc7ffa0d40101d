/*
 * Builds packets of a given length and reads their little-endian value: bytes 78 56 34 12 give
 * 0x12345678.
 */
#include "bus/core/LCPTPIPPacket.h"

LCPTPIPPacket::LCPTPIPPacket(DWORD n) : LCDynBuf(1, 8)
{
    SetCount(n);
}

DWORD LCPTPIPPacket::GetValue() const
{
    const LCPTPIPPacket& p = *this;
    return static_cast<DWORD>(p[3]) | static_cast<DWORD>(p[4]) << 8 | static_cast<DWORD>(p[5]) << 16 |
           static_cast<DWORD>(p[6]) << 24;
}
