/*
 * Stores an array of strings in one memory block: a 32-bit count, then the strings back to back,
 * each with its zero byte. There is no index, so access by number walks from offset 4 with
 * SkipStr. InsStr does the inserting, replacing and deleting of runs, with RunOffset turning
 * string numbers into byte positions. The count is written only after the block has been resized,
 * so a failed change leaves the old count valid. Cursor serves sequential reading without starting
 * over for each string.
 */
#include "foundation/LCASTR.h"

#include <cstring>
#include <vector>

#include "foundation/LCExceptions.h"
#include "platform/Cp1251.h"
#include "platform/Object.h"

namespace {
DWORD ReadU32(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Bytes of k strings given back to back, terminators included; false when above 32 bits.
bool StringsBytes(const char* s, DWORD k, DWORD& bytes)
{
    // The 64-bit sum lets the limit be tested before the result is narrowed to 32 bits.
    uint64_t total = 0;
    for (DWORD i = 0; i < k; ++i) {
        const size_t len = std::strlen(s) + 1;
        total += len;
        if (total > 0xFFFFFFFFu)
            return false;
        s += len;
    }
    bytes = static_cast<DWORD>(total);
    return true;
}

}  // namespace

void LCASTR::InitEmpty()
{
    // Every block holds at least the four count bytes; GetCount and the subtractions of 4 from the
    // size rely on it.
    const DWORD zero = 0;
    if (!m_Mem.InsExtFrag(0, &zero, sizeof zero, sizeof zero))
        AfxThrowMemoryException();
}

LCASTR::LCASTR(DWORD granularity)
{
    m_Mem.SetGranularity(granularity ? granularity : LCMEM_DEFAULT_GRANULARITY);
    InitEmpty();
}

LCASTR::LCASTR(const char* multi)
{
    InitEmpty();
    if (!multi)
        return;
    DWORD k = 0;
    // An empty string ends the list, so this form cannot carry empty strings: "ab\0c\0\0" gives
    // two entries. A null pointer gives an empty array.
    for (const char* s = multi; *s; s += std::strlen(s) + 1)
        ++k;
    if (k && !InsStr(0, 0, multi, k))
        AfxThrowMemoryException();
}

LCASTR::LCASTR(const void* data, DWORD size, DWORD granularity)
{
    m_Mem.SetGranularity(granularity ? granularity : LCMEM_DEFAULT_GRANULARITY);
    InitEmpty();
    // SetFromBlock returns false both for a malformed block and for lack of memory, so checking
    // beforehand lets each case raise its own exception.
    if (!CheckBlock(data, size))
        LCThrowBufferException();
    if (!SetFromBlock(data, size))
        AfxThrowMemoryException();
}

LCASTR::LCASTR(const LCMem& block, DWORD granularity) : LCASTR(block.GetBuffer(), block.GetSize(), granularity) {}

LCASTR::LCASTR(const LCASTR& src) : m_Mem(src.m_Mem)
{
    if (m_Mem.GetSize() != src.m_Mem.GetSize())
        AfxThrowMemoryException();
}

// Accepts a block when the count is followed by that many terminated strings. For count 2 and the
// bytes "a\0bc\0" the size is 9, the position goes 4, 6, 9 and strBytes is 5. Bytes after the last
// string are allowed and not counted.
bool LCASTR::CheckBlock(const void* data, DWORD size, DWORD* count, DWORD* strBytes)
{
    if (!data || size < 4)
        return false;
    const BYTE* p = static_cast<const BYTE*>(data);
    const DWORD n = ReadU32(p);
    // Every string takes at least its zero byte.
    if (n > size - 4)
        return false;
    DWORD pos = 4;
    for (DWORD i = 0; i < n; ++i) {
        const void* z = std::memchr(p + pos, 0, size - pos);
        if (!z)
            return false;
        pos = static_cast<DWORD>(static_cast<const BYTE*>(z) - p) + 1;
    }
    if (count)
        *count = n;
    if (strBytes)
        *strBytes = pos - 4;
    return true;
}

bool LCASTR::SetFromBlock(const void* data, DWORD size)
{
    DWORD n = 0, bytes = 0;
    if (!CheckBlock(data, size, &n, &bytes))
        return false;
    const DWORD oldBytes = m_Mem.GetSize() - 4;
    // Only the bytes of the counted strings are taken over, so trailing bytes of the source are
    // dropped.
    if (!m_Mem.RepExtFrag(4, oldBytes, static_cast<const BYTE*>(data) + 4, bytes, bytes))
        return false;
    SetCount(n);
    return true;
}

DWORD LCASTR::GetCount() const
{
    return ReadU32(m_Mem.GetBuffer());
}

void LCASTR::SetCount(DWORD n)
{
    std::memcpy(m_Mem.GetBuffer(), &n, sizeof n);
}

DWORD LCASTR::SkipStr(DWORD pos) const
{
    const DWORD size = m_Mem.GetSize();
    const BYTE* p = m_Mem.GetBuffer();
    const void* z = pos < size ? std::memchr(p + pos, 0, size - pos) : nullptr;
    if (!z)
        LCThrowBufferException();  // the block lost a terminator: never read past it
    return static_cast<DWORD>(static_cast<const BYTE*>(z) - p) + 1;
}

DWORD LCASTR::RunOffset(DWORD index, DWORD m, DWORD* bytes) const
{
    const DWORD n = GetCount();
    // An empty run may start right after the last string, which is how appending works; a run with
    // strings must start at an existing one. With 3 strings, index 3 is valid for m = 0 only.
    if (m == 0 ? index > n : index >= n)
        LCThrowBoundException();
    // Subtracting avoids the overflow that index + m could have.
    if (m > n - index)
        LCThrowBufferException();
    if (index == n) {
        if (bytes)
            *bytes = 0;
        return m_Mem.GetSize();
    }
    DWORD pos = 4;
    for (DWORD i = 0; i < index; ++i)
        pos = SkipStr(pos);
    DWORD end = pos;
    for (DWORD i = 0; i < m; ++i)
        end = SkipStr(end);
    if (bytes)
        *bytes = end - pos;
    return pos;
}

// Replaces m strings from index on with k new ones: m = 0 inserts and k = 0 deletes. With 5
// strings, replacing 2 by 3 leaves 6. A wrong index or run throws, while an overflow or lack of
// memory returns false.
bool LCASTR::InsStr(DWORD index, DWORD m, const char* strings, DWORD k)
{
    DWORD oldBytes = 0;
    const DWORD pos = RunOffset(index, m, &oldBytes);
    const DWORD n = GetCount();
    if (k > 0xFFFFFFFFu - (n - m))
        return false;
    if (strings) {
        DWORD newBytes = 0;
        if (!StringsBytes(strings, k, newBytes))
            return false;
        // Strings of this very array would move with the block: work from a copy.
        std::vector<char> copy;
        const BYTE* b = m_Mem.GetBuffer();
        const BYTE* s = reinterpret_cast<const BYTE*>(strings);
        if (newBytes && s < b + m_Mem.GetAllocated() && s + newBytes > b) {
            copy.assign(strings, strings + newBytes);
            strings = copy.data();
        }
        if (!m_Mem.RepExtFrag(pos, oldBytes, strings, newBytes, newBytes))
            return false;
    } else {
        // Without a source the new strings are empty, and each is just its zero byte, so k strings
        // take k bytes.
        if (!m_Mem.ResizeFrag(pos, oldBytes, k))
            return false;
        m_Mem.ZeroFrag(pos, k);
    }
    SetCount(n + k - m);
    return true;
}

bool LCASTR::DelAll()
{
    if (!m_Mem.ResizeFrag(4, m_Mem.GetSize() - 4, 0))
        return false;
    SetCount(0);
    return true;
}

// The pointer leads into the block, so a later change of the array can invalidate it. The cost
// grows with the index.
const char* LCASTR::GetStr(DWORD index) const
{
    if (index >= GetCount())
        LCThrowBoundException();
    DWORD pos = 4;
    for (DWORD i = 0; i < index; ++i)
        pos = SkipStr(pos);
    SkipStr(pos);  // the string itself ends inside the block
    return reinterpret_cast<const char*>(m_Mem.GetBuffer() + pos);
}

// Compares byte for byte and returns the first match, or 0xFFFFFFFF when there is none.
DWORD LCASTR::FindStr(const char* text) const
{
    const DWORD n = GetCount();
    DWORD pos = 4;
    for (DWORD i = 0; i < n; ++i) {
        const DWORD next = SkipStr(pos);
        if (std::strcmp(reinterpret_cast<const char*>(m_Mem.GetBuffer() + pos), text) == 0)
            return i;
        pos = next;
    }
    return 0xFFFFFFFFu;
}

DWORD LCASTR::FindStrNoCase(const char* text) const
{
    const DWORD n = GetCount();
    DWORD pos = 4;
    for (DWORD i = 0; i < n; ++i) {
        const DWORD next = SkipStr(pos);
        if (Cp1251EqualNoCase(reinterpret_cast<const char*>(m_Mem.GetBuffer() + pos), text))
            return i;
        pos = next;
    }
    return 0xFFFFFFFFu;
}

// The end of the current string is found in advance, which proves its terminator before Get hands
// out the pointer and spares Next a second scan.
LCASTR::Cursor::Cursor(const LCASTR& strings) : m_Strings(strings), m_dwCount(strings.GetCount())
{
    if (!AtEnd())
        m_dwNext = m_Strings.SkipStr(m_dwPos);
}

const char* LCASTR::Cursor::Get() const
{
    if (AtEnd())
        LCThrowBoundException();
    return reinterpret_cast<const char*>(m_Strings.m_Mem.GetBuffer() + m_dwPos);
}

void LCASTR::Cursor::Next()
{
    if (AtEnd())
        return;
    m_dwPos = m_dwNext;
    // After the last string there is nothing left to scan, and a further SkipStr would throw at
    // the end of the block.
    if (++m_dwIndex < m_dwCount)
        m_dwNext = m_Strings.SkipStr(m_dwPos);  // the string ends inside the block before it is read
}
