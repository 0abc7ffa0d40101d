// The station's network identity from the segment table's header lines, and identities of peers.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "foundation/LCExceptions.h"
#include "foundation/LCFileName.h"
#include "workstation/network/SCNetSettings.h"

namespace fs = std::filesystem;

namespace {

// Checks how LoadNetworkSettings fills an SCNetSettings from a table's header lines, and how
// SCNetIdentity cleans, limits and compares names. The fixture gives each test its own temporary
// directory, and Load writes a small table there and reads it back through LCFileTable. Tests then
// pass the loaded table to LoadNetworkSettings and compare the result with expected values or
// defaults. The sample installation test reads a table from VESK_SAMPLE_DIR instead, and the
// identity test needs no file.
class NetSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/vesk_net_XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        m_root = templ;
    }
    void TearDown() override { fs::remove_all(m_root); }

    // A segment table with the given header lines after the field names (line 4 on).
    bool Load(LCFileTable& table, const std::string& headerLines, int headerCount)
    {
        // headerCount includes the three fixed lines written here, so two extra lines need 5 and
        // none needs 3.
        const std::string text = "|1|" + std::to_string(headerCount) + "|1|6|Участки\r\n|0|0|0|0|A01|0\r\n|Название|Тип|Канал|Имя|Номер|Станция\r\n" +
                                 headerLines + "|Зона|Тип|Вход|Вход 1|0\r\n";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before table.Load opens it.
        std::ofstream(m_root + "/s.table", std::ios::binary) << text;
        std::string path = m_root + "/s.table";
        LCFileName::ToBackslashes(path);
        return table.Load(path);
    }

    std::string m_root;
};

}  // namespace

TEST_F(NetSettings, IdentityLines)
{
    struct Case {
        const char* name;
        std::string lines;
        int headers;
        const char* own;
        BYTE priority;
        DWORD reserved, hold, modes;
    };
    // In the last column C gives 1 and E gives 2, so CE expects 3, while M and D add nothing. A
    // later line replaces the flags and does not merge them: C followed by ME expects 2, not 3.
    // Priority keeps only its low byte, so 300 becomes 300 - 256 = 44. Rows that read no identity
    // expect the defaults 255, 30, 60 and 0.
    const Case cases[] = {
        {"priority 3 and CE", "|Сетевой идентификатор\r\n|ПОСТ-1|3|12|45|CE\r\n", 5, "ПОСТ-1", 3, 12, 45, 3},
        {"M alone keeps both bits clear", "|Сетевой идентификатор\r\n|П|7|0|30|M\r\n", 5, "П", 7, 0, 30, 0},
        {"an empty fifth column too", "|Сетевой идентификатор\r\n|П|7|0|30|\r\n", 5, "П", 7, 0, 30, 0},
        {"C and D", "|Сетевой идентификатор\r\n|П|7|0|30|CD\r\n", 5, "П", 7, 0, 30, 1},
        {"a later line overwrites", "|Сетевой идентификатор\r\n|А|1|1|1|C\r\n|Б|2|2|2|ME\r\n", 6, "Б", 2, 2, 2, 2},
        {"an empty name ends the lines", "|Сетевой идентификатор\r\n|А|1|1|1|C\r\n||2|2|2|ME\r\n", 6, "А", 1, 1, 1, 1},
        {"no identity header", "|Название удалённого компьютера\r\n|А|host\r\n", 5, "", 255, 30, 60, 0},
        {"a table of three lines reads nothing", "", 3, "", 255, 30, 60, 0},
        {"priority truncated to a byte", "|Сетевой идентификатор\r\n|П|300|0|30|C\r\n", 5, "П", 44, 0, 30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LCFileTable table;
        ASSERT_TRUE(Load(table, c.lines, c.headers));
        // A fresh object for each case keeps values from an earlier row from passing as defaults.
        SCNetSettings s;
        LoadNetworkSettings(table, s);
        EXPECT_EQ(s.own.m_strName, c.own);
        EXPECT_EQ(s.own.m_nPriority, c.priority);
        EXPECT_EQ(s.reserved, c.reserved);
        EXPECT_EQ(s.refusalHold, c.hold);
        EXPECT_EQ(s.modeFlags, c.modes);
        EXPECT_FALSE(s.master.HasName());
    }
}

TEST_F(NetSettings, NamedLineLackingAColumnIsAnIndexError)
{
    LCFileTable table;
    // The line stops after 45 with no closing separator, so the fifth column is absent; the "|30|"
    // row above has it, but empty, and loads normally.
    ASSERT_TRUE(Load(table, "|Сетевой идентификатор\r\n|ПОСТ-1|3|12|45\r\n", 5));
    SCNetSettings s;
    try {
        LoadNetworkSettings(table, s);
        FAIL() << "no index error";
    } catch (LCBoundException* e) {
        // The exception is thrown by pointer, so the handler has to release it.
        e->Delete();
    }
}

TEST_F(NetSettings, SampleInstallation)
{
    std::string path = std::string(VESK_SAMPLE_DIR) + "/Object/Data/Segments/Segments.table";
    LCFileName::ToBackslashes(path);
    LCFileTable table;
    ASSERT_TRUE(table.Load(path));
    SCNetSettings s;
    LoadNetworkSettings(table, s);
    EXPECT_EQ(s.own.m_strName, "ПОСТ-1");
    EXPECT_EQ(s.own.m_strPriority, "10");
    EXPECT_EQ(s.refusalHold, 30u);
    EXPECT_EQ(s.modeFlags, SCNET_MODE_OPERATE_REMOTE | SCNET_MODE_EXECUTE_REMOTE);
}

TEST(NetIdentity, SetAndCompare)
{
    SCNetIdentity fresh;
    EXPECT_EQ(fresh.m_strName, "");
    EXPECT_EQ(fresh.m_nPriority, 255);
    EXPECT_EQ(fresh.m_strPriority, "255");

    // Only the bytes 0x01 and 0x1b are dropped; the printable "[2J" after them stays in the name.
    SCNetIdentity id("Post\x01\x1b[2J-2", "7");
    EXPECT_EQ(id.m_strName, "Post[2J-2");  // control bytes never reach the archive or a window
    EXPECT_EQ(id.m_nPriority, 7);
    EXPECT_TRUE(id.IsNamed("POST[2j-2"));
    // Cyrillic letters fold too: "пост-1" is the station "ПОСТ-1".
    EXPECT_TRUE(SCNetIdentity("ПОСТ-1", "1").IsNamed("пост-1"));
    EXPECT_TRUE(SCNetIdentity("Ёлка", "1").IsNamed("ЁЛКА"));
    EXPECT_FALSE(SCNetIdentity("ПОСТ-1", "1").IsNamed("ПОСТ-2"));
    EXPECT_FALSE(SCNetIdentity("ПОСТ-1", "1").IsNamed(nullptr));
    // An overlong name is cut to kMaxName, and a priority that is not a number falls back to 255
    // while its text is kept.
    id.Set(std::string(500, 'n').c_str(), "x");
    EXPECT_EQ(id.m_strName.size(), SCNetIdentity::kMaxName);
    EXPECT_EQ(id.m_nPriority, 255);
    EXPECT_EQ(id.m_strPriority, "x");
}
