/*
 * Checks the two text forms of LCFileStr, strings ended by CR LF (mode 1) or by NUL (mode 0),
 * together with the buffer under them and LCFileStrFiles, which opens the files named in a list
 * file. Typically a test writes exact bytes, loads and edits them through the classes, saves, and
 * compares the bytes on disk, so both the split into strings and the way back are pinned. Errors
 * arrive as exceptions thrown by pointer, which the tests catch and release with Delete. One test
 * installs a file fault hook and has to remove it before its last save.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCExceptions.h"
#include "foundation/LCFileBuf.h"
#include "foundation/LCFileName.h"
#include "foundation/LCFileStr.h"
#include "foundation/LCFileStrFiles.h"
#include "foundation/LCStringTable.h"
#include "platform/LastError.h"
#include "platform/PlatformFile.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> Strings(const LCFileStr& text)
{
    std::vector<std::string> out;
    for (DWORD i = 0; i < text.GetCount(); ++i)
        out.emplace_back(text.GetStr(i));
    return out;
}

// Runs f and returns the system error of the CFileException it throws, or 0 when nothing is
// thrown, so a missing exception fails the comparison. The code is read before Delete frees the
// object; other exceptions pass through.
template <typename F>
DWORD CaughtFileError(F&& f)
{
    try {
        f();
    } catch (CFileException* e) {
        const DWORD code = static_cast<DWORD>(e->m_lOsError);
        e->Delete();
        return code;
    }
    return 0;
}
}  // namespace

class TextFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/vesk_fs_XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        m_root = templ;
        m_win = m_root;
        LCFileName::ToBackslashes(m_win);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // The backslash form the system's code uses, for a name in the temporary folder.
    std::string Path(const std::string& name) const { return m_win + "\\" + name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_root + "/" + name, std::ios::binary) << bytes;
    }
    // A file that cannot be opened also reads as an empty string; use Entries or fs::exists to
    // prove that it is there.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(m_root + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_root))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_root;
    std::string m_win;
};

TEST_F(TextFiles, BothFormsLoadAndSaveBackByteForByte)
{
    using S = std::vector<std::string>;
    struct Case {
        BYTE mode;
        std::string bytes;
        S strings;
    };
    // A final CR LF opens one more, empty line, while a final NUL only ends its string: a CR LF b
    // CR LF gives three strings, a NUL b NUL two. An empty file is therefore one empty line in
    // mode 1 and no string in mode 0. The NUL rows pass a length because a plain literal would
    // stop at its first NUL.
    const std::vector<Case> cases = {
        {1, "a\r\nb\r\n", {"a", "b", ""}},
        {1, "a\r\nb", {"a", "b"}},
        {1, "a\rb\r\r\n", {"a\rb\r", ""}},
        {1, "", {""}},
        {1, "\r\n\r\n", {"", "", ""}},
        {1, "Сегмент 1\r\n\r\nx", {"Сегмент 1", "", "x"}},
        {0, std::string("a\0\0", 3), {"a", ""}},
        {0, std::string("a\0b\0", 4), {"a", "b"}},
        {0, std::string("a\0b", 3), {"a", "b"}},
        {0, "", {}},
    };
    for (const Case& c : cases) {
        Write("t.txt", c.bytes);
        LCFileStr text(c.mode);
        text.Load(Path("t.txt"));
        EXPECT_EQ(Strings(text), c.strings) << int(c.mode) << ":" << c.bytes;
        ASSERT_TRUE(text.Save(Path("u.txt")));
        EXPECT_EQ(Read("u.txt"), c.bytes);
        EXPECT_EQ(text.GetPath(), Path("u.txt"));
        EXPECT_EQ(Strings(text), c.strings) << "unchanged by the save";
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"t.txt", "u.txt"}));  // no temporary left

    LCFileStr none(1);
    EXPECT_FALSE(none.Save());
}

// A line feed alone ends a line as CR LF does (a file saved by an editor with LF line ends); the text
// is saved with CR LF line ends. A carriage return alone stays in its line.
TEST_F(TextFiles, LineFeedsAloneEndLinesAndAreSavedAsCrLf)
{
    using S = std::vector<std::string>;
    struct Case {
        std::string bytes;
        S strings;
        std::string saved;
        bool whole;  // every line text and ended
    };
    // Only the CR right before an LF belongs to the line end, so a CR CR LF leaves the string a
    // CR. Such a stray CR, or a last line without an end, makes FindDamage report something other
    // than kWhole.
    const std::vector<Case> cases = {
        {"a\nb\n", {"a", "b", ""}, "a\r\nb\r\n", true},
        {"a\nb\r\n", {"a", "b", ""}, "a\r\nb\r\n", true},
        {"a\r\nb\nc", {"a", "b", "c"}, "a\r\nb\r\nc", false},
        {"\n\n", {"", "", ""}, "\r\n\r\n", true},
        {"\n", {"", ""}, "\r\n", true},
        {"a\r\r\nb\rc\n", {"a\r", "b\rc", ""}, "a\r\r\nb\rc\r\n", false},
        {"Сегмент 1\n\nx", {"Сегмент 1", "", "x"}, "Сегмент 1\r\n\r\nx", false},
    };
    for (const Case& c : cases) {
        Write("t.txt", c.bytes);
        LCFileStr text(1);
        text.Load(Path("t.txt"));
        EXPECT_EQ(Strings(text), c.strings) << c.bytes;
        EXPECT_EQ(text.FindDamage() == LCFileStr::kWhole, c.whole) << c.bytes;
        text.AddStr("z");
        ASSERT_TRUE(text.Save(Path("u.txt")));
        // AddStr writes z where an empty last line starts, so nothing is added before it; after an
        // unended line it needs a CR LF first. Thus a LF b LF c is saved as a, b, c and z, each
        // ended.
        EXPECT_EQ(Read("u.txt"), c.saved + (c.strings.back().empty() ? "" : "\r\n") + "z\r\n") << c.bytes;
    }

    // The NUL form keeps its line feeds.
    Write("n.bin", std::string("a\nb\0", 4));
    LCFileStr nul(0);
    nul.Load(Path("n.bin"));
    EXPECT_EQ(Strings(nul), (S{"a\nb"}));
}

TEST_F(TextFiles, EditingLines)
{
    Write("t.txt", "a\r\nb\r\n");
    LCFileStr text(1);
    text.Load(Path("t.txt"));
    EXPECT_EQ(text.DelEmptyStrs(), 1u);
    EXPECT_EQ(text.InsStr("c", 99), 2);
    EXPECT_EQ(Strings(text), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_TRUE(text.Save());
    EXPECT_EQ(Read("t.txt"), "a\r\nb\r\nc\r\n");

    // Without DelEmptyStrs the empty last line shares its offset with the appended one.
    LCFileStr raw(1);
    raw.Load(Path("t.txt"));
    ASSERT_EQ(raw.GetCount(), 4u);
    // The file has 9 bytes, and the empty fourth string starts at 9, the end of the content. The
    // next InsStr writes d at that same place, so strings 3 and 4 both read d.
    EXPECT_EQ(raw.GetOffset(3), raw.GetBuf().GetLength());
    EXPECT_EQ(raw.InsStr("d", 4), 4);
    EXPECT_EQ(Strings(raw), (std::vector<std::string>{"a", "b", "c", "d", "d"}));
    // One stretch of bytes lies behind both entries, so the change shows twice in memory and is
    // saved once.
    raw.SetStr(3, "ee");
    EXPECT_EQ(Strings(raw), (std::vector<std::string>{"a", "b", "c", "ee", "ee"}));
    ASSERT_TRUE(raw.Save(Path("r.txt")));
    EXPECT_EQ(Read("r.txt"), "a\r\nb\r\nc\r\nee\r\n");

    // SetStr longer, shorter and equal; InsStr in the middle; DelStr.
    EXPECT_EQ(text.SetStr(0, "long"), 0);
    EXPECT_EQ(Strings(text), (std::vector<std::string>{"long", "b", "c"}));
    text.SetStr(0, "");
    text.SetStr(1, "B");
    EXPECT_EQ(Strings(text), (std::vector<std::string>{"", "B", "c"}));
    EXPECT_EQ(text.InsStr("mid", 1), 1);
    EXPECT_EQ(Strings(text), (std::vector<std::string>{"", "mid", "B", "c"}));
    EXPECT_EQ(text.InsStr(nullptr, 0), -1);
    EXPECT_EQ(text.DelStr(2, 99), 2u);
    EXPECT_EQ(Strings(text), (std::vector<std::string>{"", "mid"}));
    text.Save();
    EXPECT_EQ(Read("t.txt"), "\r\nmid\r\n");
    EXPECT_EQ(text.DelStr(0, text.GetCount()), 2u);
    EXPECT_EQ(text.GetCount(), 0u);
    EXPECT_EQ(text.GetBuf().GetLength(), 0u);

    // On an empty text each call must throw instead of touching the buffer. The plus turns every
    // lambda into a function pointer, which gives the list a single element type.
    for (auto bad : {+[](LCFileStr& t) { t.DelStr(0, 1); }, +[](LCFileStr& t) { t.SetStr(0, "x"); },
                     +[](LCFileStr& t) { (void)t.GetStr(0); }}) {
        bool thrown = false;
        try {
            bad(text);
        } catch (LCBoundException* e) {
            thrown = true;
            e->Delete();
        }
        EXPECT_TRUE(thrown);
    }
}

TEST_F(TextFiles, LineHoldingCrLfSurvivesSave)
{
    LCFileStr text(1);
    text.InsStr("x\r\ny", 0);
    text.InsStr("z", 1);
    ASSERT_TRUE(text.Save(Path("t.txt")));
    EXPECT_EQ(Read("t.txt"), "x\r\ny\r\nz\r\n");
    // The entry stays one string although its bytes hold a line end, so index 1 is still z. A
    // fresh Load of the file would split it into x and y.
    EXPECT_EQ(Strings(text), (std::vector<std::string>{"x\r\ny", "z"}));
    text.SetStr(1, "w");
    ASSERT_TRUE(text.Save());
    EXPECT_EQ(Read("t.txt"), "x\r\ny\r\nw\r\n");
}

TEST_F(TextFiles, NulFormAndResources)
{
    LCFileStr text(0);
    EXPECT_EQ(text.InsStr("a", 0), 0);
    LCStringTableSet(60999, "Тест");
    EXPECT_EQ(text.AddResourceStr(60999), 1);
    LCStringTableRemove(60999);
    EXPECT_EQ(text.AddResourceStr(60999), 2);  // unknown id: an empty string
    ASSERT_TRUE(text.Save(Path("n.bin")));
    // The four middle bytes are the resource string in Windows-1251, so this source has to be
    // compiled in that code page. The total of 8 is 2 for a, 5 for that string and 1 for the empty
    // one.
    EXPECT_EQ(Read("n.bin"), std::string("a\0\xD2\xE5\xF1\xF2\0\0", 8));
}

TEST_F(TextFiles, AppendAfterAnUnterminatedLastString)
{
    Write("t.txt", "a\r\nb");
    LCFileStr lines(1);
    lines.Load(Path("t.txt"));
    // b has no end yet, so the append has to write one first, in the form of the text; without it
    // the file would read bc.
    lines.InsStr("c", 9);
    EXPECT_EQ(Strings(lines), (std::vector<std::string>{"a", "b", "c"}));
    lines.Save();
    EXPECT_EQ(Read("t.txt"), "a\r\nb\r\nc\r\n");

    Write("n.bin", std::string("a\0b", 3));
    LCFileStr nul(0);
    nul.Load(Path("n.bin"));
    nul.InsStr("c", 9);
    EXPECT_EQ(Strings(nul), (std::vector<std::string>{"a", "b", "c"}));
    nul.Save();
    EXPECT_EQ(Read("n.bin"), std::string("a\0b\0c\0", 6));
}

TEST_F(TextFiles, LoadOrCreateAndFileErrors)
{
    LCFileStr text(1);
    // True means that the file was created from the given text, false that an existing one was
    // loaded and left alone.
    EXPECT_TRUE(text.LoadOrCreate(Path("ports.ini"), "Port0001.ini\r\n"));
    EXPECT_EQ(Read("ports.ini"), "Port0001.ini\r\n");
    EXPECT_EQ(Strings(text), (std::vector<std::string>{"Port0001.ini", ""}));
    EXPECT_FALSE(text.LoadOrCreate(Path("ports.ini"), "other"));
    EXPECT_EQ(Read("ports.ini"), "Port0001.ini\r\n");

    EXPECT_EQ(CaughtFileError([&] { text.LoadOrCreate(Path("nodir\\x.ini"), ""); }), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(CaughtFileError([&] { text.Load(Path("missing.ini")); }), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(text.GetCount(), 0u);
    EXPECT_EQ(CaughtFileError([&] { text.Load(m_win); }), ERROR_ACCESS_DENIED);  // a folder
    // A save that fails half-way leaves the old file byte for byte and no temporary file.
    PlatformSetFileFaultHook([](PlatformFileOp op, size_t* n) -> int {
        // The hook may shorten a transfer through n or return an errno value to fail it. It keeps
        // no state: if the writer goes on with the rest, the 14 bytes of the new line are
        // requested as 14, 11, 8, 5 and 2, and the last request fails.
        if (op != PlatformFileOp::Write)
            return 0;
        if (*n > 3) {
            *n = 3;  // a short first transfer, then the disk is full
            return 0;
        }
        return ENOSPC;
    });
    LCFileStr edited(1);
    edited.Load(Path("ports.ini"));
    edited.SetStr(0, "Port0002.ini");
    EXPECT_EQ(CaughtFileError([&] { edited.Save(); }), ERROR_DISK_FULL);
    // The hook is global, so it has to go before the Save below and before other tests.
    PlatformSetFileFaultHook(nullptr);
    EXPECT_EQ(Read("ports.ini"), "Port0001.ini\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ports.ini"}));
    EXPECT_STREQ(edited.GetStr(0), "Port0002.ini");
    ASSERT_TRUE(edited.Save());
    EXPECT_EQ(Read("ports.ini"), "Port0002.ini\r\n");
}

TEST_F(TextFiles, BufferGapsAndLineCursor)
{
    LCFileBuf buf;
    EXPECT_EQ(buf.NextLine(), nullptr);
    buf.InsertGap(0, 3);
    std::memcpy(buf.GetContent(), "a\r\n", 3);
    // The third argument counts the position from the end, so 0 lands at 3. Content is fetched
    // anew after each gap because the buffer may have moved.
    buf.InsertGap(0, 1, true);  // at the end
    EXPECT_EQ(buf.GetGapPos(), 3u);
    buf.GetContent()[3] = 'b';
    buf.InsertGap(99, 0);  // only records, cut to the length
    EXPECT_EQ(buf.GetGapPos(), 4u);
    EXPECT_EQ(buf.GetGapSize(), 0u);
    EXPECT_EQ(std::string(buf.GetContent(), buf.GetLength() + 1), std::string("a\r\nb\0", 5));

    // NextLine cuts the line by overwriting its end with NUL and puts the byte back when it is
    // called again, so a returned pointer reads as one line only until the next call.
    EXPECT_STREQ(buf.NextLine(), "a");
    EXPECT_STREQ(buf.NextLine(), "b");
    EXPECT_EQ(std::string(buf.GetContent(), 4), "a\r\nb");  // the cut was undone
    EXPECT_EQ(buf.NextLine(), nullptr);
    EXPECT_STREQ(buf.NextLine(), "a");  // starts again from the top

    buf.DeleteBytes(1, 99);
    EXPECT_EQ(std::string(buf.GetContent(), buf.GetLength() + 1), std::string("a\0", 2));
    buf.DeleteBytes(5, 1);
    EXPECT_EQ(buf.GetLength(), 1u);
}

TEST_F(TextFiles, NumberedFileSet)
{
    fs::create_directories(m_root + "/set/x");
    Write("set/List.ini", "One.ini\r\n\r\nTwo.ini\r\n");
    Write("set/One.ini", "first\r\n");
    Write("set/Two.ini", "second\r\n");

    LCFileStrFiles files(m_win + "/set/x/../List.ini");
    EXPECT_EQ(files.GetFolder(), m_win + "\\set\\");
    ASSERT_EQ(files.GetCount(), 2u);
    EXPECT_EQ(files.GetCachedIndex(), -1);
    EXPECT_STREQ(files.GetFile(0).GetStr(0), "first");
    EXPECT_EQ(files.GetCurrentPath(), m_win + "\\set\\One.ini");

    // Asked again, the entry is not read again.
    Write("set/One.ini", "changed\r\n");
    EXPECT_STREQ(files.GetFile(0).GetStr(0), "first");
    // A single entry is cached, so loading 1 drops 0 and the next GetFile(0) reads the changed
    // file.
    EXPECT_STREQ(files.GetFile(1).GetStr(0), "second");
    EXPECT_STREQ(files.GetFile(0).GetStr(0), "changed");

    // A failed load caches nothing.
    fs::remove(m_root + "/set/Two.ini");
    EXPECT_EQ(CaughtFileError([&] { files.GetFile(1); }), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(files.GetCachedIndex(), -1);
    EXPECT_STREQ(files.GetFile(0).GetStr(0), "changed");

    bool bound = false;
    try {
        files.GetFilePath(2);
    } catch (LCBoundException* e) {
        bound = true;
        e->Delete();
    }
    EXPECT_TRUE(bound);

    files.SetFileHandling(true);
    files.CreateIfMissing(Path("set\\Two.ini"));
    EXPECT_EQ(Read("set/Two.ini"), "");
    Write("set/One.ini", "keep me");
    files.CreateIfMissing(Path("set\\One.ini"));
    EXPECT_EQ(Read("set/One.ini"), "keep me");
}

TEST_F(TextFiles, ListLinesCannotReachOutsideTheFolder)
{
    fs::create_directory(m_root + "/set");
    fs::create_directory(m_root + "/set/sub");
    Write("victim.ini", "v");
    Write("set/sub/inner.ini", "i");
    Write("set/Mine.ini", "m");
    Write("set/List.ini", "..\\victim.ini\r\n../victim.ini\r\nsub\\inner.ini\r\n" + m_win +
                              "\\victim.ini\r\nC:victim.ini\r\nMine.ini\r\n..\r\n");

    LCFileStrFiles files(Path("set\\List.ini"));
    // All seven lines are counted; a bad one is refused only when its file is asked for.
    ASSERT_EQ(files.GetCount(), 7u);
    for (DWORD i = 0; i < 7; ++i) {
        if (i == 5)
            continue;
        EXPECT_EQ(CaughtFileError([&] { files.GetFile(i); }), ERROR_INVALID_NAME) << files.GetList()[i];
    }
    EXPECT_EQ(files.GetFilePath(5), m_win + "\\set\\Mine.ini");

    files.SetFileHandling(true);
    // DelAll deletes the files that pass the name check and empties the list, but skips refused
    // entries and keeps the list file itself.
    files.DelAll();
    EXPECT_EQ(files.GetCount(), 0u);
    EXPECT_EQ(Read("victim.ini"), "v");
    EXPECT_EQ(Read("set/sub/inner.ini"), "i");
    EXPECT_FALSE(fs::exists(m_root + "/set/Mine.ini"));
    EXPECT_TRUE(fs::exists(m_root + "/set/List.ini"));
}

TEST(LCFileStrFiles, SetFolderCases)
{
    struct Case {
        const char* path;
        const char* folder;
    };
    const std::vector<Case> cases = {
        {"a/b/c.ini", "a\\b\\"},
        {"a\\b\\", "a\\"},
        {"x", ""},
        {"x\\", ""},
        {"\\opt\\Bin\\..\\Object\\Data\\Devices\\Devices.ini", "\\opt\\Object\\Data\\Devices\\"},
        {"..\\Data\\Devices.ini", "..\\Data\\"},
        {"c:/a/../b/l.ini", "C:\\b\\"},
    };
    for (const Case& c : cases) {
        LCFileStrFiles files(1);
        files.SetFolder(c.path);
        EXPECT_EQ(files.GetFolder(), c.folder) << c.path;
    }
}

// Random bytes in either form parse into strings that lie inside the content; the NUL form saves
// back unchanged.
TEST_F(TextFiles, ArbitraryBytesParseInsideTheContent)
{
    std::mt19937 rng(7);
    const char alphabet[] = {'a', '\r', '\n', '\0', '\xFF'};
    for (int round = 0; round < 150; ++round) {
        std::string bytes(rng() % 40, 'a');
        for (char& c : bytes)
            c = alphabet[rng() % sizeof(alphabet)];
        Write("r.bin", bytes);
        for (BYTE mode : {BYTE(0), BYTE(1)}) {
            LCFileStr text(mode);
            text.Load(Path("r.bin"));
            const DWORD length = text.GetBuf().GetLength();
            // The CR LF form gives each line feed alone a carriage return.
            size_t lone = 0;
            // A line feed counts when no CR stands right before it: in a LF CR LF LF the first and
            // last do, so 5 bytes load as 7.
            for (size_t i = 0; i < bytes.size(); ++i)
                lone += mode == 1 && bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
            ASSERT_EQ(length, bytes.size() + lone);
            for (DWORD i = 0; i < text.GetCount(); ++i) {
                ASSERT_LE(text.GetOffset(i), length);
                ASSERT_LE(text.GetOffset(i) + std::strlen(text.GetStr(i)), length);
            }
            if (mode == 0) {
                text.Save(Path("s.bin"));
                ASSERT_EQ(Read("s.bin"), bytes);
            }
        }
    }
}
