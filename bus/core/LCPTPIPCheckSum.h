// The two checksums of the PTPIP line: the 8-bit byte sum and CRC-8/MAXIM (Dallas 1-Wire).
#pragma once

#include "platform/WinTypes.h"

// Low 8 bits of the sum of n bytes.
BYTE LCPTPIPByteSum(const BYTE* p, DWORD n);
// CRC-8/MAXIM of n bytes: polynomial 0x31 reflected (0x8C), initial value 0, no final inversion.
BYTE LCPTPIPCrc8(const BYTE* p, DWORD n);
