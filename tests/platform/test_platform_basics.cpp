/*
 * Checks the small platform helpers that stand in for Windows calls: error codes and their texts,
 * CP1251 conversion and case folding, formatting, message boxes, run-time classes with exceptions
 * thrown by pointer, and the local clock. Most tests compare a table of inputs with fixed results,
 * while the code page is checked byte by byte against iconv and Qt. The last error, the message
 * box sink and the installed clock are shared by the whole process, so a test that changes the
 * clock must put it back. Expected Russian texts are CP1251 literals, so one letter counts as one
 * byte.
 */
#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <string>

#include <QString>
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/Cp1251Strict.h"
#include "platform/Format.h"
#include "platform/LastError.h"
#include "platform/LocalClock.h"
#include "platform/MessageBox.h"
#include "platform/Object.h"
#include "platform/SysErrorText.h"
#include "tests/common/MsgBoxRecorder.h"

// ENOENT alone cannot tell a missing file from a missing folder, so the mapping looks at the path:
// 2 when the parent folder exists or no path is given, 3 when the parent is missing too. Paths
// with backslashes must give the same answer.
TEST(LastError, ErrnoMapping)
{
    struct Case {
        int err;
        const char* path;
        DWORD code;
    };
    const Case cases[] = {
        {0, nullptr, 0},
        {ENOENT, nullptr, 2},
        {ENOENT, "/tmp/vesk-no-such-file", 2},
        {ENOENT, "/tmp/vesk-no-such-folder/file", 3},
        {ENOENT, "\\tmp\\vesk-no-such-folder\\file", 3},
        {ENOTDIR, nullptr, 3},
        {EACCES, nullptr, 5},
        {EBADF, nullptr, 6},
        {ENOMEM, nullptr, 8},
        {EEXIST, nullptr, 80},
        {ENOSPC, nullptr, 112},
        {ELOOP, nullptr, 1921},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapErrno(c.err, c.path), c.code) << c.err << " " << (c.path ? c.path : "");

    SetLastErrorFromErrno(EACCES);
    EXPECT_EQ(GetLastError(), 5u);
    SetLastError(0);
}

TEST(SysErrorText, KnownAndUnknownCodes)
{
    EXPECT_EQ(SysErrorText(5), "Отказано в доступе.");
    EXPECT_EQ(SysErrorText(0xDEADBEEF), "");

    // Room for seven characters and the NUL: the longer message is cut to fit, and the count
    // returned, 7, leaves the NUL out. An unknown code returns 0.
    char buf[8];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEADBEEF, 0, buf, sizeof(buf), nullptr), 0u);
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buf, sizeof(buf), nullptr);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(std::string(buf), std::string("Отказано в доступе.").substr(0, 7));
}

TEST(Cp1251, EveryByteMatchesTheSystemConverter)
{
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Byte 0 is left out because it would be the end of a C string, not a letter.
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98)
            continue;  // unassigned in CP1251
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        // iconv moves the pointers it is given, so it gets copies while in and out stay at their
        // starts.
        char* pin = in;
        char* pout = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof(out);
        ASSERT_NE(iconv(cd, &pin, &inLeft, &pout, &outLeft), static_cast<size_t>(-1)) << b;
        // outLeft is what remains of the 8 bytes: a Cyrillic letter takes two, leaves 6, and the
        // expected text is 2 bytes long.
        const std::string expected(out, sizeof(out) - outLeft);
        EXPECT_EQ(Cp1251ToUtf8(std::string(1, static_cast<char>(b))), expected) << b;
        // The way back must return the same byte, so no two bytes may share one character.
        EXPECT_EQ(Utf8ToCp1251(expected), std::string(1, static_cast<char>(b))) << b;
    }
    iconv_close(cd);
}

