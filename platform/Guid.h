// A 16-byte class identity in the standard GUID layout (Data1-3 little-endian in the stored bytes).
#pragma once

#include <cstring>

#include "platform/WinTypes.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

inline bool IsEqualGUID(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}
inline bool operator==(const GUID& a, const GUID& b) { return IsEqualGUID(a, b); }

// The 16 stored bytes of an identity, and back.
inline void GuidToBytes(const GUID& g, BYTE out[16])
{
    // Data1 goes out lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34
    // 12.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<BYTE>(g.Data1 >> (8 * i));
    out[4] = static_cast<BYTE>(g.Data2);
    out[5] = static_cast<BYTE>(g.Data2 >> 8);
    out[6] = static_cast<BYTE>(g.Data3);
    out[7] = static_cast<BYTE>(g.Data3 >> 8);
    std::memcpy(out + 8, g.Data4, 8);
}

// Exact inverse of GuidToBytes: bytes 34 12 at in[4] give Data2 = 0x1234. The caller must supply
// 16 readable bytes.
inline GUID GuidFromBytes(const BYTE in[16])
{
    GUID g{};
    // Each byte is widened to DWORD before the shift, since a promoted int shifted by 24 could run
    // into its sign bit.
    g.Data1 = static_cast<DWORD>(in[0]) | (static_cast<DWORD>(in[1]) << 8) | (static_cast<DWORD>(in[2]) << 16) |
              (static_cast<DWORD>(in[3]) << 24);
    g.Data2 = static_cast<WORD>(in[4] | (in[5] << 8));
    g.Data3 = static_cast<WORD>(in[6] | (in[7] << 8));
    std::memcpy(g.Data4, in + 8, 8);
    return g;
}
