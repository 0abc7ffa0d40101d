// Login lookup, the login list and the operator names on an edited default database.
#include <gtest/gtest.h>

#include "RightsTestKit.h"
#include "rights/SCRASPassword.h"
#include "tests/common/MsgBoxRecorder.h"

using namespace rightstest;

namespace {

// Default database with the operators' groups 1 and 2 enabled; operator 1 has a legacy plain
// password, operator 2 a hash, operator 3 a plain value that only looks like a hash.
class Logins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(error, "");
        SCRASProfileRec& p = ras.m_ActiveProfile;
        for (DWORD g : {2u, 3u})
            p.m_UserGroups[g][SCRAS_GRP_ENABLE].SetValueAsBOOL(true);
        std::string hash;
        ASSERT_TRUE(SCRASHashPassword("Secret2", hash));
        p.m_Users[2][SCRAS_USER_PASSW].SetValueAsSZ("пароль1");
        p.m_Users[3][SCRAS_USER_PASSW].SetValueAsSZ(hash.c_str());
        p.m_Users[4][SCRAS_USER_PASSW].SetValueAsSZ(kLookAlike);
        ASSERT_TRUE(ras.CommitProfile(true));
    }
    ULONGLONG IdOf(DWORD row) { return ras.m_ActiveProfile.m_Users[row][SCRAS_USER_ID].GetValueAsU64(); }

    static constexpr const char* kLookAlike = "$y$j9T$salt$tooShortToBeAHash";
    TempDir dir;
    MsgBoxRecorder boxes;
    std::string error;
    SCRAS ras{dir.Win("RAS.dbc"), error};
};

}  // namespace