TEST(Cp1251, LiteralsAreCp1251AndBadUtf8BecomesQuestionMarks)
{
    // The project compiles narrow literals to CP1251.
    const std::string word = "Вход";
    ASSERT_EQ(word.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(word[0]), 0xC2);
    EXPECT_EQ(Cp1251ToUtf8(word), "\xD0\x92\xD1\x85\xD0\xBE\xD0\xB4");
    // The literal is split in two because b is a hex digit and would otherwise be read as part of
    // the escape.
    EXPECT_EQ(Utf8ToCp1251("a\xFF" "b"), "a?b");
    EXPECT_EQ(Utf8ToCp1251("\xE4\xB8\xAD"), "?");  // no CP1251 form
    EXPECT_EQ(Utf8ToCp1251("\xD0"), "?");          // cut short
}

TEST(Cp1251, CaseFoldingFollowsUnicodeForEveryByte)
{
    // Every capital of the code page has its small letter there: the fold is Unicode's.
    int capitals = 0;
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        // Qt does the lowering in Unicode, which gives a reference independent of the table under
        // test.
        const std::string lower = Utf8ToCp1251(QString::fromUtf8(Cp1251ToUtf8(one)).toLower().toStdString());
        // A lowered form with no single CP1251 byte comes back as a question mark or as more than
        // one byte; the fold must then leave the byte as it is.
        const unsigned char expected = lower.size() == 1 && lower != "?" ? static_cast<unsigned char>(lower[0]) : b;
        EXPECT_EQ(Cp1251ToLower(static_cast<unsigned char>(b)), expected) << b;
        capitals += expected != b;
    }
    // The total, 73, guards the loop itself: if the reference stopped lowering anything, expected
    // would equal b everywhere and a fold that does nothing would pass.
    EXPECT_EQ(capitals, 26 + 32 + 15);  // Latin, А-Я, Ё and the other Cyrillic capitals

    // Only case is ignored: a trailing space counts, and Е and Ё remain different letters.
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"ПОСТ-1", "пост-1", true}, {"Ёлка", "ёЛКА", true}, {"Post 2", "POST 2", true},
        {"ЯЮЭ", "яюэ", true},       {"Пост", "Пост ", false}, {"Е", "Ё", false},
        {"", "", true},             {"А", "A", false},  // Cyrillic А is not Latin A
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp1251EqualNoCase(c.a, c.b), c.equal) << Cp1251ToUtf8(c.a) << " / " << Cp1251ToUtf8(c.b);
}

TEST(Format, FixedWidthsAndPointers)
{
    const DWORD code = 5;
    EXPECT_EQ(StrFormat("%u (%04XH)", code, code), "5 (0005H)");
    EXPECT_EQ(StrFormat("%" PRIu64, UINT64_C(18446744073709551615)), "18446744073709551615");
    // The pointer is padded with zeros to two digits a byte, 16 on a 64-bit machine, so only the
    // last three characters carry the value.
    const std::string p = PtrHex(reinterpret_cast<const void*>(static_cast<uintptr_t>(0xABC)));
    EXPECT_EQ(p.size(), sizeof(void*) * 2);
    EXPECT_EQ(p.substr(p.size() - 3), "ABC");
    // A long result must come back whole, not cut to some fixed buffer.
    EXPECT_EQ(StrFormat("%s", std::string(1000, 'x').c_str()).size(), 1000u);
}

TEST(MessageBox, SinkReceivesTheCallAndDefaultAnswers)
{
    // The calls below never mention the recorder, so creating it is what puts it in place. Until
    // an answer is set it returns the default button: the first one, or the second with
    // MB_DEFBUTTON2.
    MsgBoxRecorder rec;
    EXPECT_EQ(MessageBoxA(nullptr, "текст", "заголовок", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    rec.SetAnswer(IDRETRY);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_RETRYCANCEL), IDRETRY);
    ASSERT_EQ(rec.Count(), 4u);
    EXPECT_EQ(rec.Calls()[0].text, "текст");
    EXPECT_EQ(rec.Calls()[0].caption, "заголовок");
    EXPECT_EQ(rec.Calls()[0].type, MB_YESNO | MB_ICONQUESTION);
}

namespace {
// Declared as dynamic only, without creation by name, which is why its m_pfnCreateObject is null
// in the test below.
class TestError : public CException {
    DECLARE_DYNAMIC(TestError)
};
IMPLEMENT_DYNAMIC(TestError, CException)
}  // namespace

