/*
 * Checks a list whose rows can be mirrored in numbered text files, one file per row plus a list of
 * names and a count. Each test works in its own temporary folder and compares the files byte for
 * byte after rows are added or deleted. Without a count file the same list works in memory alone.
 */
#include <QWidget>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/ui/UiTestParent.h"
#include "ui/LCListCtrlFileStr.h"

namespace fs = std::filesystem;

namespace {
// Binary mode keeps the line ends as stored, so the tests can check for \r\n. A file that cannot
// be opened reads as empty.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const fs::path& p, const std::string& s)
{
    std::ofstream out(p, std::ios::binary);
    out << s;
}

// The backslash form the file classes take.
std::string Win(const fs::path& p)
{
    std::string s = p.string();
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

LCFileStr Row(const std::string& a, const std::string& b)
{
    LCFileStr r;
    r.AddStr(a);
    r.AddStr(b);
    return r;
}
}  // namespace

class ListFileStr : public ::testing::Test {
protected:
    UiTestApp m_app;
    LCListCtrlFileStr m_list;
    fs::path m_dir;

    void SetUp() override
    {
        // The process number and the test name keep parallel runs apart, and leftovers are removed
        // before the start.
        m_dir = fs::temp_directory_path() / ("vesk-listfs-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        // The stored set goes into a subfolder, so that a file beside it can stand for one outside
        // the set.
        fs::create_directories(m_dir / "items");
        ASSERT_TRUE(m_list.Create(LVS_REPORT, RECT{0, 0, 300, 200}, nullptr, 5));
        m_list.InsertColumn(0, "Сообщение");
        m_list.InsertColumn(1, "№");
    }
    void TearDown() override { fs::remove_all(m_dir); }
};

TEST_F(ListFileStr, NumberColumnWithoutFiles)
{
    m_list.m_nNumberColumn = 1;
    for (const char* t : {"a", "b", "c"})
        m_list.AddItem(Row(t, ""));
    // The number is the row's position plus 1, not stored text: the cell was added empty. After a
    // deletion, c moves up and shows 2.
    EXPECT_EQ(m_list.GetItemText(2, 1), "3");
    m_list.SelectItem(1, true);
    EXPECT_EQ(m_list.DeleteSelectedItemsAndSave(), 1);
    EXPECT_EQ(m_list.GetItemText(0, 1), "1");
    EXPECT_EQ(m_list.GetItemText(1, 0), "c");
    EXPECT_EQ(m_list.GetItemText(1, 1), "2");
    EXPECT_TRUE(fs::is_empty(m_dir / "items"));
}

TEST_F(ListFileStr, StoredSetFollowsTheListAndDeletesOnlyPlainNames)
{
    // Path, prefix and suffix must be set before the first row, because adding a row already
    // writes files. Names are built as Alarm, three digits and .txt.
    m_list.m_strCountFile = Win(m_dir / "items" / "Count.txt");
    m_list.m_strPrefix = "Alarm";
    m_list.m_strSuffix = ".txt";
    for (int i = 0; i < 5; ++i)
        m_list.AddItem(Row("сообщение " + std::to_string(i), "x"));
    EXPECT_TRUE(fs::exists(m_dir / "items" / "Alarm004.txt"));
    EXPECT_EQ(ReadAll(m_dir / "items" / "Alarm000.txt"), "сообщение 0\r\nx\r\n");

    // A damaged list line naming a file outside the folder is never deleted.
    WriteAll(m_dir / "victim.txt", "keep");
    const std::string list = ReadAll(m_dir / "items" / "Alarm.txt") + "..\\victim.txt\r\n";
    WriteAll(m_dir / "items" / "Alarm.txt", list);

    m_list.SelectItem(1, true);
    m_list.SelectItem(3, true);
    // The three rows left are renumbered without gaps: row 2 moves into Alarm001.txt, and the
    // files 003 and 004 go. The list file is rewritten from the rows, which drops the foreign
    // line.
    EXPECT_EQ(m_list.DeleteSelectedItemsAndSave(), 2);
    EXPECT_TRUE(fs::exists(m_dir / "items" / "Alarm002.txt"));
    EXPECT_FALSE(fs::exists(m_dir / "items" / "Alarm003.txt"));
    EXPECT_FALSE(fs::exists(m_dir / "items" / "Alarm004.txt"));
    EXPECT_EQ(ReadAll(m_dir / "items" / "Alarm.txt"), "Alarm000.txt\r\nAlarm001.txt\r\nAlarm002.txt\r\n");
    EXPECT_EQ(ReadAll(m_dir / "items" / "Count.txt"), "\r\n3\r\n");
    EXPECT_EQ(ReadAll(m_dir / "items" / "Alarm001.txt"), "сообщение 2\r\nx\r\n");
    EXPECT_EQ(ReadAll(m_dir / "victim.txt"), "keep");
}

TEST_F(ListFileStr, NumberedSetIndexFile)
{
    LCFileStr out;
    // With no index file the call returns false and the last error is 0, so absence does not look
    // like a failed read.
    EXPECT_FALSE(LCListCtrlFileStr::LoadItemFileList(out, Win(m_dir / "items" / "Device.ini")));
    EXPECT_EQ(GetLastError(), 0u);
    // The index belonging to Device.ini has Itm before the extension. Its blank lines are skipped,
    // so four lines give two names, returned with the folder in front.
    WriteAll(m_dir / "items" / "DeviceItm.ini", "Device000.ini\r\n\r\nDevice001.ini\r\n\r\n");
    ASSERT_TRUE(LCListCtrlFileStr::LoadItemFileList(out, Win(m_dir / "items" / "Device.ini")));
    ASSERT_EQ(out.GetCount(), 2u);
    EXPECT_EQ(std::string(out.GetStr(0)), Win(m_dir / "items" / "Device000.ini"));
    EXPECT_EQ(std::string(out.GetStr(1)), Win(m_dir / "items" / "Device001.ini"));
}
