// The default database a missing rights file gives, and the rights check on it.
#include <gtest/gtest.h>

#include "RightsTestKit.h"
#include "tests/common/MsgBoxRecorder.h"

using namespace rightstest;

namespace {

// Members are built in order, so the folder exists before the path is made from it. The path
// handed to SCRAS has backslashes, while the checks on disk use the Sys form.
class DefaultDatabase : public ::testing::Test {
protected:
    TempDir dir;
    MsgBoxRecorder boxes;
    std::string path = dir.Win("Object/Data/Settings/RAS.dbc");
};

}  // namespace

TEST_F(DefaultDatabase, MissingFileGivesTheDefaultsInMemoryOnly)
{
    // The text starts non-empty so that the constructor has to clear it; a missing file is not an
    // error.
    std::string error = "x";
    SCRAS ras(path, error);
    EXPECT_EQ(error, "");
    EXPECT_FALSE(fs::exists(dir.Sys("Object/Data/Settings/RAS.dbc")));
    EXPECT_FALSE(fs::exists(dir.Sys("Object")));

    SCRASProfileRec& p = ras.m_ActiveProfile;
    EXPECT_EQ(p.m_strName, "Система прав доступа выключена (стандартный)");
    EXPECT_EQ(p.m_dwFlags, 0x30000u);
    ASSERT_EQ(p.m_UserGroups.m_nRecords, 5u);
    ASSERT_EQ(p.m_Users.m_nRecords, 5u);

    // One row describes a group and the user at the same index. `admin` is the expected state of
    // right 1 and `others` that of the remaining seven.
    struct Row {
        const char* group;
        bool groupEnable;
        DWORD groupFlags;
        const char* login;
        DWORD userFlags;
        bool admin;
        bool others;
    };
    const Row rows[] = {
        {"Администратор", true, 5, "Администратор", 0x20001, true, true},
        {"По умолчанию", true, 1, "", 0x10001, false, true},
        {"Оператор 1", false, 0, "Оператор 1", 1, false, false},
        {"Оператор 2", false, 0, "Оператор 2", 1, false, false},
        {"Оператор 3", false, 0, "Оператор 3", 1, false, false},
    };
    for (DWORD i = 0; i < 5; ++i) {
        SCRASGroupRec g;
        g.Read(p.m_UserGroups, i);
        SCRASUserRec u;
        u.Read(p.m_Users, i);
        EXPECT_EQ(g.m_strName, rows[i].group) << i;
        EXPECT_EQ(g.m_bEnable, rows[i].groupEnable) << i;
        EXPECT_EQ(g.m_dwFlags, rows[i].groupFlags) << i;
        // The id suffix is 1 for groups and 2 for users, which keeps the two kinds of id apart.
        EXPECT_EQ(UnpackDateTimeID(g.m_ID).wSuffix, 1) << i;
        EXPECT_EQ(u.m_strLogin, rows[i].login) << i;
        EXPECT_EQ(u.m_dwFlags, rows[i].userFlags) << i;
        EXPECT_EQ(u.m_GroupID, g.m_ID) << i;
        EXPECT_EQ(UnpackDateTimeID(u.m_ID).wSuffix, 2) << i;
        EXPECT_TRUE(u.m_bEnable) << i;
        EXPECT_EQ(u.m_strPassw, "") << i;
        ASSERT_EQ(g.m_Rights.m_nRecords, 8u);
        for (DWORD r = 0; r < 8; ++r) {
            SCRASRightRec right;
            right.Read(g.m_Rights, r);
            // For row 1, the default group, right 1 must be off and rights 2 to 8 on.
            EXPECT_EQ(right.m_bEnable, right.m_ID == 1 ? rows[i].admin : rows[i].others) << i << " " << r;
        }
    }

    EXPECT_EQ(ras.m_CurrentUser.m_dwFlags, 0x10001u);
    EXPECT_EQ(ras.m_CurrentGroup.m_strName, "По умолчанию");
    std::string name;
    ras.GetUserDisplayName(name, ras.m_CurrentUser.m_ID);
    EXPECT_EQ(name, "Пользователь по умолчанию");
    // Right 1 is granted although the default group's own record has it off, so the answer must
    // come from HasRight and not from the record. No message box accompanies it.
    for (DWORD right = 1; right <= 8; ++right)
        EXPECT_TRUE(ras.HasRight(right)) << right;
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(fs::exists(dir.Sys("Object")));
}
