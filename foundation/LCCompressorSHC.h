// Static byte-oriented Huffman compressor. Stream: identity (16), length (u32), 0 (u32), three zero
// bytes, table length T (1), code-length table (T bytes of words), data words; words are filled most
// significant bit first and stored little-endian.
#pragma once

#include "foundation/LCCompressor.h"

class LCCompressorSHC : public LCCompressor {
public:
    // {B1DA1CAD-36C4-4F38-BA8B-A45B675AB455}
    static const GUID ClassID;

    const GUID& GetClassID() const override { return ClassID; }
    bool Compress(LCMem& out, const void* data, DWORD length) override;
    bool Decompress(LCMem& out, const void* packed, DWORD packedLength) override;

    // Code lengths (at most 31) for the byte counts; 0 for an absent value. Exposed for tests.
    static void BuildCodeLengths(const DWORD counts[256], BYTE lengths[256]);
};
