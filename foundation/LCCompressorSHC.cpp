#include "foundation/LCCompressorSHC.h"

#include <cstdint>
#include <cstring>

#include "foundation/LCExceptions.h"
#include "foundation/LCMem.h"

const GUID LCCompressorSHC::ClassID = {0xB1DA1CAD, 0x36C4, 0x4F38, {0xBA, 0x8B, 0xA4, 0x5B, 0x67, 0x5A, 0xB4, 0x55}};

namespace {

constexpr DWORD kHeadSize = 28;          // identity, length, high length, three zero bytes, T
constexpr DWORD kTableOffset = 27;       // the byte T
constexpr int kMaxCodeLength = 31;
constexpr DWORD kPendingWords = 16384;   // words collected before they go to the output in one piece
constexpr int kMaxTableWords = 64;       // 16 + 256 * 6 bits at most: 49 words

const char* const kDamagedText = "Сжатые данные повреждены.";

[[noreturn]] void ThrowDamaged() { LCThrowUserException(kDamagedText); }

inline void PutLE32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

inline DWORD GetLE32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

// Number of bits needed to write v (0 for 0).
inline int BitsFor(DWORD v)
{
    int b = 0;
    while (v) {
        ++b;
        v >>= 1;
    }
    return b;
}

// Quicksort of the symbol list by ascending count with an explicit stack of ranges, smaller part
// first. The order it leaves equal counts in decides the code lengths, so it is kept exactly.
void SortByCount(BYTE* s, int n, const DWORD* counts)
{
    struct Range {
        int lo, hi;
    };
    Range stack[256];
    int top = 0;
    stack[top++] = {0, n - 1};
    while (top > 0) {
        Range r = stack[--top];
        int lo = r.lo, hi = r.hi;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            std::swap(s[mid], s[lo]);
            const DWORD pivot = counts[s[lo]];
            int i = lo + 1, j = hi;
            for (;;) {
                while (i <= j && counts[s[i]] <= pivot)
                    ++i;
                while (counts[s[j]] > pivot)
                    --j;
                if (i < j) {
                    std::swap(s[i], s[j]);
                    ++i;
                    --j;
                } else {
                    break;
                }
            }
            std::swap(s[lo], s[j]);
            if ((j - 1) - lo <= hi - (j + 1)) {
                if (hi - (j + 1) >= 1)
                    stack[top++] = {j + 1, hi};
                hi = j - 1;
            } else {
                if ((j - 1) - lo >= 1)
                    stack[top++] = {lo, j - 1};
                lo = j + 1;
            }
        }
    }
}

// The in-place minimum-redundancy tree over the sorted counts: after pairing, every node i <= n - 3
// holds a parent mark (parent = mark % n; a mark below n marks the first member of its pair).
class InPlaceTree {
public:
    InPlaceTree(const BYTE* s, int n, const DWORD* counts) : m_n(n)
    {
        for (int i = 0; i < n; ++i)
            m_a[i] = counts[s[i]];
        m_a[0] = m_a[0] + m_a[1];
        int leaf = 2, root = 0;
        for (int next = 1; next <= n - 2; ++next) {
            if (leaf < n && m_a[root] >= m_a[leaf]) {
                m_a[next] = m_a[leaf++];
            } else {
                m_a[next] = m_a[root];
                m_a[root] = static_cast<DWORD>(next);
                ++root;
            }
            if (leaf < n && (root >= next || m_a[root] >= m_a[leaf])) {
                m_a[next] = m_a[next] + m_a[leaf++];
            } else {
                m_a[next] = m_a[next] + m_a[root];
                m_a[root] = static_cast<DWORD>(n + next);
                ++root;
            }
        }
    }

    int Parent(int j) const { return static_cast<int>(m_a[j] % static_cast<DWORD>(m_n)); }
    DWORD Mark(int j) const { return m_a[j]; }

