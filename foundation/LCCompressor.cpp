/*
 * Maps a class identity to a new compressor object; LCCompressorSHC is the only kind recognised,
 * and any other identity yields null.
 */
#include "foundation/LCCompressor.h"

#include <new>

#include "foundation/LCCompressorSHC.h"
#include "platform/Object.h"

bool LCCompressor::IsKnownGUID(const GUID& id) { return IsEqualGUID(id, LCCompressorSHC::ClassID); }

LCCompressor* LCCompressor::CreateByClassID(const GUID& id)
{
    if (!IsKnownGUID(id))
        return nullptr;
    LCCompressor* c = new (std::nothrow) LCCompressorSHC;
    if (!c)
        AfxThrowMemoryException();
    return c;
}
