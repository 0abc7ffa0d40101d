/*
 * Stores bytes in one heap buffer and edits ranges inside it. Fragment operations check their
 * arguments against GetSize() and report a bad range before touching a byte. Those that change the
 * length go through the virtual SetSize, so the same code serves exact blocks and blocks with
 * spare capacity. Growing calls SetSize before shifting the tail and shrinking shifts the tail
 * first, because bytes beyond the new size are lost. A resize may move the buffer, so pointers
 * taken from it earlier are stale afterwards.
 */
#include "foundation/LCMem.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "foundation/LCExceptions.h"
#include "foundation/LCPacker.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/Object.h"

namespace {

std::atomic<LCMemReallocFn> g_realloc{nullptr};

// The size is never 0 here, because SetSize sends that case to Free; realloc with 0 has no
// dependable result.
void* Realloc(void* p, size_t n)
{
    const LCMemReallocFn fn = g_realloc.load(std::memory_order_relaxed);
    return fn ? fn(p, n) : std::realloc(p, n);
}

const char* KindName(DWORD type)
{
    return type == LCMEM_ERR_SIZEOVERFLOW ? "ERR_ON_SIZEOVERFLOW" : "ERR_ON_SETBUFPARAM";
}

// Tests half-open ranges, so neighbours do not count: with a buffer at 100 of 16 bytes, a range
// starting at 115 overlaps and one starting at 116 does not.
bool Overlaps(const void* ext, DWORD len, const BYTE* buf, DWORD allocated)
{
    if (!ext || !buf || len == 0 || allocated == 0)
        return false;
    const auto e = reinterpret_cast<uintptr_t>(ext);
    const auto b = reinterpret_cast<uintptr_t>(buf);
    return e < b + allocated && b < e + len;
}

// Left rotation of a[0..n) by k, following each cycle so that every byte is written once.
void RotateLeft(BYTE* a, DWORD n, DWORD k)
{
    if (n == 0)
        return;
    k %= n;
    if (k == 0)
        return;
    // Stepping by k modulo n splits the indices into gcd(n, k) separate cycles, and one pass
    // handles one cycle. For n = 6 and k = 4 there are two: 0, 4, 2 and 1, 5, 3.
    const DWORD cycles = std::gcd(n, k);
    for (DWORD s = 0; s < cycles; ++s) {
        // The first byte of the cycle is overwritten at once, so it is kept aside for the last
        // slot, whose source it is.
        const BYTE first = a[s];
        DWORD i = s;
        for (;;) {
            DWORD j = i + k;
            if (j >= n)
                j -= n;
            if (j == s)
                break;
            a[i] = a[j];
            i = j;
        }
        a[i] = first;
    }
}

// A copy of external bytes that lie inside the block itself, so that a reallocation cannot pull
// them away. Freed with std::free.
struct ExtCopy {
    void* p = nullptr;
    ~ExtCopy() { std::free(p); }
};

}  // namespace

// Buffers are released with std::free whatever function allocated them, so a hook has to return
// memory that std::free accepts.
LCMemReallocFn LCMemSetReallocHook(LCMemReallocFn fn) { return g_realloc.exchange(fn); }

// ---------------------------------------------------------------------------------------------------
// LCMem

LCMem::LCMem(BOOL bShow, BOOL bThrow) { SetErrMode(bShow, bThrow); }

LCMem::~LCMem()
{
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_dwAllocated = 0;
    m_dwFlags &= LC_ERRMODE_MASK;
}

void LCMem::SetErrMode(BOOL bShow, BOOL bThrow)
{
    m_dwFlags = (m_dwFlags & ~LC_ERRMODE_MASK) | (bShow ? LC_ERRMODE_SHOW : 0) | (bThrow ? LC_ERRMODE_THROW : 0);
}

// Keeps the content up to the smaller of the two sizes and leaves added bytes undefined. Size 0
// goes through the virtual Free, so a derived class resets its own state too.
bool LCMem::SetSize(DWORD n)
{
    if (n == 0) {
        Free();
        return true;
    }
    if (n == m_dwAllocated)
        return true;
    // The result goes to a separate pointer, as a failed realloc returns null while the old block
    // stays valid and still has to be freed.
    void* p = Realloc(m_pBuffer, n);
    if (!p) {
        if (m_pBuffer && n < m_dwAllocated) {
            // A shrink that the heap refuses keeps the larger buffer: the content is already in place.
            m_dwAllocated = n;
            return true;
        }
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        const std::string text = StrFormat("Ошибка при %s блока памяти.\n\tЗапрашиваемый размер блока: %u",
                                           m_pBuffer ? "изменении размера" : "выделении", n);
        Report(LCMEM_ERR_ALLOC, &text);
        return false;
    }
    m_pBuffer = static_cast<BYTE*>(p);
    m_dwAllocated = n;
    return true;
}