    // Lowest index of the nodes j in [floor, t] whose parent is above t; t + 1 when there are none.
    // Parents never decrease with the index, so those nodes form the top of that interval.
    int RangeLow(int t, int floor) const
    {
        if (t < floor)
            return t + 1;
        int lo = floor, hi = t;  // node t's parent is above t
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (Parent(mid) > t)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

private:
    int m_n;
    DWORD m_a[256];
};

void LengthsFromSorted(const BYTE* s, int n, const DWORD* counts, BYTE* lengths)
{
    if (n == 1) {
        lengths[s[0]] = 1;
        return;
    }
    if (n == 2) {
        lengths[s[0]] = lengths[s[1]] = 1;
        return;
    }
    const InPlaceTree tree(s, n, counts);

    // Depth check: internal nodes deeper than 30 would give codes longer than 31 bits.
    int t = n - 3;
    for (int d = 1; d <= 29 && t >= 0; ++d)
        t = tree.RangeLow(t, 0) - 1;
    const int m = t + 1;
    bool limit = false;
    int floor = 0, limitDepth = 0;
    if (m > 0 && tree.Parent(0) < m) {
        limit = true;
        floor = m;
        int k = 0;
        while ((1 << k) < m)
            ++k;
        limitDepth = kMaxCodeLength - k;
    }

    // Leaf depths, most frequent symbols first; with a limit the m deepest internal nodes are hung
    // again, one at depth D - 1, then 1, 2, 4, ... per depth from D on.
    int slots = 2, d = 1, used = 0, nextSym = n - 1;
    t = n - 3;
    while (slots != 0) {
        int b = tree.RangeLow(t, floor);
        const int c = t - b + 1;
        int leaves = slots - c;
        int extra = 0;
        if (limit) {
            if (d >= limitDepth) {
                extra = 1 << (d - limitDepth);
                if (extra > m - used)
                    extra = m - used;
                used += extra;
                leaves -= extra;
            } else if (d == limitDepth - 1) {
                if (tree.Mark(b) == static_cast<DWORD>(t + 1))
                    ++b;
                else
                    --leaves;
                ++used;
                extra = 1;
            }
        }
        for (int i = 0; i < leaves && nextSym >= 0; ++i)
            lengths[s[nextSym--]] = static_cast<BYTE>(d);
        slots = 2 * (t - b + 1 + extra);
        t = b - 1;
        ++d;
    }
}

// Symbols by descending code length, equal lengths by ascending value; returns their number.
int CanonicalOrder(const BYTE* lengths, BYTE* order)
{
    int n = 0;
    for (int len = kMaxCodeLength; len >= 1; --len)
        for (int v = 0; v < 256; ++v)
            if (lengths[v] == len)
                order[n++] = static_cast<BYTE>(v);
    return n;
}

// MSB-first bit packing into 32-bit words.
class WordPacker {
public:
    explicit WordPacker(int startBits = 0) : m_bits(startBits) {}

    // Puts the low `len` bits of `code` (len <= 31); returns true when a full word is ready.
    bool Put(DWORD code, int len, DWORD& word)
    {
        m_acc = (m_acc << len) | code;
        m_bits += len;
        if (m_bits < 32)
            return false;
        m_bits -= 32;
        word = static_cast<DWORD>(m_acc >> m_bits);
        m_acc &= (uint64_t{1} << m_bits) - 1;
        return true;
    }
    int PendingBits() const { return m_bits; }
    DWORD PendingWord() const { return static_cast<DWORD>(m_acc << (32 - m_bits)); }

private:
    uint64_t m_acc = 0;
    int m_bits;
};

// The code-length table bit stream; returns its number of words.
int WriteTable(const BYTE* lengths, int n, DWORD* words)
{
    int nw = 0;
    WordPacker pk;
    DWORD w;
    auto put = [&](DWORD v, int len) {
        if (pk.Put(v, len, w))
            words[nw++] = w;
    };

    if (n == 0) {
        // Empty input: one escape for 255 absent values and one zero field for the last.
        put(0x1801, 16);
        put(1, 1);
        put(255, 8);
        put(0, 1);
    } else {
        int maxLen = 0;
        for (int v = 0; v < 256; ++v)
            if (lengths[v] > maxLen)
                maxLen = lengths[v];
        int width = BitsFor(static_cast<DWORD>(maxLen));
        int runWidth = 0;
        DWORD escape = 0;
        if (n < 256) {
            if (((maxLen + 1) & maxLen) == 0)
                ++width;
            escape = static_cast<DWORD>(maxLen + 1);
            int longest = 0, run = 0;
            for (int v = 0; v < 256; ++v) {
                run = lengths[v] ? 0 : run + 1;
                if (run > longest)
                    longest = run;
            }
            runWidth = BitsFor(static_cast<DWORD>(longest));
        }
        put((static_cast<DWORD>(width) << 12) | (static_cast<DWORD>(runWidth) << 8) | escape, 16);
        for (int v = 0; v < 256;) {
            if (lengths[v]) {
                put(lengths[v], width);
                ++v;
                continue;
            }
            int r = 0;
            while (v + r < 256 && !lengths[v + r])
                ++r;
            if (runWidth < (r - 1) * width) {
                put(escape, width);
                put(static_cast<DWORD>(r), runWidth);
            } else {
                for (int i = 0; i < r; ++i)
                    put(0, width);
            }
            v += r;
        }
    }
    if (pk.PendingBits() > 0)
        words[nw++] = pk.PendingWord();
    return nw;
}

// Collects stored words and appends them to the output block in pieces of kPendingWords.
class OutputWords {
public:
    explicit OutputWords(LCMem& out) : m_out(out) {}
    bool Add(DWORD w)
    {
        PutLE32(m_buf + 4 * m_count, w);
        return ++m_count < kPendingWords || Flush();
    }
    bool Flush()
    {
        const DWORD size = 4 * m_count;
        m_count = 0;
        return size == 0 || m_out.InsExtFrag(m_out.GetSize(), m_buf, size, size);
    }

private:
    LCMem& m_out;
    DWORD m_count = 0;
    BYTE m_buf[4 * kPendingWords];
};

// Bits of the table region, MSB first per little-endian word; reading past the region is damage.
class TableBits {
public:
    TableBits(const BYTE* p, DWORD size) : m_p(p), m_total(uint64_t{size} * 8) {}
    DWORD Read(int len)
    {
        if (m_pos + static_cast<uint64_t>(len) > m_total)
            ThrowDamaged();
        DWORD v = 0;
        for (int i = 0; i < len; ++i, ++m_pos) {
            const DWORD word = GetLE32(m_p + 4 * (m_pos / 32));
            v = (v << 1) | ((word >> (31 - m_pos % 32)) & 1);
        }
        return v;
    }

private:
    const BYTE* m_p;
    uint64_t m_total;
    uint64_t m_pos = 0;
};

}  // namespace

