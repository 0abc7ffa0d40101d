/*
 * The byte sum is a plain addition cut to its low byte; the CRC takes one lookup per byte in a
 * table built at compile time.
 */
#include "bus/core/LCPTPIPCheckSum.h"

#include <array>

namespace {

constexpr std::array<BYTE, 256> MakeCrc8Table()
{
    std::array<BYTE, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        // For i = 1 the eight steps give 8C, 46, 23, 9D, C2, 61, BC, 5E, so t[1] is 0x5E.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0x8C : crc >> 1;
        t[i] = static_cast<BYTE>(crc);
    }
    return t;
}

constexpr std::array<BYTE, 256> kCrc8Table = MakeCrc8Table();

}  // namespace

BYTE LCPTPIPByteSum(const BYTE* p, DWORD n)
{
    unsigned sum = 0;
    for (DWORD i = 0; i < n; ++i)
        sum += p[i];
    return static_cast<BYTE>(sum);
}

BYTE LCPTPIPCrc8(const BYTE* p, DWORD n)
{
    BYTE crc = 0;
    for (DWORD i = 0; i < n; ++i)
        crc = kCrc8Table[static_cast<BYTE>(p[i] ^ crc)];
    return crc;
}
