/*
 * Checks the system version description, impersonated logon and the shutdown privilege against
 * replaceable platform services. Most tests install a fake that answers from preset values or
 * records its calls, and a few let the real system answer. A fake registers itself when
 * constructed and takes itself out when destroyed, so it has to be declared before the object
 * under test and outlive it. Results are judged by the return value, the last-error code and the
 * message boxes caught by MsgBoxRecorder.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/LCARC.h"
#include "foundation/LCImpersonatedSession.h"
#include "foundation/LCOSVersion.h"
#include "foundation/LCRegistry.h"
#include "platform/LastError.h"
#include "platform/Logon.h"
#include "platform/Power.h"
#include "platform/Registry.h"
#include "platform/SysInfo.h"
#include "tests/common/MsgBoxRecorder.h"

namespace {

// One row of fake system data together with the description expected from it. The field what only
// labels a failed check.
struct VersionCase {
    const char* what;
    // Makes the query with the extended structure fail, so that the version code has to manage
    // with the basic record, which carries no product type or suite.
    bool extendedRefused;
    DWORD platform, major, minor;
    BYTE product;
    WORD suite;
    const char* full;
};

// Installs a version source answering with the case's record.
class FakeVersion {
public:
    explicit FakeVersion(const VersionCase& c)
    {
        // The case is captured by value because the source stays installed after the constructor's
        // argument may be gone. The first function answers the version query, the second supplies
        // the name and version of a Linux distribution.
        SetOSVersionSource({[c](OSVERSIONINFOA* info) -> BOOL {
                                // The caller states through the size field which structure it
                                // passed; the extended fields may be written only when that size
                                // matches.
                                const bool ext = info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA);
                                if (ext && c.extendedRefused)
                                    return FALSE;
                                // The size is saved first, because clearing the caller's structure
                                // wipes the size field too.
                                const DWORD size = info->dwOSVersionInfoSize;
                                std::memset(info, 0, size);
                                info->dwOSVersionInfoSize = size;
                                info->dwMajorVersion = c.major;
                                info->dwMinorVersion = c.minor;
                                info->dwPlatformId = c.platform;
                                if (ext) {
                                    auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
                                    ex->wProductType = c.product;
                                    ex->wSuiteMask = c.suite;
                                }
                                return TRUE;
                            },
                            [](std::string& name, std::string& version) {
                                name = "Debian GNU/Linux";
                                version = "12";
                                return true;
                            }});
    }
    ~FakeVersion() { SetOSVersionSource({}); }
};

}  // namespace

TEST(LCOSVersion, DescriptionsOfKnownSystems)
{
    // The full text is compared exactly, double spaces included. The same 5.1 workstation becomes
    // Home Edition once the personal suite bit is set, and minor version 10 prints as 4.10. On the
    // Linux platform the name comes from the second source function, giving "Debian GNU/Linux" +
    // "12" + "6.1". Version 0.0 counts as no version at all.
    const std::vector<VersionCase> cases = {
        {"XP Professional", false, VER_PLATFORM_WIN32_NT, 5, 1, VER_NT_WORKSTATION, 0,
         "Microsoft Windows XP Professional 5.1"},
        {"XP Home", false, VER_PLATFORM_WIN32_NT, 5, 1, VER_NT_WORKSTATION, VER_SUITE_PERSONAL,
         "Microsoft Windows XP Home Edition 5.1"},
        {"6.1 workstation", false, VER_PLATFORM_WIN32_NT, 6, 1, VER_NT_WORKSTATION, 0,
         "Microsoft Windows (Type Unknown)  6.1"},
        {"2000", false, VER_PLATFORM_WIN32_NT, 5, 0, VER_NT_WORKSTATION, 0, "Microsoft Windows 2000 Professional 5.0"},
        {"NT 4", false, VER_PLATFORM_WIN32_NT, 4, 0, VER_NT_WORKSTATION, 0, "Microsoft Windows NT Workstation 4.0"},
        {"2000 server", false, VER_PLATFORM_WIN32_NT, 5, 0, VER_NT_SERVER, 0, "Microsoft Windows 2000 Server 5.0"},
        {"95", false, VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0, 0, "Microsoft Windows 95  4.0"},
        {"98", false, VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0, 0, "Microsoft Windows 98  4.10"},
        {"32s", false, VER_PLATFORM_WIN32s, 3, 1, 0, 0, "Microsoft Windows 32s  3.1"},
        {"Linux", false, VER_PLATFORM_LINUX, 6, 1, VER_NT_WORKSTATION, 0, "Debian GNU/Linux 12 6.1"},
        {"no version", false, VER_PLATFORM_WIN32_NT, 0, 0, 0, 0, "Unknown"},
    };
    for (const auto& c : cases) {
        // Must come before v, since LCOSVersion asks the source in its constructor.
        FakeVersion fake(c);
        LCOSVersion v;
        EXPECT_EQ(v.m_strFull, c.full) << c.what;
    }
}

TEST(LCOSVersion, BasicRecordTakesTheEditionFromTheRegistry)
{
    RegSetStoreFile("");
    LCRegistryPar par("SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType", HKEY_LOCAL_MACHINE);
    // The length 9 is the eight letters plus the closing zero, which a REG_SZ value needs.
    ASSERT_TRUE(par.Write("LanmanNt", 9, REG_SZ));
    // With the extended query refused and the product type 0, the word Server in the result can
    // come only from the registry value LanmanNt.
    FakeVersion fake({"NT 4 basic", true, VER_PLATFORM_WIN32_NT, 4, 0, 0, 0, ""});
    LCOSVersion v;
    EXPECT_EQ(v.m_strFull, "Microsoft Windows NT Server 4.0");
    RegSetStoreFile("");
}

TEST(LCOSVersion, FailedQueryGivesUnknown)
{
    // Fails for either structure size. The source can be removed before the checks because v has
    // stored its fields by then.
    SetOSVersionSource({[](OSVERSIONINFOA*) -> BOOL { return FALSE; }, {}});
    LCOSVersion v;
    SetOSVersionSource({});
    EXPECT_EQ(v.m_dwMajor, 0u);
    EXPECT_EQ(v.m_strName, "");
    EXPECT_EQ(v.m_strFull, "Unknown");
}

TEST(LCOSVersion, ThisSystemIsDescribed)
{
    // No fake is installed here, so the checks are limited to what does not depend on the
    // particular kernel or distribution.
    LCOSVersion v;
    EXPECT_NE(v.m_dwMajor, 0u);
    EXPECT_EQ(v.m_dwPlatformId, VER_PLATFORM_LINUX);
    EXPECT_NE(v.m_strFull.find(std::to_string(v.m_dwMajor) + "."), std::string::npos) << v.m_strFull;
}

namespace {

// Logon service that records its calls and fails where told.
class FakeLogon : public LogonService {
public:
    // The service is held by plain pointer, so this object must outlive any session that uses it:
    // a session's destructor still calls Revert and CloseToken.
    FakeLogon() { SetLogonService(this); }
    ~FakeLogon() override { SetLogonService(nullptr); }

    DWORD Logon(LPCSTR user, LPCSTR domain, LPCSTR, DWORD type, DWORD, HANDLE* token) override
    {
        // The entry reads user@domain and then the logon type. It is added before the error check,
        // so refused logons show up in the log too.
        calls.push_back(std::string("logon ") + user + "@" + domain + " " + std::to_string(type));
        if (logonError)
            return logonError;
        *token = reinterpret_cast<HANDLE>(++next);
        return 0;
    }
    DWORD Impersonate(HANDLE t) override
    {
        calls.push_back("impersonate " + Id(t));
        return 0;
    }
    DWORD Revert() override
    {
        calls.push_back("revert");
        return 0;
    }
    DWORD CloseToken(HANDLE t) override
    {
        calls.push_back("close " + Id(t));
        // failClose holds the number of the token whose closing fails. Its default 0 matches none,
        // as the tokens handed out start at 1.
        return reinterpret_cast<uintptr_t>(t) == failClose ? ERROR_ACCESS_DENIED : 0;
    }
    static std::string Id(HANDLE t) { return std::to_string(reinterpret_cast<uintptr_t>(t)); }

    std::vector<std::string> calls;
    DWORD logonError = 0;
    uintptr_t failClose = 0;
    // Raised before use, so the tokens are 1, 2 and so on, and a log entry such as "close 1" tells
    // which logon it belongs to.
    uintptr_t next = 0;
};

}  // namespace

TEST(LCImpersonatedSession, LogonImpersonateAndDestroyInOrder)
{
    FakeLogon fake;
    {
        // The inner block ends the session's life while the fake still exists, so the calls made
        // by the destructor are in the log before it is compared.
        LCImpersonatedSession s;
        ASSERT_TRUE(s.LogonUser("modem", "secret"));
        EXPECT_EQ(s.GetUserName(), "modem");
        ASSERT_TRUE(s.Impersonate());
        EXPECT_TRUE(s.GetFlags() & LCIS_IMPERSONATING);
        ASSERT_TRUE(s.LogonUser("other", "pw"));  // the first token is closed
    }
    // The second logon succeeds before token 1 is closed, so a failed logon would not cost the
    // session its old token. The last two entries come from the destructor, which stops
    // impersonating before it closes the token.
    const std::vector<std::string> expected = {"logon modem@. 2", "impersonate 1", "logon other@. 2",
                                               "close 1", "revert", "close 2"};
    EXPECT_EQ(fake.calls, expected);
}

TEST(LCImpersonatedSession, OldSessionThatCannotBeClosedKeepsTheNewNameOut)
{
    FakeLogon fake;
    MsgBoxRecorder boxes;
    LCImpersonatedSession s;
    s.SetFlags(LCIS_SHOW_ERRORS);
    ASSERT_TRUE(s.LogonUser("first", "pw"));
    // Token 1 can no longer be closed. The second logon obtains token 2, fails to drop token 1,
    // gives token 2 back and reports failure, so the session stays with its first logon.
    fake.failClose = 1;
    EXPECT_FALSE(s.LogonUser("second", "pw"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_NE(s.GetUserName(), "second");
    EXPECT_EQ(fake.calls.back(), "close 2");  // the new token is given back
    ASSERT_EQ(boxes.Count(), 1u);
    // The caption names Logout() although LogonUser() was called, because closing the old token is
    // the step that failed.
    EXPECT_EQ(boxes.Last().caption, "LCImpersonatedSession::Logout()");
    // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
    // text starts with this sentence.
    EXPECT_EQ(boxes.Last().text.rfind("Во время выполнения функции ::CloseHandle() произошла ошибка.", 0), 0u);
    fake.failClose = 0;
    EXPECT_TRUE(s.Impersonate());  // still the first logon
    EXPECT_EQ(fake.calls.back(), "impersonate 1");
}

TEST(LCImpersonatedSession, RefusalsAndMissingToken)
{
    FakeLogon fake;
    MsgBoxRecorder boxes;
    LCImpersonatedSession s;
    // A non-zero code is planted so that the 0 read below proves that the refused call reset it.
    SetLastError(5);
    EXPECT_FALSE(s.LogonUser(nullptr, ""));
    EXPECT_EQ(GetLastError(), 0u);
    s.SetFlags(LCIS_REFUSE_LOGON);
    EXPECT_FALSE(s.LogonUser("u", "p"));
    // Neither the null user name nor the refusing flag lets a call through to the logon service.
    EXPECT_TRUE(fake.calls.empty());

    s.SetFlags(0);
    // No logon has succeeded, so there is no token to impersonate with. The error code is the same
    // with and without the flag; only the box depends on it.
    EXPECT_FALSE(s.Impersonate());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(boxes.Count(), 0u);  // no box without bit 0
    s.SetFlags(LCIS_SHOW_ERRORS);
    EXPECT_FALSE(s.Impersonate());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "LCImpersonatedSession::Impersonate()");
    EXPECT_EQ(boxes.Last().text.rfind("В параметр \"HANDLE hToken\" передано недопустимое значение (NULL).", 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(LCImpersonatedSession, ThisSystemRefusesLogonWithAClearCode)
{
    // No fake service is set, so the refusal comes from the system's own one. The user name must
    // stay empty after it.
    MsgBoxRecorder boxes;
    LCImpersonatedSession s;
    s.SetFlags(LCIS_SHOW_ERRORS);
    EXPECT_FALSE(s.LogonUser("modem", "pw"));
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_EQ(s.GetUserName(), "");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "LCImpersonatedSession::LogonUser()");
    EXPECT_NE(boxes.Last().text.find("Эта функция не поддерживается в этой системе."), std::string::npos);
}

namespace {

// Power service whose answers are set through the error fields, where 0 means success. PowerOff
// only counts the call and notes the force flag, so the machine running the tests stays on.
class FakePower : public PowerService {
public:
    FakePower() { SetPowerService(this); }
    ~FakePower() override { SetPowerService(nullptr); }
    DWORD OpenToken() override { return openError; }
    DWORD CloseToken() override { return closeError; }
    DWORD CheckShutdownPrivilege() override { return privilegeError; }
    DWORD PowerOff(bool force) override
    {
        ++powerOffs;
        forced = force;
        return 0;
    }
    DWORD openError = 0, closeError = 0, privilegeError = 0;
    int powerOffs = 0;
    bool forced = false;
};

}  // namespace

TEST(LCARC, EnablesTheShutdownPrivilegeAndPowersOff)
{
    FakePower power;
    MsgBoxRecorder boxes;
    // Refused until the privilege has been enabled; the same flags succeed further down.
    EXPECT_FALSE(ExitWindowsEx(EWX_POWEROFF | EWX_FORCEIFHUNG, 0));
    EXPECT_EQ(GetLastError(), ERROR_PRIVILEGE_NOT_HELD);
    ASSERT_TRUE(LCARC::EnableProcessTokenPrivilege(GetCurrentProcess()));
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_TRUE(ExitWindowsEx(EWX_POWEROFF | EWX_FORCEIFHUNG,
                              SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_MAINTENANCE));
    EXPECT_EQ(power.powerOffs, 1);
    // EWX_FORCEIFHUNG has to reach the service as the force argument.
    EXPECT_TRUE(power.forced);
}

TEST(LCARC, FailuresShowTheFailingCallAndKeepTheCode)
{
    // open, close and privilege are the codes that the fake returns; code, call and caption are
    // what the failure has to show.
    struct Case {
        const char* what;
        DWORD open, close, privilege;
        DWORD code;
        const char* call;
        const char* caption;
    };
    const std::vector<Case> cases = {
        {"open", ERROR_ACCESS_DENIED, 0, 0, ERROR_ACCESS_DENIED, "OpenProcessToken()",
         "LCARC::EnableProcessTokenPrivilege()"},
        {"privilege", 0, 0, ERROR_NOT_ALL_ASSIGNED, ERROR_NOT_ALL_ASSIGNED, "AdjustTokenPrivileges()",
         "LCARC::EnableTokenPrivilege()"},
        {"close", 0, ERROR_INVALID_HANDLE, 0, ERROR_INVALID_HANDLE, "CloseHandle()",
         "LCARC::EnableProcessTokenPrivilege()"},
    };
    // Fake and recorder are new in each round, so neither an error code nor a box carries over.
    // The privilege case is reported by the inner EnableTokenPrivilege(), the other two by the
    // outer function. The close case fails although the adjustment itself reported no error.
    for (const auto& c : cases) {
        FakePower power;
        power.openError = c.open;
        power.closeError = c.close;
        power.privilegeError = c.privilege;
        MsgBoxRecorder boxes;
        EXPECT_FALSE(LCARC::EnableProcessTokenPrivilege(GetCurrentProcess())) << c.what;
        EXPECT_EQ(GetLastError(), c.code) << c.what;
        // One box exactly: an error already shown by the inner function must not be shown again by
        // the outer one.
        ASSERT_EQ(boxes.Count(), 1u) << c.what;
        EXPECT_EQ(boxes.Last().caption, c.caption);
        EXPECT_EQ(boxes.Last().text.rfind(std::string("Во время выполнения функции ") + c.call, 0), 0u) << c.what;
    }
    // The fakes of the loop are gone by now; a made-up handle that is no process has to be turned
    // down.
    MsgBoxRecorder boxes;
    EXPECT_FALSE(LCARC::EnableProcessTokenPrivilege(reinterpret_cast<HANDLE>(1234)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(LCARC, SystemServiceGrantsTheSuperUser)
{
    // The real service answers here, and the success expected below is that of effective user id
    // 0, so other users skip the test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the super-user";
    MsgBoxRecorder boxes;
    EXPECT_TRUE(LCARC::EnableProcessTokenPrivilege(GetCurrentProcess()));
    EXPECT_EQ(boxes.Count(), 0u);
    SetPowerService(nullptr);  // forgets the enabled privilege
}