void LCMem::Free()
{
    if (!m_pBuffer)
        return;
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_dwAllocated = 0;
    // Freeing drops the owner's flag bits and keeps only the error mode.
    m_dwFlags &= LC_ERRMODE_MASK;
}

DWORD LCMem::GetSize() const { return m_dwAllocated; }

void LCMem::ReportError(LCErrRecord& rec)
{
    rec.m_pszHandlerClass = "LCMem";
    rec.Show();
}

BYTE* LCMem::GetBytePtr(DWORD pos) const
{
    if (pos >= GetSize())
        LCThrowBoundException();
    return m_pBuffer + pos;
}

void LCMem::Report(DWORD type, const std::string* text)
{
    if (m_dwFlags & LC_ERRMODE_SHOW) {
        // Formatting and showing the box may change the thread's last error, so it is saved first
        // and restored before any throw.
        const DWORD saved = GetLastError();
        std::string msg;
        DWORD sysCode = 0;
        switch (type) {
        case LCMEM_ERR_SIZEOVERFLOW:
            msg = text ? *text : "Ошибка переполнения при вычислении размера блока памяти.";
            break;
        case LCMEM_ERR_SETBUFPARAM:
            msg = text ? *text : "Ошибка при работе с блоком памяти.";
            break;
        case LCMEM_ERR_ALLOC:
            msg = text ? *text
                       : StrFormat("Ошибка при %s блока памяти.", m_pBuffer ? "изменении размера" : "выделении");
            sysCode = ERROR_NOT_ENOUGH_MEMORY;
            break;
        default:
            msg = text ? *text : "Неопределённая ошибка.";
            sysCode = saved;
            break;
        }
        // GetSize() is the used size in a derived block while m_dwAllocated is its capacity, so
        // the two figures can differ, for example 17/32.
        msg += StrFormat("\n\tТекущий размер блока (доступный/реальный): %u/%u", GetSize(), m_dwAllocated);
        LCErrRecord rec(type, sysCode, "LCMem", msg, LCErrStyleForMode(m_dwFlags));
        ReportError(rec);
        SetLastError(saved);
    }
    if (m_dwFlags & LC_ERRMODE_THROW) {
        switch (type) {
        case LCMEM_ERR_SIZEOVERFLOW: LCThrowOverflowException();
        case LCMEM_ERR_SETBUFPARAM: LCThrowBufferException();
        case LCMEM_ERR_ALLOC: AfxThrowMemoryException();
        default: break;
        }
    }
}

bool LCMem::FragInBlock(DWORD pos, DWORD len) const
{
    const DWORD size = GetSize();
    // Comparing len first keeps size - len from wrapping, and pos + len is never formed. In a
    // block of 10, pos 8 with len 0xFFFFFFFE would sum to 6 and seem to fit. An empty range at pos
    // = size is accepted.
    return len <= size && pos <= size - len;
}

bool LCMem::ZeroFrag(DWORD pos, DWORD len)
{
    if (!IsBufferValid() || !FragInBlock(pos, len)) {
        const std::string text = StrFormat(
            "Ошибка при заполнении фрагмента блока памяти.\n\tФрагмент (позиция/размер): %u/%u", pos, len);
        Report(LCMEM_ERR_SETBUFPARAM, &text);
        return false;
    }
    if (len)
        std::memset(m_pBuffer + pos, 0, len);
    return true;
}

