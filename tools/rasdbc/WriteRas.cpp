// Writes the sample installation's rights file "Object/Data/Settings/RAS.dbc":
//   vesk_write_ras <output file> <administrator password> <operator 1 password> <operator 2 password>
// The administrator and operator 1 get salted hashes; operator 2 keeps its password in plain text, as
// files of older versions did. The passwords are sample data and are never built into the program.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Cp1251.h"
#include "platform/Cp1251Strict.h"
#include "rights/SCRAS.h"

namespace {

int Fail(const std::string& cp1251)
{
    std::fprintf(stderr, "vesk_write_ras: %s\n", Cp1251ToUtf8(cp1251).c_str());
    return 1;
}

// Rights of a group, by right number: the rows not listed are disabled.
void SetRights(SCRASProfileRec& profile, DWORD groupRow, bool enable, std::initializer_list<DWORD> rights)
{
    SCRASGroupRec group;
    group.Read(profile.m_UserGroups, groupRow);
    group.m_bEnable = enable;
    for (DWORD r = 0; r < group.m_Rights.m_nRecords; ++r)
        group.m_Rights[r][SCRAS_RIGHT_ENABLE].SetValueAsBOOL(false);
    for (DWORD id : rights)
        group.SetRight(id, true);
    group.Write(profile.m_UserGroups, groupRow);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return Fail("использование: vesk_write_ras <файл> <пароль администратора> <пароль оператора 1> "
                    "<пароль оператора 2>");
    std::string passwords[3];
    for (int i = 0; i < 3; ++i)
        if (!Utf8ToCp1251Strict(argv[2 + i], passwords[i]) || passwords[i].empty())
            return Fail("пароль пуст или содержит символы вне кодировки Windows-1251");

    const std::filesystem::path out = std::filesystem::absolute(argv[1]);
    std::error_code ec;
    std::filesystem::remove(out, ec);
    std::string error;
    SCRAS ras(out.string(), error);  // no file yet: the default database, in memory
    if (!error.empty())
        return Fail(error);
    ras.m_bReadOnly = 0;

    // Rows of the default database: 0 administrator, 1 default user, 2 to 4 operators 1 to 3.
    SCRASProfileRec& profile = ras.m_ActiveProfile;
    SetRights(profile, 1, true, {2, 3, 4, 5, 7, 8});     // the default user may not view the archive
    SetRights(profile, 2, true, {2, 3, 4, 5, 6, 7, 8});  // operator 1: everything but administration
    SetRights(profile, 3, true, {2, 3, 4, 7});           // operator 2: no arming, archive view or alarms
    profile.m_Users[3][SCRAS_USER_PASSW].SetValueAsSZ(passwords[2].c_str());
    if (!ras.CommitProfile(true))
        return Fail("не удалось записать файл");

    const ULONGLONG admin = profile.m_Users.GetMainAdminID();
    const ULONGLONG operator1 = profile.m_Users[2][SCRAS_USER_ID].GetValueAsU64();
    if (!ras.SetUserPassword(admin, passwords[0].c_str()) || !ras.SetUserPassword(operator1, passwords[1].c_str()))
        return Fail("не удалось записать пароли");
    std::printf("%s\n", out.string().c_str());
    return 0;
}
