// The bytes of one PTPIP request or reply.
#pragma once

#include "foundation/LCDynBuf.h"

class LCPTPIPPacket : public LCDynBuf {
public:
    // A packet of n zero bytes (grow step 8).
    explicit LCPTPIPPacket(DWORD n = 0);

    // A byte beyond the length is an index error of LCDynBuf (LCBoundException).
    BYTE& operator[](DWORD index) const { return *static_cast<BYTE*>(GetElem(index)); }
    BYTE* GetBytes() const { return GetData(); }
    DWORD GetLength() const { return GetCount(); }
    // The 32-bit little-endian value of bytes 3..6.
    DWORD GetValue() const;
};