// Moves a fragment by rotating the span that covers its old and new place, so the bytes it passes
// slide the other way and nothing is lost or resized. newPos is the fragment's start after the
// move.
bool LCMem::MoveFrag(DWORD pos, DWORD len, DWORD newPos)
{
    if (len == 0 || pos == newPos)
        return true;
    if (!IsBufferValid() || !FragInBlock(pos, len) || newPos > GetSize() - len) {
        const std::string text = StrFormat("Ошибка при перемещении фрагмента блока памяти.\n\tФрагмент "
                                           "(позиция/размер): %u/%u\n\tНовая позиция: %u",
                                           pos, len, newPos);
        Report(LCMEM_ERR_SETBUFPARAM, &text);
        return false;
    }
    // Moving right, the fragment lies at the front of the span and a left rotation by len sends it
    // to the back: in ABCDE, pos 1, len 2, newPos 3 rotates BCDE by 2 and gives ADEBC. Moving
    // left, the bytes being passed are at the front, so the rotation is by their number, pos -
    // newPos.
    if (newPos > pos)
        RotateLeft(m_pBuffer + pos, newPos + len - pos, len);
    else
        RotateLeft(m_pBuffer + newPos, pos + len - newPos, pos - newPos);
    return true;
}

bool LCMem::CopyFrag(DWORD pos, DWORD len, DWORD target)
{
    if (len == 0 || pos == target)
        return true;
    if (!IsBufferValid() || !FragInBlock(pos, len) || target > GetSize() - len) {
        const std::string text = StrFormat("Ошибка при копировании фрагмента блока памяти.\n\tФрагмент "
                                           "(позиция/размер): %u/%u\n\tЦелевая позиция: %u",
                                           pos, len, target);
        Report(LCMEM_ERR_SETBUFPARAM, &text);
        return false;
    }
    std::memmove(m_pBuffer + target, m_pBuffer + pos, len);
    return true;
}

bool LCMem::CopyFrame(DWORD target, const void* ext, DWORD extSize, DWORD len)
{
    const DWORD size = GetSize();
    if ((!ext && extSize != 0) || len > extSize || !IsBufferValid() || len > size || target > size - len) {
        const std::string text = StrFormat(
            "Ошибка при копировании фрагмента внешнего блока памяти.\n\tВнешний блок (адрес/размер): %sH/%u\n\t"
            "Фрагмент внешнего блока (позиция/размер): %u/%u\n\tЦелевая позиция: %u",
            PtrHex(ext).c_str(), extSize, 0u, len, target);
        Report(LCMEM_ERR_SETBUFPARAM, &text);
        return false;
    }
    // The external range may lie in this block; no reallocation happens here, so memmove alone is
    // enough.
    if (len && ext != m_pBuffer + target)
        std::memmove(m_pBuffer + target, ext, len);
    return true;
}

bool LCMem::InsExtFrag(DWORD target, const void* ext, DWORD extSize, DWORD len)
{
    const DWORD size = GetSize();
    DWORD type = 0;
    // A target equal to size appends. The overflow test subtracts because the sum could wrap:
    // 0xFFFFFFF0 + 0x20 gives 0x10.
    if (!IsBufferValid() || target > size || (!ext && extSize != 0) || len > extSize)
        type = LCMEM_ERR_SETBUFPARAM;
    else if (len > 0xFFFFFFFFu - size)
        type = LCMEM_ERR_SIZEOVERFLOW;
    if (type) {
        const std::string text = StrFormat(
            "Ошибка при вставке фрагмента внешнего блока памяти (%s).\n\tВнешний блок (адрес/размер): %sH/%u\n\t"
            "Фрагмент внешнего блока (позиция/размер): %u/%u\n\tЦелевая позиция: %u",
            KindName(type), PtrHex(ext).c_str(), extSize, 0u, len, target);
        Report(type, &text);
        return false;
    }
    if (len == 0)
        return true;
    ExtCopy copy;
    // SetSize may move the buffer and the shift below overwrites bytes after target, so a source
    // inside the block must be copied out while it is still intact.
    if (Overlaps(ext, len, m_pBuffer, m_dwAllocated)) {
        copy.p = std::malloc(len);
        if (!copy.p) {
            Report(LCMEM_ERR_ALLOC, nullptr);
            return false;
        }
        std::memcpy(copy.p, ext, len);
        ext = copy.p;
    }
    if (!SetSize(size + len))
        return false;
    // Only the old bytes from target on shift: with size 5, target 2 and len 3, the three bytes at
    // 2 go to 5, leaving 2 to 4 free. The ranges can overlap, hence memmove.
    std::memmove(m_pBuffer + target + len, m_pBuffer + target, size - target);
    std::memcpy(m_pBuffer + target, ext, len);
    return true;
}

