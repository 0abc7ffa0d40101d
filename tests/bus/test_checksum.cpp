/*
 * Pins the CRC-8, byte sum and baud code to fixed values, and compares the CRC with the
 * simulator's separate function on generated buffers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "bus/core/LCPTPIPBaudCode.h"
#include "bus/core/LCPTPIPCheckSum.h"
#include "tests/sim/SimConverter.h"

TEST(PTPIPCheckSum, Crc8CheckValueAndAgreesWithBitwiseForm)
{
    const char* check = "123456789";
    EXPECT_EQ(LCPTPIPCrc8(reinterpret_cast<const BYTE*>(check), 9), 0xA1);
    EXPECT_EQ(LCPTPIPCrc8(nullptr, 0), 0x00);

    // The fixed seed repeats the same buffers on each run, so a mismatch can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        BYTE buf[16];
        for (BYTE& b : buf)
            b = static_cast<BYTE>(rng());
        // Gives 1 to 16, within buf; length 0 is checked above.
        const DWORD n = 1 + rng() % 16;
        EXPECT_EQ(LCPTPIPCrc8(buf, n), sim::Crc8(buf, n));
    }
}

TEST(PTPIPCheckSum, ByteSumWrapsAtEightBits)
{
    // The sum is 0xFF + 0xFF + 0x02 + 0x01 = 0x201, whose low byte is 0x01.
    const BYTE b[7] = {0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(LCPTPIPByteSum(b, 7), 0x01);
    EXPECT_EQ(LCPTPIPByteSum(b, 0), 0x00);
}

TEST(PTPIPBaudCode, EveryRateAndTheFallback)
{
    struct Case {
        DWORD baud;
        BYTE code;
    };
    // The last three rates have no code of their own and get 0xFC, the same as 4800.
    const Case cases[] = {{1200, 0xFF},  {2400, 0xFE},  {4800, 0xFC},   {9600, 0xF8},
                          {19200, 0xF0}, {38400, 0xE0}, {57600, 0xC0},  {76800, 0x80},
                          {115200, 0x00}, {14400, 0xFC}, {0, 0xFC}, {230400, 0xFC}};
    for (const Case& c : cases)
        EXPECT_EQ(LCPTPIPBaudCode(c.baud), c.code) << c.baud;
}
