// The rights file (read, refused, written) and the transactional stores.
#include <gtest/gtest.h>

#include "RightsTestKit.h"
#include "foundation/LCCompressorSHC.h"
#include "foundation/LCMem.h"
#include "foundation/LCPackerMem.h"
#include "foundation/SCOutChannelsParamDBT.h"
#include "rights/SCRASPassword.h"
#include "tests/common/MsgBoxRecorder.h"
#include "tests/common/RetypedTables.h"

using namespace rightstest;

namespace {

const char kCaption[] = "Система прав доступа";
// Only the beginning of an error text: the tests compare it as a prefix, so details may follow.
const char kFormat[] = "Файл базы данных системы прав доступа имеет неправильный формат или повреждён.\n\n";

// Gives the table's packed, uncompressed bytes. They serve as raw material for files and as a
// snapshot for comparing whole databases. Complete has to come before the block is read.
std::string Packed(LCDBTable& table)
{
    LCMemBlock block(FALSE, TRUE);
    LCPackerMem packer(&block);
    table.PackSave(packer);
    packer.Complete();
    return std::string(reinterpret_cast<const char*>(block.GetBuffer()), block.GetSize());
}

// Applies the compression a rights file needs to be accepted, so a test can put any packed table
// into the right outer form.
std::string Compressed(const std::string& bytes)
{
    LCCompressorSHC c;
    LCMemBlock out(FALSE, TRUE);
    c.Compress(out, bytes.data(), static_cast<DWORD>(bytes.size()));
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
}

class RightsFile : public ::testing::Test {
protected:
    // A written default database at `file`.
    std::string WriteDefault()
    {
        std::string error;
        // A path with no file behind it gives the defaults in memory. The object is then made
        // writable and pointed at `file`, so that CreateDefaultDatabase writes there.
        SCRAS ras(dir.Win("none.dbc"), error);
        ras.m_bReadOnly = 0;
        ras.m_strPath = file;
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning a string does not allow.
        EXPECT_TRUE(ras.CreateDefaultDatabase(error)) << error;
        return ReadBytes(dir.Sys("RAS.dbc"));
    }
    TempDir dir;
    MsgBoxRecorder boxes;
    std::string file = dir.Win("RAS.dbc");
};

}  // namespace

