// The single-instance lock, the account name and the screen size of the system metrics.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/LastError.h"
#include "platform/SingleInstance.h"
#include "platform/SystemMetrics.h"
#include "platform/UserName.h"

TEST(SingleInstanceTest, ASecondHolderIsToldAndTheLockFreesWithItsHolder)
{
    char templ[] = "/tmp/vesk_lockXXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    SetInstanceLockFolder(templ);
    HANDLE first = CreateMutexA(nullptr, TRUE, "VESKSYS");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexA(nullptr, TRUE, "VESKSYS");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE other = CreateMutexA(nullptr, TRUE, "OTHER");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseMutexHandle(other);
    CloseMutexHandle(second);
    CloseMutexHandle(first);
    HANDLE third = CreateMutexA(nullptr, TRUE, "VESKSYS");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseMutexHandle(third);
    SetInstanceLockFolder("");
    std::filesystem::remove_all(templ);
}

TEST(SingleInstanceTest, TheDefaultFolderIsPrivate)
{
    const std::string folder = GetInstanceLockFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u);
}

TEST(UserNameTest, TheBufferMustHoldTheNameAndItsEnd)
{
    SetUserNameOverride("Работа");
    char small[3];
    DWORD size = sizeof small;
    EXPECT_FALSE(GetUserNameA(small, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 7u);
    char buf[256];
    size = sizeof buf;
    ASSERT_TRUE(GetUserNameA(buf, &size));
    EXPECT_STREQ(buf, "Работа");
    EXPECT_EQ(size, 7u);
    SetUserNameOverride(nullptr);
    size = sizeof buf;
    ASSERT_TRUE(GetUserNameA(buf, &size));
    EXPECT_GT(size, 1u);
}

TEST(SystemMetricsTest, TheScreenSizeComesFromItsSource)
{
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
