// The bytes of a station packet, written here from the format (u32 L, u32 count, the strings each
// ending with a zero byte, little-endian), apart from the transport's own code.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace packetbytes {

inline std::string U32(DWORD v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

inline std::string Packet(const std::vector<std::string>& strings)
{
    std::string body = U32(static_cast<DWORD>(strings.size()));
    for (const std::string& s : strings)
        body += s + '\0';
    return U32(static_cast<DWORD>(body.size())) + body;
}

// "SetMaster" relays from P, each for another station Y0, Y1, ...: as many as one packet holds.
inline std::vector<std::string> SetMasterRelays(std::string& lastStation)
{
    std::vector<std::string> relays;
    size_t body = 4;
    for (int n = 0; body + 40 < 65536; ++n) {
        lastStation = 'Y' + std::to_string(n);
        const std::string message[] = {"SetMaster", lastStation, "2", "1", "П"};
        for (const std::string& w : message) {
            relays.push_back(w);
            body += w.size() + 1;
        }
    }
    return relays;
}

}  // namespace packetbytes