TEST_F(RightsFile, CompressedFileReadsAndOtherFormsAreRefused)
{
    const std::string bytes = WriteDefault();
    static const unsigned char kIdentity[16] = {0xAD, 0x1C, 0xDA, 0xB1, 0xC4, 0x36, 0x38, 0x4F,
                                                0xBA, 0x8B, 0xA4, 0x5B, 0x67, 0x5A, 0xB4, 0x55};
    // Guards the checks on the 16 leading bytes and the cuts made further down.
    ASSERT_GT(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 16), std::string(reinterpret_cast<const char*>(kIdentity), 16));

    std::string error;
    {
        SCRAS ras(file, error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(ras.m_ActiveProfile.m_Users.m_nRecords, 5u);
        EXPECT_EQ(ras.m_CurrentUser.m_dwFlags, 0x10001u);
    }

    // The same database packed but not compressed.
    SCRAS source(dir.Win("none.dbc"), error);
    // The content is right and only the compression is missing, yet the file must be refused.
    WriteBytes(dir.Sys("RAS.dbc"), Packed(source.m_Properties));
    {
        SCRAS ras(file, error);
        EXPECT_EQ(error.rfind(kFormat, 0), 0u) << error;
        // A refused file leaves no current user, so every right checked here is denied, that of
        // the administrator included: the delegation seen with the default database does not
        // apply.
        EXPECT_EQ(ras.m_CurrentUser.m_ID, 0u);
        EXPECT_FALSE(ras.HasRight(SCRAS_RIGHT_SHUTDOWN));
        EXPECT_FALSE(ras.HasRight(SCRAS_RIGHT_ADMIN));
        EXPECT_EQ(ras.FindUser("Администратор", ""), 0u);
    }

    // Sound files that are not a rights database, and damaged ones: the format text, never a throw.
    SCOutChannelsParamDBT other;
    other.AddSegmentRecord("Ворота");
    SCRASPropertiesDBT emptyProps;
    SCRASPropertiesDBT badProfile;
    badProfile[badProfile.AddRecord()][SCRAS_PROP_ID].SetValueAsU64(1);
    // The last three are damaged bytes: a file cut in half, one that ends a byte after the 16
    // leading ones, and zeros of the full length.
    const std::string forms[] = {
        Compressed(Packed(other)),
        Compressed(Packed(emptyProps)),
        Compressed(Packed(badProfile)),
        bytes.substr(0, bytes.size() / 2),
        bytes.substr(0, 17),
        std::string(bytes.size(), '\0'),
    };
    for (const std::string& form : forms) {
        WriteBytes(dir.Sys("RAS.dbc"), form);
        SCRAS ras(file, error);
        EXPECT_EQ(error.rfind(kFormat, 0), 0u) << error;
        EXPECT_EQ(ras.m_CurrentUser.m_ID, 0u);
        EXPECT_FALSE(ras.HasRight(SCRAS_RIGHT_ADMIN));
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// A database whose cells (of the properties table, its header or the root) hold other types: a
// column or a cell that cannot be read is the format text with no user, never a throw.
TEST_F(RightsFile, RetypedCellsAreRefusedWithTheFormatText)
{
    WriteDefault();
    std::string error;
    SCRAS source(file, error);
    ASSERT_EQ(error, "");
    int refused = 0;
    for (const retyped::Form& f : retyped::Forms(source.m_Properties)) {
        SCOPED_TRACE(f.what);
        WriteBytes(dir.Sys("RAS.dbc"), Compressed(f.bytes));
        SCRAS ras(file, error);
        // These forms must be refused. The others may be read or refused, but any error has to
        // carry the format text and leave neither user nor administrator right.
        if (f.level == 1 && f.cell % 3 != 2) {
            EXPECT_FALSE(error.empty());
        }
        if (!error.empty()) {
            ++refused;
            EXPECT_EQ(error.rfind(kFormat, 0), 0u) << error;
            EXPECT_EQ(ras.m_CurrentUser.m_ID, 0u);
            EXPECT_FALSE(ras.HasRight(SCRAS_RIGHT_ADMIN));
        }
    }
    // Without this the test would also pass if every form were accepted, since the checks above
    // run only on an error.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(RightsFile, PasswordGoesToEveryProfileAndEndsTheDelegation)
{
    WriteDefault();
    std::string error;
    SCRAS ras(file, error);
    ASSERT_EQ(error, "");
    ras.m_bReadOnly = 0;
    // A second profile holding the same users.
    SCRASProfilesDBT& profiles = ras.m_PropertiesRec.m_Profiles;
    const DWORD second = profiles.AddRecord();
    // The new row is filled from the active profile first and given its own id afterwards, so the
    // copy cannot overwrite that id.
    ras.m_ActiveProfile.Write(profiles, second);
    profiles[second][SCRAS_PROF_ID].SetValueAsU64(SCDBTableID::MakeNewID(profiles, 0));
    ASSERT_TRUE(ras.CommitProfile(true));

    const ULONGLONG admin = ras.m_ActiveProfile.m_Users.GetMainAdminID();
    ASSERT_TRUE(ras.SetUserPassword(admin, "Адм1н"));
    // The password was set once, by user id, and must have reached both profiles. The row is
    // looked up in each one instead of assuming the same position.
    for (DWORD p = 0; p < 2; ++p) {
        SCRASProfileRec profile;
        profile.Read(ras.m_PropertiesRec.m_Profiles, p);
        const std::string stored = profile.m_Users[profile.FindUserRow(admin)][SCRAS_USER_PASSW].GetValueAsSZ();
        EXPECT_TRUE(SCRASIsPasswordHash(stored)) << p << " " << stored;
        EXPECT_TRUE(SCRASPasswordMatches(stored, "Адм1н"));
    }
    EXPECT_EQ(ras.FindUser("Администратор", "Адм1н"), admin);
    EXPECT_EQ(ras.FindUser("Администратор", ""), 0u);
    // With a password on the administrator, the current default user loses the delegated right but
    // keeps those of its own group.
    EXPECT_FALSE(ras.HasRight(SCRAS_RIGHT_ADMIN));
    EXPECT_TRUE(ras.HasRight(SCRAS_RIGHT_SHUTDOWN));
    EXPECT_EQ(boxes.Count(), 0u);

    // Written to the file: a new object reads the hash back.
    SCRAS again(file, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(again.FindUser("Администратор", "Адм1н"), admin);
    EXPECT_FALSE(again.HasRight(SCRAS_RIGHT_ADMIN));

    // Removing the password brings the delegation back.
    ASSERT_TRUE(ras.SetUserPassword(admin, ""));
    EXPECT_TRUE(ras.HasRight(SCRAS_RIGHT_ADMIN));

    // An unknown user id changes nothing: the call returns false and reports it in a box.
    EXPECT_FALSE(ras.SetUserPassword(4242, "x"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "<Недопустимый идентификатор пользователя>");
    EXPECT_EQ(boxes.Last().type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST));
}

TEST_F(RightsFile, DelegationReasons)
{
    std::string error;
    SCRAS ras(file, error);
    // Every reason follows this same opening, so the checks below add only the sentence that
    // differs.
    const std::string head = "Права «администратора» делегированы активному пользователю по следующей причине:\n\n";
    const UINT info = MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST;

    ras.m_ActiveProfile.m_UserGroups[0][SCRAS_GRP_ENABLE].SetValueAsBOOL(false);
    ASSERT_TRUE(ras.CommitProfile(true));
    // The check is made twice because the box must appear on each call, not just on the first.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ras.HasRight(SCRAS_RIGHT_ADMIN));
        ASSERT_EQ(boxes.Count(), static_cast<size_t>(i + 1));
        EXPECT_EQ(boxes.Last().text, head + "В активном профиле отключена группа администраторов системы.");
        EXPECT_EQ(boxes.Last().caption, kCaption);
        EXPECT_EQ(boxes.Last().type, info);
    }
    // Turning messages off silences the box only; the right is still granted and the count stays
    // at 2.
    ras.m_bShowMessages = 0;
    EXPECT_TRUE(ras.HasRight(SCRAS_RIGHT_ADMIN));
    EXPECT_EQ(boxes.Count(), 2u);
    ras.m_bShowMessages = 1;

    // The profile no longer unrestricted and the administrator without a password.
    ras.m_ActiveProfile.m_UserGroups[0][SCRAS_GRP_ENABLE].SetValueAsBOOL(true);
    // The group is enabled again so that the first reason no longer applies. With the default
    // flags an empty administrator password delegates without a box; with the flags cleared it has
    // to be explained.
    ras.m_ActiveProfile.m_dwFlags = 0;
    ASSERT_TRUE(ras.CommitProfile(true));
    boxes.Clear();
    EXPECT_TRUE(ras.HasRight(SCRAS_RIGHT_ADMIN));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("Активный профиль не является профилем"), std::string::npos);

    // No main administrator at all.
    ras.m_ActiveProfile.m_Users[0][SCRAS_USER_FLAGS].SetValueAsU32(1);
    ASSERT_TRUE(ras.CommitProfile(true));
    boxes.Clear();
    EXPECT_TRUE(ras.HasRight(SCRAS_RIGHT_ADMIN));
    EXPECT_EQ(boxes.Last().text,
              head + "В активном профиле отсутствует учётная запись главного администратора системы.");
}

TEST_F(RightsFile, FailedStoreLeavesTheDatabaseAsItWas)
{
    // A regular file stands where the database's folder would have to be, so the save fails
    // whatever rights the test runs with.
    WriteBytes(dir.Sys("blocker"), "a file where a folder should be");
    std::string error;
    SCRAS ras(dir.Win("blocker/RAS.dbc"), error);
    ASSERT_EQ(error, "");
    // Writing is allowed, so the failure below comes from the file system and not from the
    // read-only flag.
    ras.m_bReadOnly = 0;
    const std::string before = Packed(ras.m_Properties);
    const ULONGLONG current = ras.m_CurrentUser.m_ID;
    const ULONGLONG admin = ras.m_ActiveProfile.m_Users.GetMainAdminID();

    EXPECT_FALSE(ras.SetUserPassword(admin, "x"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text.rfind("Ошибка при сохранении файла базы данных системы прав доступа.\n\n", 0), 0u);
    EXPECT_EQ(boxes.Last().caption, kCaption);
    // The change must be undone in memory as well: the packed bytes equal the snapshot, and the
    // current user and the empty password are as before.
    EXPECT_EQ(Packed(ras.m_Properties), before);
    EXPECT_EQ(ras.m_CurrentUser.m_ID, current);
    EXPECT_EQ(ras.m_ActiveProfile.m_Users[0][SCRAS_USER_PASSW].GetValueAsSZ(), std::string());

    ras.m_ActiveProfile.m_UserGroups[2][SCRAS_GRP_ENABLE].SetValueAsBOOL(true);
    EXPECT_FALSE(ras.CommitProfile(true));
    EXPECT_EQ(Packed(ras.m_Properties), before);
    // The edit was made directly in the active profile, so a failed commit has to reload that too
    // and not just keep the stored table unchanged.
    EXPECT_FALSE(ras.m_ActiveProfile.m_UserGroups[2][SCRAS_GRP_ENABLE].GetValueAsBOOL());

    // Row 1 is the current user's group. The right is removed in a separate record, and since
    // StoreGroup fails, the user must still have it.
    SCRASGroupRec group;
    group.Read(ras.m_ActiveProfile.m_UserGroups, 1);
    group.SetRight(SCRAS_RIGHT_SHUTDOWN, false);
    EXPECT_FALSE(ras.StoreGroup(group));
    EXPECT_EQ(Packed(ras.m_Properties), before);
    EXPECT_TRUE(ras.HasRight(SCRAS_RIGHT_SHUTDOWN));
}
