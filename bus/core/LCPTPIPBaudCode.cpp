/*
 * Both functions search one table. The lookup gives 0xFC for 4800 and for an unknown rate alike,
 * so a caller that must tell them apart asks LCPTPIPHasBaudCode first.
 */
#include "bus/core/LCPTPIPBaudCode.h"

namespace {

struct Row {
    DWORD baud;
    BYTE code;
};
constexpr Row kRows[] = {{1200, 0xFF},  {2400, 0xFE},  {4800, 0xFC},  {9600, 0xF8},   {19200, 0xF0},
                         {38400, 0xE0}, {57600, 0xC0}, {76800, 0x80}, {115200, 0x00}};

}  // namespace

bool LCPTPIPHasBaudCode(DWORD baud)
{
    for (const Row& r : kRows)
        if (r.baud == baud)
            return true;
    return false;
}

BYTE LCPTPIPBaudCode(DWORD baud)
{
    for (const Row& r : kRows)
        if (r.baud == baud)
            return r.code;
    return 0xFC;
}
