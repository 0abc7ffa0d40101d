/*
 * Converts packet bytes to and from hex text and unpacks string lists, so that tests can compare
 * them.
 */
#include "FakeTrans.h"

#include <cstdio>

std::string Hex(const std::string& bytes)
{
    std::string out;
    char b[3];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

std::string Unhex(const std::string& hex)
{
    std::string out;
    // Stepping by whole pairs drops an odd last digit: "abc" gives one byte, 0xAB.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<std::string> Words(const LCASTR& strings)
{
    std::vector<std::string> out;
    for (LCASTR::Cursor c(strings); !c.AtEnd(); c.Next())
        out.push_back(c.Get());
    return out;
}