TEST_F(Logins, FindUserAcrossPasswordForms)
{
    struct Case {
        const char* login;
        const char* password;
        int row;  // -1: not found
    };
    const Case cases[] = {
        {"Администратор", "", 0},
        {"администратор", "", -1},       // case-sensitive
        {"Администратор", "x", -1},
        {"Администратор ", "", -1},
        {"", "", -1},                    // the default user is never found
        {"Оператор 1", "пароль1", 2},     // legacy plain value
        {"Оператор 1", "Пароль1", -1},
        {"Оператор 1", "", -1},
        {"Оператор 2", "Secret2", 3},     // hash
        {"Оператор 2", "secret2", -1},
        {"Оператор 2", "", -1},
        {"Оператор 3", kLookAlike, -1},   // its group is disabled
        {nullptr, nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ras.FindUser(c.login, c.password), c.row < 0 ? 0 : IdOf(c.row))
            << (c.login ? c.login : "(null)") << " / " << (c.password ? c.password : "(null)");

    // The stored hash itself is not a password.
    const std::string stored = ras.m_ActiveProfile.m_Users[3][SCRAS_USER_PASSW].GetValueAsSZ();
    EXPECT_TRUE(SCRASIsPasswordHash(stored));
    EXPECT_EQ(ras.FindUser("Оператор 2", stored.c_str()), 0u);

    // A value that only looks like a hash is a plain password.
    ras.m_ActiveProfile.m_UserGroups[4][SCRAS_GRP_ENABLE].SetValueAsBOOL(true);
    ASSERT_TRUE(ras.CommitProfile(true));
    EXPECT_EQ(ras.FindUser("Оператор 3", kLookAlike), IdOf(4));
    EXPECT_EQ(ras.FindUser("Оператор 3", ""), 0u);

    // A disabled user is never found.
    ras.m_ActiveProfile.m_Users[2][SCRAS_USER_ENABLE].SetValueAsBOOL(false);
    ASSERT_TRUE(ras.CommitProfile(true));
    EXPECT_EQ(ras.FindUser("Оператор 1", "пароль1"), 0u);
}

TEST_F(Logins, HashForm)
{
    struct Case {
        const char* value;
        bool hash;
    };
    std::string real;
    ASSERT_TRUE(SCRASHashPassword("Пароль", real));
    EXPECT_EQ(real.rfind("$y$", 0), 0u);
    const std::string realCut = real.substr(0, real.size() - 1);
    const std::string realLong = real + "x";
    const Case cases[] = {
        {real.c_str(), true},
        {realCut.c_str(), false},
        {realLong.c_str(), false},
        {"", false},
        {"$y$", false},
        {"$y$j9T$$0123456789012345678901234567890123456789012", false},
        {"$y$j9T$abc$0123456789012345678901234567890123456789012", true},
        {"$y$j9T$a c$0123456789012345678901234567890123456789012", false},
        {"$6$salt$0123456789012345678901234567890123456789012", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SCRASIsPasswordHash(c.value), c.hash) << c.value;
    EXPECT_TRUE(SCRASPasswordMatches(real, "Пароль"));
    EXPECT_FALSE(SCRASPasswordMatches(real, "пароль"));
    std::string again;
    ASSERT_TRUE(SCRASHashPassword("Пароль", again));
    EXPECT_NE(again, real);  // salted
    EXPECT_TRUE(SCRASEqualConstantTime("abc", "abc"));
    EXPECT_FALSE(SCRASEqualConstantTime("abc", "abd"));
    EXPECT_FALSE(SCRASEqualConstantTime("abc", "abcd"));
}

TEST_F(Logins, LoginListAndDisplayNames)
{
    LoginList list;
    list.items.push_back("old");
    ras.FillLoginCombo(list);
    EXPECT_EQ(list.resets, 1);
    EXPECT_EQ(list.items, (std::vector<std::string>{"Администратор", "Оператор 1", "Оператор 2"}));

    std::string name;
    ras.GetUserDisplayName(name, IdOf(2));
    EXPECT_EQ(name, "Оператор 1");
    ras.GetUserDisplayName(name, IdOf(1));
    EXPECT_EQ(name, "Пользователь по умолчанию");
    ras.GetUserDisplayName(name, 12345);
    EXPECT_EQ(name, "<Недопустимый идентификатор пользователя>");
    ras.m_ActiveProfile.m_Users[3][SCRAS_USER_GROUPID].SetValueAsU64(777);
    ASSERT_TRUE(ras.CommitProfile(true));
    ras.GetUserDisplayName(name, IdOf(3));
    EXPECT_EQ(name, "<Недопустимый идентификатор группы>");
}

TEST_F(Logins, LoginAppliesTheUserAndNotifies)
{
    LogWnd wnd;
    LCHWNDMessage changed(wnd.GetSafeHwnd(), 0x404), user(wnd.GetSafeHwnd(), 0x405), after(wnd.GetSafeHwnd(), 0x407);
    ras.m_Observers[SCRAS_LIST_DATA_CHANGED].AddElem(&changed);
    ras.m_Observers[SCRAS_LIST_USER_CHANGED].AddElem(&user);
    ras.m_Observers[SCRAS_LIST_AFTER_APPLY].AddElem(&after);
    ASSERT_EQ(wnd.log.size(), 3u);  // wParam 0 on subscribing
    EXPECT_EQ(wnd.log[0].wParam, 0u);

    const ULONGLONG op = ras.FindUser("Оператор 1", "пароль1");
    ras.SetCurrentUser(op, false);
    EXPECT_EQ(ras.m_CurrentUser.m_ID, op);
    EXPECT_EQ(ras.m_CurrentGroup.m_strName, "Оператор 1");
    EXPECT_EQ(wnd.Notified(), (std::vector<UINT>{0x405, 0x407}));
    EXPECT_FALSE(ras.HasRight(SCRAS_RIGHT_SHUTDOWN));  // the operators' groups have no rights
    EXPECT_TRUE(ras.HasRight(SCRAS_RIGHT_ADMIN));      // still delegated: no administrator password

    // An edit notifies the data lists; an unusable user falls back to the default user.
    wnd.log.clear();
    ras.m_ActiveProfile.m_UserGroups[2][SCRAS_GRP_ENABLE].SetValueAsBOOL(false);
    ASSERT_TRUE(ras.CommitProfile(true));
    EXPECT_EQ(ras.m_CurrentUser.m_ID, IdOf(0));  // the store falls back to the main administrator
    EXPECT_EQ(wnd.Notified(), (std::vector<UINT>{0x404, 0x405, 0x407}));
    wnd.log.clear();
    ras.SetCurrentUser(op, false);
    EXPECT_EQ(ras.m_CurrentUser.m_ID, IdOf(1));
    EXPECT_EQ(wnd.Notified(), (std::vector<UINT>{0x405, 0x407}));

    ras.m_Observers[SCRAS_LIST_DATA_CHANGED].DelElem(0, 1);
    EXPECT_EQ(wnd.log.back().wParam, 2u);
    ras.m_Observers[SCRAS_LIST_USER_CHANGED].DelElem(0, 1);
    ras.m_Observers[SCRAS_LIST_AFTER_APPLY].DelElem(0, 1);
}
