/*
 * Checks a resizable byte block and its subclass that rounds capacity up to a step, covering
 * sizing, fragment edits, raw search and copy routines, error reporting and packing. Edits run on
 * a block filled from a string and are compared as strings afterwards. Failures are observed
 * through recorded message boxes, exceptions thrown by pointer, and a replaceable reallocation
 * hook. That hook shares two globals, a limit and the largest request seen, which let tests
 * provoke allocation failures or prove that no oversized request was made.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCExceptions.h"
#include "foundation/LCMem.h"
#include "foundation/LCPacker.h"
#include "foundation/LCPackerMem.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "tests/common/MsgBoxRecorder.h"

namespace {

// True when f throws an exception of class E (by pointer); the exception is deleted.
template <class E, class F>
bool ThrowsPtr(F f)
{
    // The handler for E has to stand before the one for the base class. Another CException is
    // deleted and gives false, while an exception outside that family passes through to the test.
    try {
        f();
    } catch (E* e) {
        e->Delete();
        return true;
    } catch (CException* e) {
        e->Delete();
    }
    return false;
}

// The length comes from the used size, so zero bytes take part in comparisons and spare capacity
// does not.
std::string Bytes(const LCMem& m) { return std::string(reinterpret_cast<const char*>(m.GetBuffer()), m.GetSize()); }

void Fill(LCMem& m, const std::string& s)
{
    // A fatal assertion only leaves this helper; the calling test goes on.
    ASSERT_TRUE(m.SetSize(static_cast<DWORD>(s.size())));
    if (!s.empty())
        std::memcpy(m.GetBuffer(), s.data(), s.size());
}

// Allocator that fails every request above a limit, and counts the largest request.
size_t g_failAbove = SIZE_MAX;
// Includes refused requests, so a test can see what was asked for without the memory being
// allocated.
size_t g_largest = 0;
void* LimitedRealloc(void* p, size_t n)
{
    if (n > g_largest)
        g_largest = n;
    // A refusal leaves p untouched, as a failed realloc does, so the caller's old block is still
    // valid.
    return n > g_failAbove ? nullptr : std::realloc(p, n);
}

class FailingAllocator {
public:
    // The limit and counter are set before the hook goes in, so the first hooked call already sees
    // them.
    explicit FailingAllocator(size_t failAbove)
    {
        g_failAbove = failAbove;
        g_largest = 0;
        m_prev = LCMemSetReallocHook(&LimitedRealloc);
    }
    // Puts back the previous hook and lifts the limit. Use one at a time: ending an inner one
    // would also lift the outer one's limit.
    ~FailingAllocator()
    {
        LCMemSetReallocHook(m_prev);
        g_failAbove = SIZE_MAX;
    }

private:
    LCMemReallocFn m_prev;
};

}  // namespace

TEST(LCMemBlock, CapacityFollowsGranularity)
{
    LCMemBlock b;
    ASSERT_TRUE(b.SetSize(1));
    EXPECT_EQ(b.GetSize(), 1u);
    EXPECT_EQ(b.GetAllocated(), 16u);
    BYTE* const p = b.GetBuffer();
    // 1 and 15 both round up to 16, so the address must stay the same; 17 needs the next step, 32.
    ASSERT_TRUE(b.SetSize(15));
    EXPECT_EQ(b.GetBuffer(), p);  // same step: no reallocation
    ASSERT_TRUE(b.SetSize(17));
    EXPECT_EQ(b.GetAllocated(), 32u);
    ASSERT_TRUE(b.SetSize(0));
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_EQ(b.GetAllocated(), 0u);
    EXPECT_EQ(b.GetBuffer(), nullptr);

    // A rounded capacity that would wrap asks for the largest size instead.
    FailingAllocator alloc(1024);
    // 0xFFFFFFF5 rounded up to a multiple of 16 would be 0x100000000, which is 0 in 32 bits. The
    // limit of 1024 refuses the request, so the test never really takes 4 GB.
    EXPECT_FALSE(b.SetSize(0xFFFFFFF5u));
    EXPECT_EQ(g_largest, 0xFFFFFFFFu);
    EXPECT_EQ(b.GetSize(), 0u);

    // A zero granularity is replaced when the block is freed.
    b.SetGranularity(0);
    b.Free();
    EXPECT_EQ(b.GetGranularity(), 16u);
}

TEST(LCMem, ExactSizeAndFlagsSurviveFree)
{
    // The first argument turns on the message box, the second the exception.
    LCMem m(TRUE, FALSE);
    ASSERT_TRUE(m.SetSize(5));
    EXPECT_EQ(m.GetAllocated(), 5u);
    // Free drops this additional bit but keeps the error mode, as the next checks show.
    m.SetFlags(m.GetFlags() | 0x100);
    m.Free();
    EXPECT_EQ(m.GetFlags(), LC_ERRMODE_SHOW);
    // Thrown even though this block's mode does not ask for exceptions.
    EXPECT_TRUE(ThrowsPtr<LCBoundException>([&] { m.GetBytePtr(0); }));
}

TEST(LCMem, FragmentOperations)
{
    // The operation is a plain function pointer, so its lambda cannot capture anything; the
    // arguments are written inside it.
    struct Case {
        const char* name;
        std::string start;
        bool (*op)(LCMem&);
        std::string expect;
    };
    // MoveFrag takes start, length and the fragment's start in the result: moving 3 bytes from 1
    // to 4 lifts BCD out of ABCDEFGH and puts it back behind AEFG, giving AEFGBCDH. CloneFragRight
    // counts bytes, not copies, so 2 bytes after ABC are AB. The external calls take the source
    // size and then the count to use, hence "xyz", 3, 2 adds only xy. In the "own bytes" cases the
    // source lies inside the block being changed, so it must be followed when the buffer moves or
    // the gap opens.
    const std::vector<Case> cases = {
        {"move up", "ABCDE", [](LCMem& m) { return m.MoveFrag(0, 2, 3); }, "CDEAB"},
        {"move down", "ABCDE", [](LCMem& m) { return m.MoveFrag(3, 2, 0); }, "DEABC"},
        {"move inner", "ABCDEFGH", [](LCMem& m) { return m.MoveFrag(1, 3, 4); }, "AEFGBCDH"},
        {"move gcd cycles", "ABCDEF", [](LCMem& m) { return m.MoveFrag(0, 2, 4); }, "CDEFAB"},
        {"copy overlap", "ABCDE", [](LCMem& m) { return m.CopyFrag(0, 3, 1); }, "AABCE"},
        {"clone right", std::string("AB\0\0\0\0", 6), [](LCMem& m) { return m.CloneFragRight(0, 2, 4); }, "ABABAB"},
        {"clone partial", "ABCxx", [](LCMem& m) { return m.CloneFragRight(0, 3, 2); }, "ABCAB"},
        {"resize fill", "XYZ", [](LCMem& m) { return m.ResizeFragFill(1, 1, 3); }, "XY\xEE\xEEZ"},
        {"resize shrink", "XYZW", [](LCMem& m) { return m.ResizeFrag(1, 2, 1); }, "XYW"},
        {"ins zero", "AB", [](LCMem& m) { return m.InsZeroFrag(1, 2); }, std::string("A\0\0B", 4)},
        {"ins ext append", "AB", [](LCMem& m) { return m.InsExtFrag(2, "xyz", 3, 2); }, "ABxy"},
        {"ins ext middle", "AB", [](LCMem& m) { return m.InsExtFrag(1, "xyz", 3, 3); }, "AxyzB"},
        {"ins own bytes", "ABCD", [](LCMem& m) { return m.InsExtFrag(1, m.GetBuffer() + 2, 2, 2); }, "ACDBCD"},
        {"del", "ABCDE", [](LCMem& m) { return m.DelFrag(1, 3); }, "AE"},
        {"rep grow", "ABC", [](LCMem& m) { return m.RepExtFrag(1, 1, "xyz", 3, 3); }, "AxyzC"},
        {"rep shrink", "ABCD", [](LCMem& m) { return m.RepExtFrag(1, 2, "x", 1, 1); }, "AxD"},
        {"rep own bytes", "ABCD", [](LCMem& m) { return m.RepExtFrag(0, 1, m.GetBuffer() + 1, 3, 3); }, "BCDBCD"},
        {"zero", "ABCD", [](LCMem& m) { return m.ZeroFrag(1, 2); }, std::string("A\0\0D", 4)},
        {"frame", "ABCD", [](LCMem& m) { return m.CopyFrame(2, "xy", 2, 2); }, "ABxy"},
        {"empty block, empty fragment", "", [](LCMem& m) { return m.ZeroFrag(0, 0) && m.DelFrag(0, 0); }, ""},
    };
    for (const Case& c : cases) {
        // The plain block is sized exactly, so growth has to reallocate, while the other has spare
        // room up to 16 bytes. Both must give the same bytes.
        for (int kind = 0; kind < 2; ++kind) {
            LCMem plain;
            LCMemBlock block;
            LCMem& m = kind ? static_cast<LCMem&>(block) : plain;
            Fill(m, c.start);
            EXPECT_TRUE(c.op(m)) << c.name;
            EXPECT_EQ(Bytes(m), c.expect) << c.name << (kind ? " (block)" : " (plain)");
        }
    }
}

TEST(LCMem, FailedChecksLeaveBlockAndReportKind)
{
    MsgBoxRecorder boxes;
    LCMemBlock m(TRUE, FALSE);
    Fill(m, "ABC");
    struct Case {
        bool (*op)(LCMem&);
        const char* textStart;
    };
    // The block holds 3 bytes and most cases overstep by one: offset 4 is past the append position
    // 3, and deleting 2 bytes from 2 ends at 4. Inserting 0xFFFFFFFF bytes makes the new size wrap
    // to 2, which is reported as an overflow rather than a bad range.
    const std::vector<Case> cases = {
        {[](LCMem& b) { return b.InsExtFrag(4, "x", 1, 1); },
         "Ошибка при вставке фрагмента внешнего блока памяти (ERR_ON_SETBUFPARAM)."},
        {[](LCMem& b) { return b.InsZeroFrag(0, 0xFFFFFFFFu); },
         "Ошибка при вставке инициализированного фрагмента памяти (ERR_ON_SIZEOVERFLOW)."},
        {[](LCMem& b) { return b.MoveFrag(1, 2, 2); }, "Ошибка при перемещении фрагмента блока памяти."},
        {[](LCMem& b) { return b.DelFrag(2, 2); }, "Ошибка при удалении фрагмента блока памяти."},
        {[](LCMem& b) { return b.CopyFrame(0, nullptr, 1, 1); },
         "Ошибка при копировании фрагмента внешнего блока памяти."},
        {[](LCMem& b) { return b.CloneFragRight(0, 2, 2); }, "Ошибка при клонировании фрагмента блока памяти вправо."},
        {[](LCMem& b) { return b.ResizeFrag(1, 3, 1); },
         "Ошибка при изменении размера фрагмента блока памяти (ERR_ON_SETBUFPARAM)."},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        EXPECT_FALSE(c.op(m)) << c.textStart;
        EXPECT_EQ(Bytes(m), "ABC");
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text.rfind(c.textStart, 0), 0u) << boxes.Last().text;
        // Used size and capacity: 3 bytes in one step of 16.
        EXPECT_NE(boxes.Last().text.find("\n\tТекущий размер блока (доступный/реальный): 3/16\n"), std::string::npos);
        // The source is the class that made the check; the handler is the object's actual class,
        // though the operation was called through an LCMem reference.
        EXPECT_NE(boxes.Last().text.find("Класс-источник ошибки: LCMem\n\tКласс-обработчик ошибки: LCMemBlock"),
                  std::string::npos);
        // The mask keeps the icon bits of the box type. The value is 48 when the block only shows
        // the error, and 16 when it will also throw.
        EXPECT_EQ(boxes.Last().type & 0xF0u, 48u);
    }
}

TEST(LCMem, ExternalAddressPrintsAtFullWidth)
{
    MsgBoxRecorder boxes;
    LCMem m(TRUE, FALSE);
    const char ext[2] = {1, 2};
    // The block is empty, so copying 2 bytes to offset 0 does not fit and the external address is
    // reported.
    EXPECT_FALSE(m.CopyFrame(0, ext, 2, 2));
    const std::string hex = PtrHex(ext);
    EXPECT_EQ(hex.size(), sizeof(void*) * 2);
    EXPECT_NE(boxes.Last().text.find("Внешний блок (адрес/размер): " + hex + "H/2\n"), std::string::npos);
}

TEST(LCMem, ErrorModeDecidesThrow)
{
    MsgBoxRecorder boxes;
    // By default a failure only returns false: no box and no exception.
    LCMem silent;
    EXPECT_FALSE(silent.ZeroFrag(0, 1));
    EXPECT_EQ(boxes.Count(), 0u);

    LCMem thrower(FALSE, TRUE);
    EXPECT_TRUE(ThrowsPtr<LCBufferException>([&] { thrower.ZeroFrag(0, 1); }));
    // One byte is needed for the overflow: 1 + 0xFFFFFFFF wraps in 32 bits, while 0 + 0xFFFFFFFF
    // would not.
    Fill(thrower, "A");
    EXPECT_TRUE(ThrowsPtr<LCOverflowException>([&] { thrower.InsFrag(0xFFFFFFFFu, 0); }));
    EXPECT_EQ(thrower.GetSize(), 1u);
    EXPECT_EQ(boxes.Count(), 0u);

    LCMem both(TRUE, TRUE);
    try {
        both.DelFrag(0, 1);
        FAIL();
    } catch (LCBufferException* e) {
        e->Delete();
    }
    // The box was shown before the exception left the call.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().type & 0xF0u, 16u);
}

TEST(LCMem, FailedGrowthKeepsOldSizeAndLastError)
{
    MsgBoxRecorder boxes;
    LCMemBlock b(TRUE, FALSE);
    Fill(b, "ABCDEFGHIJKLMNOP");  // 16 bytes: the next insert needs a new step
    // Installed after the fill, so the existing 16 bytes stand and only the next step, 32, is
    // refused.
    FailingAllocator alloc(16);
    // A stale code that the failed allocation must overwrite with 8.
    SetLastError(5);
    EXPECT_FALSE(b.InsExtFrag(3, "xyz", 3, 3));
    EXPECT_EQ(Bytes(b), "ABCDEFGHIJKLMNOP");
    EXPECT_FALSE(b.ResizeFragFill(0, 1, 2));
    EXPECT_FALSE(b.SetSize(17));
    EXPECT_EQ(b.GetSize(), 16u);
    EXPECT_EQ(GetLastError(), 8u);  // the allocation failure's code, not clobbered by the box
    // One box for each of the three failed calls: the inner resize reports, and the operation
    // around it does not report again.
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(boxes.Last().text.rfind("Ошибка при изменении размера блока памяти.\n\tЗапрашиваемый размер блока: 32", 0),
              0u);
    EXPECT_NE(boxes.Last().text.find("Системный код ошибки: 8 (0008H)"), std::string::npos);

    // Shrinking still works, and a throwing block raises the framework's memory exception.
    EXPECT_TRUE(b.DelFrag(0, 10));
    EXPECT_EQ(Bytes(b), "KLMNOP");
    LCMem thrower(FALSE, TRUE);
    EXPECT_TRUE(ThrowsPtr<CMemoryException>([&] { thrower.SetSize(100); }));
}

TEST(LCMemBlock, CopyTakesUsedBytesAndMode)
{
    LCMemBlock src(TRUE, TRUE);
    // Must precede the fill. The 5 bytes then take two steps of 4, and the copy's capacity of 8
    // shows that it took over the granularity.
    src.SetGranularity(4);
    Fill(src, "hello");
    const LCMemBlock copy(src);
    EXPECT_EQ(Bytes(copy), "hello");
    EXPECT_EQ(copy.GetAllocated(), 8u);
    EXPECT_EQ(copy.GetErrMode(), LC_ERRMODE_MASK);
}

TEST(LCMem, RawRoutines)
{
    const char buf[] = "abcabd";
    // The search fails at 0 on the third byte and matches at 3. An empty pattern, one longer than
    // the block and a null block all give "not found".
    EXPECT_EQ(LCMem::FindFrag("abd", 3, buf, 6), 3u);
    EXPECT_EQ(LCMem::FindFrag("abe", 3, buf, 6), LCMEM_NOT_FOUND);
    EXPECT_EQ(LCMem::FindFrag("", 0, buf, 6), LCMEM_NOT_FOUND);
    EXPECT_EQ(LCMem::FindFrag("abcabda", 7, buf, 6), LCMEM_NOT_FOUND);
    EXPECT_EQ(LCMem::FindFrag("a", 1, nullptr, 3), LCMEM_NOT_FOUND);
    EXPECT_TRUE(LCMem::CompareFrag(buf, 6, 3, "abd", 3));
    // 4 + 3 runs past the 6 bytes, so the answer is false without a match being possible.
    EXPECT_FALSE(LCMem::CompareFrag(buf, 6, 4, "abd", 3));
    char out[4] = {};
    // Destination, its size and offset come first, then the same for the source, then the count:
    // bytes 4 and 5 of the source go to offset 1. The two refusals below would end at 5 of 4 and
    // at 7 of 6.
    EXPECT_TRUE(LCMem::CopyFrame(out, 4, 1, buf, 6, 4, 2));
    EXPECT_EQ(std::string(out + 1, 2), "bd");
    EXPECT_FALSE(LCMem::CopyFrame(out, 4, 3, buf, 6, 0, 2));
    EXPECT_FALSE(LCMem::CopyFrame(out, 4, 0, buf, 6, 5, 2));
}

TEST(LCMem, PackedBytes)
{
    LCMemBlock src;
    Fill(src, "\x01\x02\x03");
    LCMem image;
    {
        LCPackerMem packer(&image);
        src.PackSave(packer);
        packer.Complete();
    }
    // A block is stored as a 4-byte length, low byte first, followed by its content.
    EXPECT_EQ(Bytes(image), std::string("\x03\x00\x00\x00\x01\x02\x03", 7));

    LCMemBlock back;
    LCPackerMem reader(&image);
    back.PackLoad(reader);
    EXPECT_EQ(Bytes(back), "\x01\x02\x03");
}

TEST(LCMem, LoadRefusesLengthBeyondEnclosingBlock)
{
    // An outer block of 8 bytes whose nested block claims 0xFFFFFFF0 bytes.
    LCMem image;
    Fill(image, std::string("\x08\x00\x00\x00\xF0\xFF\xFF\xFF\x00\x00\x00\x00", 12));
    // Sets no limit; it only measures. It starts after the image is filled, so the image's own
    // memory is not counted.
    FailingAllocator alloc(SIZE_MAX);
    LCMemBlock target;
    LCPackerMem root(&image);
    root.BeginLoad();
    try {
        LCPacker child(&root);
        target.PackLoad(child);
        FAIL();
    } catch (LCPackerException* e) {
        EXPECT_EQ(e->m_dwSysCode, 0u);
        EXPECT_EQ(e->m_strMessage.rfind("LCPackerException: Недопустимый размер загружаемого блока.\n\t"
                                        "Размер загруженной части данных:\t4\n\tРазмер загружаемого блока:\t"
                                        "4294967280\n\tПолный размер данных:\t\t8",
                                        0),
                  0u);
        e->Delete();
    }
    // Shows that the claimed length was checked before the buffer was sized.
    EXPECT_LT(g_largest, 1024u);
    EXPECT_EQ(target.GetSize(), 0u);
}

TEST(LCMem, DamagedImagesFailCleanly)
{
    // Random images read as a block holding a nested memory block and a u32: each load either
    // succeeds or raises the packer's exception, and never sizes a buffer beyond the image.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so a higher byte is taken.
        return static_cast<BYTE>(seed >> 16);
    };
    FailingAllocator alloc(SIZE_MAX);
    int loaded = 0;
    for (int round = 0; round < 2000; ++round) {
        const DWORD size = next() % 24;
        LCMem image;
        if (size) {
            ASSERT_TRUE(image.SetSize(size));
        }
        // Every fourth byte is below 20 and the others are mostly zero, so many groups of four
        // read as small lengths. Evenly random bytes would nearly always give huge lengths and be
        // refused at once.
        for (DWORD i = 0; i < size; ++i)
            image.GetBuffer()[i] = (i % 4 == 0) ? static_cast<BYTE>(next() % 20) : (next() < 200 ? 0 : next());
        // Reset after the image is allocated, so only the loading is measured.
        g_largest = 0;
        LCMemBlock target;
        try {
            LCPackerMem root(&image);
            root.BeginLoad();
            {
                // The child has to end before the tail is read: its destructor skips whatever is
                // left of its block.
                LCPacker child(&root);
                target.PackLoad(child);
            }
            DWORD tail = 0;
            root.LoadBlock(&tail, 4);
            root.Complete();
            ++loaded;
        } catch (LCPackerException* e) {
            e->Delete();
        }
        // Images have at most 23 bytes, which round up to two steps of 16.
        EXPECT_LE(g_largest, 32u);
    }
    // Without this the test would also pass if every image were refused.
    EXPECT_GT(loaded, 0);
}