void LCCompressorSHC::BuildCodeLengths(const DWORD counts[256], BYTE lengths[256])
{
    std::memset(lengths, 0, 256);
    BYTE symbols[256];
    int n = 0;
    for (int v = 0; v < 256; ++v)
        if (counts[v])
            symbols[n++] = static_cast<BYTE>(v);
    if (n == 0)
        return;
    SortByCount(symbols, n, counts);
    LengthsFromSorted(symbols, n, counts, lengths);
}

bool LCCompressorSHC::Compress(LCMem& out, const void* data, DWORD length)
{
    if (!data && length)
        LCThrowBufferException();
    if (!out.SetSize(0))
        return false;
    const BYTE* in = static_cast<const BYTE*>(data);

    DWORD counts[256] = {};
    for (DWORD i = 0; i < length; ++i)
        ++counts[in[i]];
    BYTE lengths[256];
    BuildCodeLengths(counts, lengths);

    BYTE order[256];
    const int n = CanonicalOrder(lengths, order);
    BYTE codes[256] = {};
    for (int i = 1; i < n; ++i)
        codes[order[i]] =
            static_cast<BYTE>((codes[order[i - 1]] + 1u) >> (lengths[order[i - 1]] - lengths[order[i]]));

    DWORD tableWords[kMaxTableWords];
    const int nTable = WriteTable(lengths, n, tableWords);

    BYTE head[kHeadSize + 4 * kMaxTableWords] = {};
    GuidToBytes(ClassID, head);
    PutLE32(head + 16, length);
    head[kTableOffset] = static_cast<BYTE>(4 * nTable);
    for (int i = 0; i < nTable; ++i)
        PutLE32(head + kHeadSize + 4 * i, tableWords[i]);
    const DWORD headSize = kHeadSize + 4 * static_cast<DWORD>(nTable);
    if (!out.InsExtFrag(0, head, headSize, headSize))
        return false;

    OutputWords words(out);
    WordPacker pk(1);  // the top bit of the first data word stays 0
    DWORD w;
    for (DWORD i = 0; i < length; ++i) {
        const BYTE v = in[i];
        if (pk.Put(codes[v], lengths[v], w) && !words.Add(w))
            return false;
    }
    return words.Add(pk.PendingWord()) && words.Flush();
}