TEST(Object, RuntimeClassesAndPointerExceptions)
{
    const CRuntimeClass* rc = RUNTIME_CLASS(TestError);
    EXPECT_STREQ(rc->m_lpszClassName, "TestError");
    EXPECT_EQ(rc->m_wSchema, 0xFFFFu);
    EXPECT_EQ(rc->m_pfnCreateObject, nullptr);
    EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(CException));

    try {
        // Exceptions are thrown as pointers to heap objects, so a handler for a base class pointer
        // catches them, and whoever catches one must release it with Delete.
        throw new TestError();
    } catch (CObject* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(TestError)));
        EXPECT_FALSE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
        // The handler caught a CObject, which has to be cast back to CException before it can be
        // released as an exception.
        static_cast<CException*>(e)->Delete();
    }

    try {
        AfxThrowFileException(CFileException::fileNotFound, 2, "a.txt");
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_lOsError, 2);
        EXPECT_NE(e->GetErrorText().find("a.txt"), std::string::npos);
        e->Delete();
    }
}

TEST(Cp1251Strict, RefusesWhatCp1251CannotHold)
{
    struct Case {
        const char* utf8;
        bool ok;
        const char* cp1251;
    };
    const Case cases[] = {
        {"", true, ""},
        // Narrow literals are CP1251 here: the typed text comes as a u8 literal.
        {reinterpret_cast<const char*>(u8"Пароль №1 «x»"), true, "Пароль №1 «x»"},
        {"abc", true, "abc"},
        {"\xE4\xB8\xAD", false, ""},          // no CP1251 form
        {"\xF0\x9F\x98\x80", false, ""},      // emoji
        {"a\xFF", false, ""},                 // malformed
        {"\xD0", false, ""},                  // cut short
        {"\xC0\xAF", false, ""},              // overlong '/'
        {"\xED\xA0\x80", false, ""},          // surrogate
        {"\xC2\x98", false, ""},              // U+0098: the byte CP1251 leaves undefined
    };
    for (const Case& c : cases) {
        // Starting from junk shows that a refusal also empties the output, so a caller that
        // ignores the result is not left with old or half-converted text.
        std::string out = "junk";
        EXPECT_EQ(Utf8ToCp1251Strict(c.utf8, out), c.ok) << c.utf8;
        EXPECT_EQ(out, c.cp1251) << c.utf8;
    }
    std::string out;
    // The length is passed because a plain literal would end at the NUL and be accepted as "a".
    EXPECT_FALSE(Utf8ToCp1251Strict(std::string_view("a\0b", 3), out));  // a NUL would cut the string
    // The lenient conversion still writes '?'.
    EXPECT_EQ(Utf8ToCp1251("\xC0\xAF"), "??");
}

TEST(LocalClock, SystemClockAndAnInstalledOne)
{
    SYSTEMTIME st{};
    ASSERT_TRUE(GetLocalClockTime(st));
    EXPECT_GE(st.wYear, 2024);
    EXPECT_GE(st.wMonth, 1);
    EXPECT_LE(st.wMonth, 12);
    EXPECT_LE(st.wMilliseconds, 999);

    struct Fixed : LocalClock {
        bool Now(SYSTEMTIME& t) override
        {
            // The third field is the day of the week, so this reads as 3 February 2001,
            // 04:05:06.007.
            t = SYSTEMTIME{2001, 2, 0, 3, 4, 5, 6, 7};
            return true;
        }
        // Adds up the time asked for without waiting, so the test can check that SleepClock goes
        // through the installed clock.
        void Sleep(DWORD ms) override { slept += ms; }
        DWORD slept = 0;
    } fixed;
    // The clock that was installed before is returned; null here means that there was none.
    EXPECT_EQ(SetLocalClock(&fixed), nullptr);
    ASSERT_TRUE(GetLocalClockTime(st));
    EXPECT_EQ(st.wYear, 2001);
    EXPECT_EQ(st.wMilliseconds, 7);
    SleepClock(5);
    EXPECT_EQ(fixed.slept, 5u);
    // The clock is held by pointer and fixed lives on this stack, so it must be taken out before
    // the test returns.
    EXPECT_EQ(SetLocalClock(nullptr), &fixed);
}
