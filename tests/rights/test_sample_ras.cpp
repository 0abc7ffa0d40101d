// The sample installation's rights file, as the README describes it.
#include <gtest/gtest.h>

#include "RightsTestKit.h"
#include "rights/SCRASPassword.h"
#include "tests/common/MsgBoxRecorder.h"

using namespace rightstest;

// Loads the sample rights file and checks it from two sides: the raw user records first, then the
// answers SCRAS gives from them. It reads the rights in force right after loading, then takes each
// login with its password, makes that user current and collects the rights granted. No step may
// raise a message box.
TEST(SampleRights, UsersPasswordsAndRights)
{
    MsgBoxRecorder boxes;
    std::string error;
    SCRAS ras(std::string(VESK_SAMPLE_DIR) + "/Object/Data/Settings/RAS.dbc", error);
    ASSERT_EQ(error, "");
    SCRASUsersDBT& users = ras.m_ActiveProfile.m_Users;
    ASSERT_EQ(users.m_nRecords, 5u);
    EXPECT_TRUE(SCRASIsPasswordHash(users[0][SCRAS_USER_PASSW].GetValueAsSZ()));
    EXPECT_TRUE(SCRASIsPasswordHash(users[2][SCRAS_USER_PASSW].GetValueAsSZ()));
    EXPECT_STREQ(users[3][SCRAS_USER_PASSW].GetValueAsSZ(), "oper2");  // the legacy plain value

    LoginList list;
    ras.FillLoginCombo(list);
    EXPECT_EQ(list.items, (std::vector<std::string>{"Администратор", "Оператор 1", "Оператор 2"}));

    // The default user: everything but administration and the archive view.
    EXPECT_FALSE(ras.HasRight(SCRAS_RIGHT_ADMIN));
    EXPECT_FALSE(ras.HasRight(SCRAS_RIGHT_VIEWARCHIVE));
    EXPECT_TRUE(ras.HasRight(SCRAS_RIGHT_ARMING));

    struct Login {
        const char* login;
        const char* password;
        std::vector<DWORD> granted;
    };
    const Login logins[] = {
        {"Администратор", "Admin2024", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"Оператор 1", "Смена1", {2, 3, 4, 5, 6, 7, 8}},
        {"Оператор 2", "oper2", {2, 3, 4, 7}},
    };
    for (const Login& l : logins) {
        const ULONGLONG id = ras.FindUser(l.login, l.password);
        ASSERT_NE(id, 0u) << l.login;
        EXPECT_EQ(ras.FindUser(l.login, ""), 0u);
        // FindUser only returns an ID, and HasRight takes no user, so the switch has to come
        // before the loop below.
        ras.SetCurrentUser(id, false);
        std::vector<DWORD> granted;
        // Rights are tried in ascending order, so each expected list above must be ascending too:
        // the vectors are compared element by element.
        for (DWORD r = 1; r <= 8; ++r)
            if (ras.HasRight(r))
                granted.push_back(r);
        EXPECT_EQ(granted, l.granted) << l.login;
    }
    EXPECT_EQ(ras.FindUser("Оператор 3", ""), 0u);
    EXPECT_EQ(boxes.Count(), 0u);
}