// Opens a gap of len bytes at pos (its bytes undefined); `what` names the operation in the report.
bool LCMem::OpenGap(DWORD len, DWORD pos, const char* what)
{
    const DWORD size = GetSize();
    DWORD type = 0;
    if (!IsBufferValid() || pos > size)
        type = LCMEM_ERR_SETBUFPARAM;
    else if (len > 0xFFFFFFFFu - size)
        type = LCMEM_ERR_SIZEOVERFLOW;
    if (type) {
        const std::string text = StrFormat("Ошибка при вставке %s фрагмента памяти (%s).\n\t"
                                           "Размер фрагмента: %u\n\tЦелевая позиция: %u",
                                           what, KindName(type), len, pos);
        Report(type, &text);
        return false;
    }
    if (len == 0)
        return true;
    if (!SetSize(size + len))
        return false;
    std::memmove(m_pBuffer + pos + len, m_pBuffer + pos, size - pos);
    return true;
}

bool LCMem::InsZeroFrag(DWORD pos, DWORD len)
{
    if (!OpenGap(len, pos, "инициализированного"))
        return false;
    // OpenGap has checked the position and may have moved the buffer, so the address is taken from
    // m_pBuffer only now.
    if (len)
        std::memset(m_pBuffer + pos, 0, len);
    return true;
}

bool LCMem::InsFrag(DWORD len, DWORD pos) { return OpenGap(len, pos, "неинициализированного"); }

bool LCMem::DelFrag(DWORD pos, DWORD len)
{
    if (!IsBufferValid() || !FragInBlock(pos, len)) {
        const std::string text = StrFormat(
            "Ошибка при удалении фрагмента блока памяти.\n\tФрагмент (позиция/размер): %u/%u", pos, len);
        Report(LCMEM_ERR_SETBUFPARAM, &text);
        return false;
    }
    const DWORD size = GetSize();
    // The tail closes the gap before SetSize cuts the end: size 10, pos 2, len 3 moves five bytes
    // from 5 to 2, then shrinks to 7. Deleting everything ends in SetSize(0), which frees the
    // buffer.
    if (len)
        std::memmove(m_pBuffer + pos, m_pBuffer + pos + len, size - pos - len);
    return SetSize(size - len);
}

// Checks (pos, oldLen) and the growth to newLen; on success resizes the fragment in place.
bool LCMem::GrowOrResize(DWORD pos, DWORD oldLen, DWORD newLen, const char* fmt, bool fill)
{
    const DWORD size = GetSize();
    DWORD type = 0;
    if (!IsBufferValid() || !FragInBlock(pos, oldLen))
        type = LCMEM_ERR_SETBUFPARAM;
    else if (newLen > oldLen && newLen - oldLen > 0xFFFFFFFFu - size)
        type = LCMEM_ERR_SIZEOVERFLOW;
    if (type) {
        // The format must take one string and three unsigned numbers in this order, as both
        // callers' texts do.
        const std::string text = StrFormat(fmt, KindName(type), pos, oldLen, newLen);
        Report(type, &text);
        return false;
    }
    if (newLen == oldLen)
        return true;
    // With size 10, pos 2, oldLen 3 and newLen 5 the tail is 5 bytes and goes from 5 to 7; the two
    // new bytes at 5 and 6 become 0xEE when fill is set.
    const DWORD tail = size - pos - oldLen;
    if (newLen > oldLen) {
        const DWORD d = newLen - oldLen;
        if (!SetSize(size + d))
            return false;
        std::memmove(m_pBuffer + pos + newLen, m_pBuffer + pos + oldLen, tail);
        if (fill)
            std::memset(m_pBuffer + pos + oldLen, 0xEE, d);
        return true;
    }
    if (tail)
        std::memmove(m_pBuffer + pos + newLen, m_pBuffer + pos + oldLen, tail);
    return SetSize(size - (oldLen - newLen));
}

bool LCMem::ResizeFrag(DWORD pos, DWORD oldLen, DWORD newLen)
{
    return GrowOrResize(pos, oldLen, newLen,
                        "Ошибка при изменении размера фрагмента блока памяти (%s).\n\tФрагмент "
                        "(позиция/размер): %u/%u\n\tНовый размер: %u",
                        false);
}

