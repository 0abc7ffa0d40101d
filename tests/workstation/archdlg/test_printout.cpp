// The printout: the fixed-width line, the private file, the viewer it starts and ends.
#include <sys/stat.h>
#include <signal.h>

#include "ArchDlgTestKit.h"
#include "platform/Cp1251.h"
#include "tests/common/MsgBoxRecorder.h"
#include "workstation/archdlg/PCArchPrintout.h"

using namespace archdlgtest;

namespace {
class Printout : public ArchDlgFixture {};

// The columns are id 6, two spaces, date 10, space, time 8, space, segment 20, space, message 30,
// which makes 79. "Участок 1" has 9 characters and gets 11 spaces; "тревога" has 7 and gets 23.
const std::string kLine = std::string("     7  01.05.2024 09:05:07 Участок 1") + std::string(11, ' ') + " тревога"
                          + std::string(23, ' ');

// Signal 0 only asks whether the process exists. Zero and negative pids would address process
// groups, so they are ruled out first. An ended child that has not been waited for still counts as
// alive.
bool Alive(long long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }
}  // namespace

TEST_F(Printout, LineIsSeventyNineColumnsOfWindows1251)
{
    const std::string line = PCArchPrintout::FormatLine(7, "01.05.2024", "09:05:07", "Участок 1", "тревога");
    EXPECT_EQ(line.size(), 79u);
    EXPECT_EQ(line, kLine);
    // Longer texts are not cut.
    EXPECT_EQ(PCArchPrintout::FormatLine(1234567, "", "", std::string(25, 'x').c_str(), "").size(), 7u + 13 + 9 + 26 + 30);
}

TEST_F(Printout, FileIsPrivateUtf8WithCrLfAndTheViewerGetsItsPath)
{
    PCArchPrintout printout;
    const std::string text = kLine + "\r\n" + PCArchPrintout::FormatLine(8, "", "", "", "") + "\r\n";
    ASSERT_TRUE(printout.Print(text, nullptr));
    const std::string path = printout.GetFilePath();
    // rfind from position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(path.rfind(m_tmp + "/PrintTemp-", 0), 0u) << path;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(path), Cp1251ToUtf8(text));
    // The viewer is a separate process that writes its log in its own time, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(m_viewerLog) == path + "\n"; })) << ReadFile(m_viewerLog);
    EXPECT_TRUE(printout.IsViewerRunning());
}

TEST_F(Printout, SecondPrintoutEndsTheFirstViewerOnly)
{
    PCArchPrintout first, second;
    ASSERT_TRUE(first.Print("a\r\n", nullptr));
    ASSERT_TRUE(second.Print("b\r\n", nullptr));
    // Both pids are kept now, because the next Print replaces the first one.
    const long long pid1 = first.GetViewerPid(), other = second.GetViewerPid();
    ASSERT_TRUE(Alive(pid1));
    ASSERT_TRUE(first.Print("c\r\n", nullptr));
    // There is no wait here: Print must have ended and reaped the old viewer by the time it
    // returns.
    EXPECT_FALSE(Alive(pid1));
    EXPECT_TRUE(first.IsViewerRunning());
    EXPECT_NE(first.GetViewerPid(), pid1);
    // Another dialog's viewer is left alone.
    EXPECT_TRUE(Alive(other));
    EXPECT_EQ(ReadFile(first.GetFilePath()), "c\r\n");
    // Only the current printouts stay in the temporary folder.
    EXPECT_EQ(TempFiles().size(), 2u);
}

TEST_F(Printout, MissingTemporaryFolderIsReportedAndNothingStarts)
{
    MsgBoxRecorder boxes;
    // The folder is made unusable before Print, which must then fail with one warning box before
    // any file or viewer exists.
    setenv("TMPDIR", (m_dir + "/missing").c_str(), 1);
    PCArchPrintout printout;
    EXPECT_FALSE(printout.Print("x\r\n", nullptr));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Ошибка извлечения пути к временным файлам");
    EXPECT_EQ(boxes.Last().caption, "Печать невозможна");
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_FALSE(printout.IsViewerRunning());
    EXPECT_TRUE(TempFiles().empty());
}