bool LCCompressorSHC::Decompress(LCMem& out, const void* packed, DWORD packedLength)
{
    if (!out.SetSize(0))
        return false;
    const BYTE* p = static_cast<const BYTE*>(packed);
    if (!p)
        packedLength = 0;
    BYTE id[16];
    GuidToBytes(ClassID, id);
    if (packedLength < 24 || std::memcmp(p, id, 16) != 0 || GetLE32(p + 20) != 0)
        LCThrowUserException();
    const DWORD length = GetLE32(p + 16);
    if (packedLength < kHeadSize)
        ThrowDamaged();
    const DWORD tableSize = p[kTableOffset];
    if (tableSize == 0 || tableSize % 4 != 0 || packedLength - kHeadSize < tableSize)
        ThrowDamaged();
    const DWORD dataOffset = kHeadSize + tableSize;
    const DWORD dataSize = packedLength - dataOffset;
    if (dataSize < 4 || dataSize % 4 != 0)
        ThrowDamaged();

    // Code-length table.
    TableBits tb(p + kHeadSize, tableSize);
    const DWORD head = tb.Read(16);
    const int width = static_cast<int>(head >> 12);
    const int runWidth = static_cast<int>((head >> 8) & 0xF);
    const DWORD escape = head & 0xFF;
    if (width == 0)
        ThrowDamaged();
    BYTE lengths[256] = {};
    for (int v = 0; v < 256;) {
        const DWORD field = tb.Read(width);
        if (escape != 0 && field == escape) {
            const DWORD run = tb.Read(runWidth);
            if (run == 0 || run > static_cast<DWORD>(256 - v))
                ThrowDamaged();
            v += static_cast<int>(run);
        } else {
            if (field > kMaxCodeLength)
                ThrowDamaged();
            lengths[v++] = static_cast<BYTE>(field);
        }
    }

    BYTE order[256];
    const int n = CanonicalOrder(lengths, order);
    if (length == 0)
        return true;
    if (n == 0)
        ThrowDamaged();

    // The lengths must form a complete prefix code (a lone symbol has length 1).
    DWORD perLength[kMaxCodeLength + 2] = {};
    uint64_t kraft = 0;
    for (int i = 0; i < n; ++i) {
        ++perLength[lengths[order[i]]];
        kraft += uint64_t{1} << (kMaxCodeLength - lengths[order[i]]);
    }
    if (n == 1 ? lengths[order[0]] != 1 : kraft != (uint64_t{1} << kMaxCodeLength))
        ThrowDamaged();

    // Every symbol takes at least the shortest length: bound the output by the stream's bits.
    const uint64_t availableBits = uint64_t{dataSize} * 8 - 1;
    const int maxLen = lengths[order[0]];
    const int minLen = lengths[order[n - 1]];
    if (uint64_t{length} * static_cast<uint64_t>(minLen) > availableBits)
        ThrowDamaged();

    DWORD first[kMaxCodeLength + 2] = {};
    DWORD index[kMaxCodeLength + 2] = {};
    for (int len = maxLen; len > 1; --len)
        first[len - 1] = (first[len] + perLength[len]) / 2;
    for (int len = maxLen, pos = 0; len >= 1; --len) {
        index[len] = static_cast<DWORD>(pos);
        pos += static_cast<int>(perLength[len]);
    }
    BYTE fast[256];
    for (int t = 0; t < 256; ++t) {
        int len = 1;
        while (len <= 8 && (static_cast<DWORD>(t) >> (8 - len)) < first[len])
            ++len;
        fast[t] = static_cast<BYTE>(len);
    }

    if (!out.SetSize(length))
        return false;
    BYTE* dst = out.GetBytePtr(0);

    // Data: a 64-bit window refilled by words; words past the end read as 0 but may not be used.
    const BYTE* data = p + dataOffset;
    const DWORD dataWords = dataSize / 4;
    DWORD nextWord = 0;
    uint64_t buf = 0;
    int have = 0;
    auto refill = [&] {
        while (have <= 32) {
            const DWORD w = nextWord < dataWords ? GetLE32(data + 4 * nextWord) : 0;
            ++nextWord;
            buf |= uint64_t{w} << (32 - have);
            have += 32;
        }
    };
    refill();
    buf <<= 1;
    --have;
    for (DWORD i = 0; i < length; ++i) {
        if (have <= 32) {
            refill();
            if (nextWord > dataWords + 2)  // far past the end: no need to decode the rest
                ThrowDamaged();
        }
        const DWORD window = static_cast<DWORD>(buf >> 32);
        int len = fast[window >> 24];
        if (len > 8)
            while (len < maxLen && (window >> (32 - len)) < first[len])
                ++len;
        const DWORD value = window >> (32 - len);
        const DWORD k = value - first[len];
        if (value < first[len] || k >= perLength[len])
            ThrowDamaged();
        dst[i] = order[index[len] + k];
        buf <<= len;
        have -= len;
    }
    // Bits taken: every word loaded, less the skipped top bit and what is still in the window.
    const uint64_t consumed = uint64_t{nextWord} * 32 - 1 - static_cast<uint64_t>(have);
    if (consumed > availableBits)
        ThrowDamaged();
    return true;
}