bool LCMem::ResizeFragFill(DWORD pos, DWORD oldLen, DWORD newLen)
{
    return GrowOrResize(pos, oldLen, newLen,
                        "Ошибка при изменении размера фрагмента памяти (%s).\n\tФрагмент (позиция/размер): "
                        "%u/%u\n\tНовый размер: %u",
                        true);
}

// Replaces a fragment with the first newLen bytes of ext in one resize. An oldLen of 0 makes it an
// insertion, a newLen of 0 a deletion.
bool LCMem::RepExtFrag(DWORD pos, DWORD oldLen, const void* ext, DWORD extSize, DWORD newLen)
{
    const DWORD size = GetSize();
    DWORD type = 0;
    if ((!ext && extSize != 0) || newLen > extSize || !IsBufferValid() || !FragInBlock(pos, oldLen))
        type = LCMEM_ERR_SETBUFPARAM;
    else if (newLen > oldLen && newLen - oldLen > 0xFFFFFFFFu - size)
        type = LCMEM_ERR_SIZEOVERFLOW;
    if (type) {
        const std::string text = StrFormat(
            "Ошибка при перезаписи фрагмента блока памяти (%s).\n\tВнешний блок (адрес/размер): %sH/%u\n\t"
            "Фрагмент внешнего блока (позиция/размер): %u/%u\n\tЦелевой фрагмент (позиция/размер): %u/%u",
            KindName(type), PtrHex(ext).c_str(), extSize, 0u, newLen, pos, oldLen);
        Report(type, &text);
        return false;
    }
    ExtCopy copy;
    // The shift or the resize can spoil a source inside the block, so it is copied first, even
    // when the lengths are equal.
    if (Overlaps(ext, newLen, m_pBuffer, m_dwAllocated)) {
        copy.p = std::malloc(newLen);
        if (!copy.p) {
            Report(LCMEM_ERR_ALLOC, nullptr);
            return false;
        }
        std::memcpy(copy.p, ext, newLen);
        ext = copy.p;
    }
    const DWORD tail = size - pos - oldLen;
    if (newLen > oldLen) {
        if (!SetSize(size + (newLen - oldLen)))
            return false;
        std::memmove(m_pBuffer + pos + newLen, m_pBuffer + pos + oldLen, tail);
    } else if (newLen < oldLen) {
        if (tail)
            std::memmove(m_pBuffer + pos + newLen, m_pBuffer + pos + oldLen, tail);
        if (!SetSize(size - (oldLen - newLen)))
            return false;
    }
    if (newLen)
        std::memcpy(m_pBuffer + pos, ext, newLen);
    return true;
}

