// The single-instance lock, the account name and the screen size of the system metrics.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/LastError.h"
#include "platform/SingleInstance.h"
#include "platform/SystemMetrics.h"
#include "platform/UserName.h"

TEST(SingleInstanceTest, ASecondHolderIsToldAndTheLockFreesWithItsHolder)
{
    char templ[] = "/tmp/vesk_lockXXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    // The lock folder is a setting of the whole process; a folder of the test's own keeps it from
    // meeting the lock of a program that is really running.
    SetInstanceLockFolder(templ);
    HANDLE first = CreateMutexA(nullptr, TRUE, "VESKSYS");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // A second holder still gets a valid handle; only the last error tells it that the name is
    // taken. It must be read right after each call, before the next one overwrites it.
    HANDLE second = CreateMutexA(nullptr, TRUE, "VESKSYS");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE other = CreateMutexA(nullptr, TRUE, "OTHER");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseMutexHandle(other);
    CloseMutexHandle(second);
    // The name is free again only now that both of its handles are closed, so the third call
    // succeeds as a first holder.
    CloseMutexHandle(first);
    HANDLE third = CreateMutexA(nullptr, TRUE, "VESKSYS");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseMutexHandle(third);
    // The setting outlives the test, so it is changed before the folder it names is removed.
    SetInstanceLockFolder("");
    std::filesystem::remove_all(templ);
}

TEST(SingleInstanceTest, TheDefaultFolderIsPrivate)
{
    const std::string folder = GetInstanceLockFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    // lstat does not follow links, so a link to a folder would fail the check below instead of
    // passing as the folder.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u);
}

TEST(UserNameTest, TheBufferMustHoldTheNameAndItsEnd)
{
    // Literals here are CP1251, one byte a letter: six letters and the closing NUL make the 7
    // expected below.
    SetUserNameOverride("Работа");
    char small[3];
    DWORD size = sizeof small;
    EXPECT_FALSE(GetUserNameA(small, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // On failure the size comes back as the one needed, so a caller can allocate it and try again.
    EXPECT_EQ(size, 7u);
    char buf[256];
    // The call writes to size, so it has to be set to the buffer's length again before each use.
    size = sizeof buf;
    ASSERT_TRUE(GetUserNameA(buf, &size));
    EXPECT_STREQ(buf, "Работа");
    EXPECT_EQ(size, 7u);
    SetUserNameOverride(nullptr);
    size = sizeof buf;
    ASSERT_TRUE(GetUserNameA(buf, &size));
    // The real account name differs between machines; more than 1 means at least one letter before
    // the NUL.
    EXPECT_GT(size, 1u);
}

TEST(SystemMetricsTest, TheScreenSizeComesFromItsSource)
{
    // Holds only while no source is installed, so a test that sets one must take it away again, as
    // this one does at its end.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 0);
    SetScreenSizeSource([](int& cx, int& cy) {
        cx = 1280;
        cy = 1024;
        return true;
    });
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    SetScreenSizeSource(nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 0);
}

// A shared lock folder that another account planted, or that others may write, is not used: the
// user's own folder takes its place and the notice says why.
TEST(SingleInstanceTest, AnUntrustedSharedFolderGivesWayToAPrivateOneWithTheReason)
{
    char templ[] = "/tmp/vesk_lockchoiceXXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    const std::string root = templ;
    const std::string home = root + "/home";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;  // the shared folder's state
        bool shared;                                     // the shared folder is used
        const char* why;
    };
    // chmod follows mkdir because the umask would strip the write bits from the mode given to
    // mkdir. Only root can give a folder away; for any other user chown fails, the folder remains
    // their own and is rightly used, hence the getuid condition. The link points to a good private
    // folder, so it is refused for being a link.
    const Case cases[] = {
        {"absent", [](const std::string&) {}, true, ""},
        {"private", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, true, ""},
        {"writable by all", [](const std::string& p) { ::mkdir(p.c_str(), 0700); ::chmod(p.c_str(), 0777); }, false,
         "могут писать другие пользователи"},
        {"another account's", [](const std::string& p) { ::mkdir(p.c_str(), 0700); (void)::chown(p.c_str(), 12345, 12345); },
         ::getuid() != 0, "принадлежит другому пользователю"},
        {"a file", [](const std::string& p) { std::ofstream(p) << "x"; }, false, "не является папкой"},
        {"a link", [&](const std::string& p) { (void)::symlink(home.c_str(), p.c_str()); }, false, "не является папкой"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh path for each case, shared0 to shared5, so that no state is left over from the
        // case before.
        const std::string shared = root + "/shared" + std::to_string(n++);
        c.plant(shared);
        std::string notice;
        const std::string folder = ChooseInstanceLockFolder("", shared, home, notice);
        if (c.shared) {
            EXPECT_EQ(folder, shared);
            EXPECT_TRUE(notice.empty());
            continue;
        }
        // The refused cases share one home, so the later ones find this folder already made and
        // must accept it.
        EXPECT_EQ(folder, home + "/.vesksys");
        EXPECT_NE(notice.find(c.why), std::string::npos) << notice;
        EXPECT_NE(notice.find(folder), std::string::npos) << notice;
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // Without a home of its own a new private folder beside the shared one.
    std::string notice;
    // shared2 is the folder from the "writable by all" case, still in place and still refused.
    // rfind with position 0 tests for a prefix, as the rest of the new name is not fixed.
    const std::string own = ChooseInstanceLockFolder("", root + "/shared2", "", notice);
    EXPECT_EQ(own.rfind(root + "/shared2-", 0), 0u) << own;
    EXPECT_FALSE(notice.empty());
    std::filesystem::remove_all(root);
}
