// Speed code byte of the converter for a baud rate (also the value of the 0xED link request).
#pragma once

#include "platform/WinTypes.h"

// 1200 0xFF, 2400 0xFE, 4800 0xFC, 9600 0xF8, 19200 0xF0, 38400 0xE0, 57600 0xC0, 76800 0x80,
// 115200 0x00; any other rate gives the code of 4800.
BYTE LCPTPIPBaudCode(DWORD baud);
// True for the rates above, that have a code of their own.
bool LCPTPIPHasBaudCode(DWORD baud);