bool LCMem::CloneFragRight(DWORD pos, DWORD len, DWORD fill)
{
    const DWORD size = GetSize();
    // pos + len cannot wrap, since FragInBlock has bounded it by size, and fill > size is ruled
    // out before size - fill.
    if (!IsBufferValid() || !FragInBlock(pos, len) || fill > size || pos + len > size - fill) {
        const std::string text = StrFormat("Ошибка при клонировании фрагмента блока памяти вправо.\n\tФрагмент "
                                           "(позиция/размер): %u/%u\n\tЗаполняемый размер: %u",
                                           pos, len, fill);
        Report(LCMEM_ERR_SETBUFPARAM, &text);
        return false;
    }
    if (len == 0 || fill == 0)
        return true;
    BYTE* const p = m_pBuffer + pos;
    // Must run forward byte by byte: once i reaches len it reads bytes this loop has written,
    // which repeats the pattern. AB with len 2 and fill 5 becomes ABABABA; memmove would copy the
    // old bytes behind AB instead.
    for (DWORD i = 0; i < fill; ++i)
        p[len + i] = p[i];
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Raw routines

bool LCMem::CopyFrame(void* dst, DWORD dstSize, DWORD dstPos, const void* src, DWORD srcSize, DWORD srcPos,
                      DWORD len)
{
    if ((!src && srcSize != 0) || (!dst && dstSize != 0))
        return false;
    if (len > srcSize || srcPos > srcSize - len || len > dstSize || dstPos > dstSize - len)
        return false;
    // Returns before any arithmetic on pointers that may be null.
    if (len == 0)
        return true;
    BYTE* const d = static_cast<BYTE*>(dst) + dstPos;
    const BYTE* const s = static_cast<const BYTE*>(src) + srcPos;
    if (d != s)
        std::memmove(d, s, len);
    return true;
}

bool LCMem::CompareFrag(const void* buf, DWORD size, DWORD pos, const void* pattern, DWORD len)
{
    if ((!buf && size != 0) || (!pattern && len != 0))
        return false;
    if (len > size || pos > size - len)
        return false;
    // An empty pattern matches at any position up to size, and memcmp is not called for it, as its
    // pointers may be null.
    return len == 0 || std::memcmp(static_cast<const BYTE*>(buf) + pos, pattern, len) == 0;
}

DWORD LCMem::FindFrag(const void* pattern, DWORD patLen, const void* buf, DWORD bufLen)
{
    if (!pattern || patLen == 0 || patLen > bufLen || (!buf && bufLen != 0))
        return LCMEM_NOT_FOUND;
    const BYTE* const b = static_cast<const BYTE*>(buf);
    const BYTE* const end = b + bufLen;
    const BYTE* const hit = std::search(b, end, static_cast<const BYTE*>(pattern),
                                        static_cast<const BYTE*>(pattern) + patLen);
    // With at least one pattern byte the index is at most 0xFFFFFFFE, so a hit cannot equal
    // LCMEM_NOT_FOUND.
    return hit == end ? LCMEM_NOT_FOUND : static_cast<DWORD>(hit - b);
}

// ---------------------------------------------------------------------------------------------------
// Packing

void LCMem::PackSave(LCPacker& packer)
{
    // GetSize() is virtual, so a block with spare capacity saves its used bytes alone.
    const DWORD n = GetSize();
    packer.BeginSave(n);
    packer.SaveBlock(m_pBuffer, n);
}

void LCMem::PackLoad(LCPacker& packer)
{
    // BeginLoad refuses a length that the enclosing block cannot hold, before anything is allocated.
    packer.BeginLoad();
    const DWORD n = packer.GetBlockSize();
    bool ok = false;
    // In throw mode a failed allocation arrives as an exception, otherwise as false; swallowing it
    // here brings both to the same packer error below.
    try {
        ok = SetSize(n);
    } catch (CException* e) {
        e->Delete();
    }
    if (!ok)
        packer.RaiseError(StrFormat("Ошибка при выделении памяти для загружаемого блока памяти (LCMem).\n\t"
                                    "Размер загружаемых данных:\t%u",
                                    n),
                          0);
    packer.LoadBlock(m_pBuffer, n);
}

// ---------------------------------------------------------------------------------------------------
// LCMemBlock

LCMemBlock::LCMemBlock(BOOL bShow, BOOL bThrow) : LCMem(bShow, bThrow) {}

LCMemBlock::LCMemBlock(const LCMemBlock& src) : LCMem(FALSE, FALSE)
{
    // Error mode and granularity must be in place before the insertion, which reports through the
    // one and rounds through the other. An empty source passes size 0, and nothing is allocated.
    m_dwFlags = src.m_dwFlags & LC_ERRMODE_MASK;
    m_dwGranularity = src.m_dwGranularity ? src.m_dwGranularity : LCMEM_DEFAULT_GRANULARITY;
    InsExtFrag(0, src.m_pBuffer, src.m_dwUsed, src.m_dwUsed);
}

bool LCMemBlock::SetSize(DWORD n)
{
    const uint64_t step = m_dwGranularity ? m_dwGranularity : LCMEM_DEFAULT_GRANULARITY;
    DWORD capacity = 0;
    if (n != 0) {
        // Works in 64 bits so the sum cannot wrap: 17 with step 16 gives 32, and 0xFFFFFFF5 gives
        // 0x100000000, which is capped.
        const uint64_t rounded = (static_cast<uint64_t>(n) + step - 1) / step * step;
        capacity = rounded > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(rounded);
    }
    // An unchanged capacity returns at once, so growth within a step costs no reallocation. The
    // used size changes only after success. For capacity 0 the base calls back into this class's
    // Free.
    if (!LCMem::SetSize(capacity))
        return false;
    m_dwUsed = n;
    return true;
}

void LCMemBlock::Free()
{
    m_dwUsed = 0;
    if (m_dwGranularity == 0)
        m_dwGranularity = LCMEM_DEFAULT_GRANULARITY;
    LCMem::Free();
}

void LCMemBlock::ReportError(LCErrRecord& rec)
{
    rec.m_pszHandlerClass = "LCMemBlock";
    rec.Show();
}
