/*
 * Checks the path functions of LCFileName, first on fixed strings and then on real folders under
 * /tmp. The string tests walk tables of input and expected output, so a new rule is tried by
 * adding a row. FolderTree holds one temporary folder in two spellings: the code gets the
 * backslash form, while std::filesystem checks the result through the slash form. The last test
 * swaps the module path and a string table entry through global functions and puts both back
 * before it ends.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCFileName.h"
#include "foundation/LCStringTable.h"
#include "platform/AppPath.h"
#include "platform/PlatformFile.h"
#include "platform/LastError.h"

namespace fs = std::filesystem;

TEST(LCFileName, AppendPathCases)
{
    struct Case {
        const char* folder;
        const char* part;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"C:\\A", "\\\\B\\", "C:\\A\\B"},
        {"", "x", "x"},
        {"C:\\A\\", "", "C:\\A\\"},
        {"D:/x", "y/z", "D:\\x\\y\\z"},
        {"D:/x/", "/y/z/", "D:\\x\\y\\z"},
        {"\\opt\\Bin\\", "..\\Object\\Data\\PTPIP\\PTPIP.ini", "\\opt\\Bin\\..\\Object\\Data\\PTPIP\\PTPIP.ini"},
        {"", "", ""},
        {"a", "\\\\", "a\\"},
    };
    for (const Case& c : cases) {
        std::string path = c.folder;
        LCFileName::AppendPath(path, c.part);
        EXPECT_EQ(path, c.expected) << c.folder << " + " << c.part;
        EXPECT_EQ(LCFileName(c.folder, c.part).GetPath(), c.expected);
    }
    // Source and destination are one string here, so a join that read the part after changing the
    // folder would append its own output.
    std::string self = "a\\b";
    LCFileName::AppendPath(self, self);
    EXPECT_EQ(self, "a\\b\\a\\b");
}

TEST(LCFileName, NormalizeAndKinds)
{
    struct Case {
        const char* in;
        const char* out;
        int kind;
        DWORD root;
    };
    const std::vector<Case> cases = {
        {"c:\\a\\..\\b\\", "C:\\b\\", LCPATH_DRIVE, 1},
        {"C:\\..\\x\\", "C:\\x\\", LCPATH_DRIVE, 1},
        {"a\\.\\b\\", "a\\.\\b\\", LCPATH_RELATIVE, 0},
        {"x\\\\y\\", "x\\y\\", LCPATH_RELATIVE, 0},
        {"\\\\srv\\share\\..\\d\\", "\\\\srv\\d\\", LCPATH_NETWORK, 3},
        {"\\\\srv\\..\\..\\d\\", "\\\\srv\\d\\", LCPATH_NETWORK, 3},
        {"C:\\a\\..", "C:\\a\\..", LCPATH_DRIVE, 1},
        {"HKLM\\Software\\x\\", "HKLM\\Software\\x\\", LCPATH_REGISTRY, 1},
        {"hkcu\\x\\..\\..\\y", "hkcu\\y", LCPATH_REGISTRY, 1},
        {"file:\\\\host\\x", "file:\\\\host\\x", LCPATH_SCHEME, 2},
        {"C:", "C:", LCPATH_UNKNOWN, 0},
        {":\\x", ":\\x", LCPATH_UNKNOWN, 0},
        {"ab:\\x\\", "ab:\\x\\", LCPATH_UNKNOWN, 0},
        {"1:\\x", "1:\\x", LCPATH_UNKNOWN, 0},
        {"\\opt\\Bin\\..\\Object\\Data\\f.ini", "\\opt\\Object\\Data\\f.ini", LCPATH_ROOTED, 1},
        {"\\..\\a\\", "\\a\\", LCPATH_ROOTED, 1},
        {"\\\\srv", "\\srv", LCPATH_ROOTED, 1},  // the empty level goes
        // A relative path keeps the ".." levels that have nothing to fold.
        {"..\\Object\\x.ini", "..\\Object\\x.ini", LCPATH_RELATIVE, 0},
        {"..\\..\\a\\", "..\\..\\a\\", LCPATH_RELATIVE, 0},
        {"a\\..\\..\\b\\", "..\\b\\", LCPATH_RELATIVE, 0},
        {".\\..\\b", "b", LCPATH_RELATIVE, 0},
        {"a\\b\\..\\..\\", "", LCPATH_RELATIVE, 0},
        {"plain.txt", "plain.txt", LCPATH_UNKNOWN, 0},
        {"", "", LCPATH_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        DWORD root = 99;
        EXPECT_EQ(LCFileName::GetPathKind(c.in, root), c.kind) << c.in;
        EXPECT_EQ(root, c.root) << c.in;
        std::string path = c.in;
        EXPECT_EQ(LCFileName::Normalize(path), c.kind) << c.in;
        EXPECT_EQ(path, c.out) << c.in;
    }
}

TEST(LCFileName, LevelsNamesAndExtensions)
{
    size_t start = 0, length = 0;
    std::string text;
    // Only text ended by a backslash is a level: C:, A and B count, f.txt does not, and slashes
    // end nothing.
    EXPECT_EQ(LCFileName::GetLevelCount("C:\\A\\B\\f.txt"), 3u);
    EXPECT_EQ(LCFileName::GetLevelCount("C:/A/B"), 0u);
    ASSERT_TRUE(LCFileName::GetLevel("C:\\A\\BC\\f", 2, start, length, text));
    EXPECT_EQ(start, 5u);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(text, "BC");
    ASSERT_TRUE(LCFileName::GetLevel("x\\\\y", 1, start, length, text));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(LCFileName::GetLevel("C:\\A\\B\\f", 3, start, length, text));
    EXPECT_EQ(start, 8u);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(text, "");

    // The index is inclusive, so 1 returns levels 0 and 1. Unlike GetLevel, a failure leaves the
    // output as it was.
    std::string left = "untouched";
    ASSERT_TRUE(LCFileName::GetLeftLevels(left, "C:\\A\\B\\f", 1));
    EXPECT_EQ(left, "C:\\A\\");
    left = "untouched";
    EXPECT_FALSE(LCFileName::GetLeftLevels(left, "C:\\A\\B\\f", 3));
    EXPECT_EQ(left, "untouched");

    EXPECT_EQ(LCFileName::SkipFirstLevel("HKLM\\Software\\x"), 5u);
    EXPECT_EQ(LCFileName::SkipFirstLevel("HKLM"), 4u);

    struct Case {
        const char* path;
        size_t name;
        size_t ext;
        const char* base;
    };
    // Both numbers are offsets, and without a dot ext is the path length. In C:file.txt the colon
    // ends the drive, so the name starts at 2, and ext is 7, one past the dot at 6. Dots in a
    // folder do not count: a.b\c has ext 5.
    const std::vector<Case> cases = {
        {"C:file.txt", 2, 7, "file"},
        {"a.b\\c", 4, 5, "c"},
        {"a.b/c.d.e", 4, 8, "c.d"},
        {".profile", 0, 1, ""},
        {"C:\\dir\\", 7, 7, ""},
        {"name", 0, 4, "name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LCFileName::GetFileName(c.path), c.name) << c.path;
        EXPECT_EQ(LCFileName::GetExt(c.path), c.ext) << c.path;
        std::string base;
        EXPECT_EQ(LCFileName::GetBaseName(c.path, base), *c.base != 0) << c.path;
        EXPECT_EQ(base, c.base) << c.path;
    }

    for (const char* ok : {"Device000.ini", "a", "...x"})
        EXPECT_TRUE(LCFileName::IsPlainName(ok)) << ok;
    for (const char* bad : {"", ".", "..", "..\\x", "a/b", "C:x", "\\x"})
        EXPECT_FALSE(LCFileName::IsPlainName(bad)) << bad;
}

class FolderTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable array.
        char templ[] = "/tmp/vesk_fn_XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        m_root = templ;
        m_win = m_root;
        LCFileName::ToBackslashes(m_win);  // "\tmp\vesk_fn_..."
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string m_root;  // system form
    std::string m_win;   // backslash form
};

TEST_F(FolderTree, CreateFolderChain)
{
    // \tmp\vesk_fn_X\a\b\c\ : levels 0 "", 1 tmp, 2 vesk_fn_X, 3 a, 4 b, 5 c.
    const std::string target = m_win + "\\a\\x\\..\\b\\c\\file.txt";
    DWORD first = 0, next = 0;
    ASSERT_TRUE(LCFileName::CreateFolderChain(target, first, next));
    // Levels 3 to 5 were made, so first is the first missing level and next the one behind the
    // last made. The final 6 also shows that x\.. was folded before counting, and file.txt has no
    // separator behind it, so it is no level.
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(next, 6u);
    EXPECT_TRUE(fs::is_directory(m_root + "/a/b/c"));
    EXPECT_FALSE(fs::exists(m_root + "/a/b/c/file.txt"));
    EXPECT_TRUE(LCFileName::IsFolder(m_win + "/a/b"));

    // All present: nothing created, first = next = the level count.
    ASSERT_TRUE(LCFileName::CreateFolderChain(m_win + "\\a\\b\\c\\", first, next));
    EXPECT_EQ(first, 6u);
    EXPECT_EQ(next, 6u);

    // A file in the way fails without creating anything below it.
    { std::FILE* f = std::fopen((m_root + "/a/block").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    EXPECT_FALSE(LCFileName::IsFolder(m_win + "\\a\\block"));
    EXPECT_FALSE(LCFileName::CreateFolderChain(m_win + "\\a\\block\\d\\", first, next));
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(next, 4u);
    EXPECT_FALSE(fs::exists(m_root + "/a/block/d"));

    // A failure in the creating phase keeps what was made: "new" is created, the over-long name fails.
    const std::string tooLong(300, 'n');
    EXPECT_FALSE(LCFileName::CreateFolderChain(m_win + "\\a\\new\\" + tooLong + "\\", first, next));
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(next, 5u);
    EXPECT_TRUE(fs::is_directory(m_root + "/a/new"));

    EXPECT_FALSE(LCFileName::IsFolder(m_win + "\\missing"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(LCFileName::IsFolder(""));
}

TEST(LCFileName, AppFolderAndResourcePaths)
{
    std::string folder;
    ASSERT_TRUE(LGFGetAppPath(folder));  // the test binary itself
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '\\');
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_TRUE(LCFileName::IsFolder(folder));

    AppSetModulePathOverride("/opt/vesk/Bin/vesksys");
    ASSERT_TRUE(LGFGetAppPath(folder));
    EXPECT_EQ(folder, "\\opt\\vesk\\Bin\\");
    LCStringTableSet(60008, "..\\Object\\Data\\PTPIP\\PTPIP.ini");
    LCFileName name;
    name.SetFromResource(folder, 60008);
    EXPECT_EQ(name.Normalize(), LCPATH_ROOTED);
    EXPECT_EQ(name.GetPath(), "\\opt\\vesk\\Object\\Data\\PTPIP\\PTPIP.ini");
    EXPECT_EQ(PlatformNativePath(name.GetPath()), "/opt/vesk/Object/Data/PTPIP/PTPIP.ini");
    LCStringTableRemove(60008);
    name.SetFromResource("\\a\\", 60008);  // unknown id: only the separator
    EXPECT_EQ(name.GetPath(), "\\a\\");

    // A bare name has no folder: the call succeeds with an empty string. An empty module path
    // fails instead.
    AppSetModulePathOverride("vesksys");
    EXPECT_TRUE(LGFGetAppPath(folder));
    EXPECT_EQ(folder, "");
    AppSetModulePathOverride("");
    EXPECT_FALSE(LGFGetAppPath(folder));
    // Null removes the override. Without this line later tests in the same process would still see
    // an empty module path.
    AppSetModulePathOverride(nullptr);
    EXPECT_TRUE(LGFGetAppPath(folder));
}
