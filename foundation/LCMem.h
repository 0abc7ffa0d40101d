// Heap byte blocks with range-checked fragment operations: LCMem (exact size) and LCMemBlock
// (capacity in steps of a granularity, used size kept apart).
#pragma once

#include <cstddef>
#include <string>

#include "foundation/LCErrRecord.h"
#include "platform/WinTypes.h"

class LCPacker;

// Allocator of every memory block: realloc semantics (null pointer allocates). Tests replace it to
// make allocation fail; nullptr restores the C run-time heap. Returns the previous function.
using LCMemReallocFn = void* (*)(void* p, size_t n);
LCMemReallocFn LCMemSetReallocHook(LCMemReallocFn fn);

// Report types of the memory reporter.
constexpr DWORD LCMEM_ERR_SIZEOVERFLOW = 1;  // ERR_ON_SIZEOVERFLOW
constexpr DWORD LCMEM_ERR_SETBUFPARAM = 2;   // ERR_ON_SETBUFPARAM
constexpr DWORD LCMEM_ERR_ALLOC = 3;         // allocation failure

constexpr DWORD LCMEM_DEFAULT_GRANULARITY = 16;
constexpr DWORD LCMEM_NOT_FOUND = 0xFFFFFFFF;

class LCMem {
public:
    explicit LCMem(BOOL bShow = FALSE, BOOL bThrow = FALSE);
    virtual ~LCMem();
    LCMem(const LCMem&) = delete;
    LCMem& operator=(const LCMem&) = delete;

    // Exact reallocation (0 frees). On failure: report type 3, false, block unchanged.
    virtual bool SetSize(DWORD n);
    virtual void Free();
    // Size every operation works with: allocated here, used in LCMemBlock.
    virtual DWORD GetSize() const;
    // One block of the block stream: u32 n = GetSize(), then the n bytes.
    virtual void PackSave(LCPacker& packer);
    virtual void PackLoad(LCPacker& packer);
    virtual void ReportError(LCErrRecord& rec);

    // Address of the byte at pos (pos < GetSize()), else LCBoundException.
    BYTE* GetBytePtr(DWORD pos) const;
    // The buffer itself (null when nothing is allocated).
    BYTE* GetBuffer() const { return m_pBuffer; }
    DWORD GetAllocated() const { return m_dwAllocated; }

    // Flags word: bits 0/1 the error mode (LC_ERRMODE_*), the others private to the owner.
    DWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(DWORD flags) { m_dwFlags = flags; }
    DWORD GetErrMode() const { return m_dwFlags & LC_ERRMODE_MASK; }
    void SetErrMode(BOOL bShow, BOOL bThrow);

    // Fragment operations; false after a failed check (block unchanged) unless the report threw.
    bool ZeroFrag(DWORD pos, DWORD len);
    bool MoveFrag(DWORD pos, DWORD len, DWORD newPos);
    bool CopyFrag(DWORD pos, DWORD len, DWORD target);
    bool CopyFrame(DWORD target, const void* ext, DWORD extSize, DWORD len);
    bool InsExtFrag(DWORD target, const void* ext, DWORD extSize, DWORD len);
    bool InsZeroFrag(DWORD pos, DWORD len);
    bool InsFrag(DWORD len, DWORD pos);  // added bytes are not initialised
    bool DelFrag(DWORD pos, DWORD len);
    bool ResizeFrag(DWORD pos, DWORD oldLen, DWORD newLen);
    bool ResizeFragFill(DWORD pos, DWORD oldLen, DWORD newLen);  // added bytes are 0xEE
    bool RepExtFrag(DWORD pos, DWORD oldLen, const void* ext, DWORD extSize, DWORD newLen);
    bool CloneFragRight(DWORD pos, DWORD len, DWORD fill);

    // Raw routines on (buffer, size) pairs; no report.
    // Copies len bytes from src[srcPos] to dst[dstPos] when both fragments lie in their buffers.
    static bool CopyFrame(void* dst, DWORD dstSize, DWORD dstPos, const void* src, DWORD srcSize, DWORD srcPos,
                          DWORD len);
    // True when buf[pos .. pos + len) lies in the buffer and equals the pattern.
    static bool CompareFrag(const void* buf, DWORD size, DWORD pos, const void* pattern, DWORD len);
    // Index of the first occurrence of the pattern, LCMEM_NOT_FOUND when none.
    static DWORD FindFrag(const void* pattern, DWORD patLen, const void* buf, DWORD bufLen);

protected:
    // The memory reporter: box when the show bit is set, then the type's exception in throw mode.
    void Report(DWORD type, const std::string* text);
    bool IsBufferValid() const { return m_pBuffer != nullptr || GetSize() == 0; }
    bool FragInBlock(DWORD pos, DWORD len) const;
    bool GrowOrResize(DWORD pos, DWORD oldLen, DWORD newLen, const char* fmt, bool fill);
    bool OpenGap(DWORD len, DWORD pos, const char* what);

    DWORD m_dwFlags = 0;
    DWORD m_dwAllocated = 0;
    BYTE* m_pBuffer = nullptr;
};

class LCMemBlock : public LCMem {
public:
    explicit LCMemBlock(BOOL bShow = FALSE, BOOL bThrow = FALSE);
    // Same error mode and granularity, the used bytes of the source inserted at 0.
    LCMemBlock(const LCMemBlock& src);
    LCMemBlock& operator=(const LCMemBlock&) = delete;

    // Capacity rounded up to the granularity (0xFFFFFFFF when that would not fit), then used = n.
    bool SetSize(DWORD n) override;
    void Free() override;
    DWORD GetSize() const override { return m_dwUsed; }
    void ReportError(LCErrRecord& rec) override;

    DWORD GetGranularity() const { return m_dwGranularity; }
    void SetGranularity(DWORD g) { m_dwGranularity = g; }

protected:
    DWORD m_dwGranularity = LCMEM_DEFAULT_GRANULARITY;
    DWORD m_dwUsed = 0;
};
