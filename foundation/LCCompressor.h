// The compressor interface: a compressed stream begins with its compressor's 16-byte class identity,
// so a loader can tell compressed data from raw data and pick the decompressor.
#pragma once

#include "platform/Guid.h"
#include "platform/WinTypes.h"

class LCMem;

class LCCompressor {
public:
    virtual ~LCCompressor() = default;
    virtual const GUID& GetClassID() const = 0;
    // The output is emptied and receives the stream. False when the block failed without throwing;
    // null data with a non-zero length throws LCBufferException.
    virtual bool Compress(LCMem& out, const void* data, DWORD length) = 0;
    // The output is emptied and receives exactly the recorded length. A foreign identity or a
    // damaged stream throws LCUserException; false when the block failed without throwing.
    virtual bool Decompress(LCMem& out, const void* packed, DWORD packedLength) = 0;

    static bool IsKnownGUID(const GUID& id);
    // A new compressor for the identity (the caller deletes it), or null for an unknown identity.
    static LCCompressor* CreateByClassID(const GUID& id);
};
