// SCRAS: applying the current user, the rights check, the login lookup and the names.
#include <cstring>

#include "platform/MessageBox.h"
#include "rights/SCRAS.h"
#include "rights/SCRASPassword.h"

namespace {

const char kCaption[] = "Система прав доступа";
const char kNoUser[] = "<Недопустимый идентификатор пользователя>";
const char kNoGroup[] = "<Недопустимый идентификатор группы>";

// The record of a row found by ID; the error text when there is none.
template <class Rec>
bool ReadRow(LCDBTable& table, DWORD row, Rec& rec, const char* missing, std::string& error)
{
    if (row == LCDB_NOT_FOUND) {
        error = missing;
        return false;
    }
    rec.Read(table, row);
    error.clear();
    return true;
}

}  // namespace

void SCRAS::ReadActiveProfile()
{
    // A stored ID of 0, or one without a row, gives a cleared profile.
    const DWORD row = m_PropertiesRec.m_Profiles.GetField(SCRAS_PROF_ID).FindValueAsU64(m_PropertiesRec.m_CurrentProfileID);
    if (m_PropertiesRec.m_CurrentProfileID != 0 && row != LCDB_NOT_FOUND)
        m_ActiveProfile.Read(m_PropertiesRec.m_Profiles, row);
    else
        m_ActiveProfile.Clear();
}

// The "changing" lists are notified while the members still hold the old profile and user, then
// the records are re-read, then the "changed" lists are notified. Without a properties record the
// re-read is skipped and the profile in memory is used.
void SCRAS::SetCurrentUser(ULONGLONG userID, bool fallBackToMainAdmin)
{
    m_Observers[SCRAS_LIST_BEFORE_APPLY].Notify();
    bool profileChanged = false;
    // A profile switch shows as a difference between the table and the copy read last time. After
    // ClearDatabase the copy holds 0, so the next successful load counts as a switch.
    if (m_Properties.m_nRecords > 0 &&
        m_Properties[0][SCRAS_PROP_CURRENTPROFILEID].GetValueAsU64() != m_PropertiesRec.m_CurrentProfileID) {
        m_bDataChanged = 1;
        profileChanged = true;
    }
    if (m_bDataChanged)
        m_Observers[SCRAS_LIST_DATA_CHANGING].Notify();
    if (profileChanged)
        m_Observers[SCRAS_LIST_PROFILE_CHANGING].Notify();

    // Taken before m_CurrentUser is overwritten, for the comparison near the end.
    const ULONGLONG previous = m_CurrentUser.m_ID;
    if (m_Properties.m_nRecords > 0) {
        m_PropertiesRec.Read(m_Properties, 0);
        ReadActiveProfile();
    }

    ULONGLONG id = userID;
    if (!m_ActiveProfile.IsUserIDUsable(id))
        id = fallBackToMainAdmin ? m_ActiveProfile.m_Users.GetMainAdminID() : m_ActiveProfile.m_Users.GetDefaultUserID();
    // If the substitute has no row either, the current user and group are left empty.
    const DWORD userRow = m_ActiveProfile.FindUserRow(id);
    if (userRow == LCDB_NOT_FOUND) {
        m_CurrentUser.Clear();
        m_CurrentGroup.Clear();
    } else {
        m_CurrentUser.Read(m_ActiveProfile.m_Users, userRow);
        const DWORD groupRow = m_ActiveProfile.FindGroupRow(m_CurrentUser.m_GroupID);
        if (groupRow == LCDB_NOT_FOUND)
            m_CurrentGroup.Clear();
        else
            m_CurrentGroup.Read(m_ActiveProfile.m_UserGroups, groupRow);
    }

    if (profileChanged)
        m_Observers[SCRAS_LIST_PROFILE_CHANGED].Notify();
    if (m_bDataChanged) {
        m_Observers[SCRAS_LIST_DATA_CHANGED].Notify();
        // Cleared after the last test of it, so that a later plain change of user sends no data
        // notifications.
        m_bDataChanged = 0;
    }
    // Only IDs are compared: the same user re-read with edited fields does not notify this list.
    if (m_CurrentUser.m_ID != previous)
        m_Observers[SCRAS_LIST_USER_CHANGED].Notify();
    m_Observers[SCRAS_LIST_AFTER_APPLY].Notify();
}

bool SCRAS::Delegate(const char* reason)
{
    // The flag affects only the message; the result is true either way, so HasRight can return it
    // as the grant.
    if (m_bShowMessages) {
        std::string text = "Права «администратора» делегированы активному пользователю по следующей причине:\n\n";
        text += reason;
        MessageBoxA(nullptr, text.c_str(), kCaption, MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST);
    }
    return true;
}

// The current group's own right is tried first. Only SCRAS_RIGHT_ADMIN can be delegated, which
// keeps a profile without a working administrator manageable. The order of the tests below decides
// which reason is shown when several apply.
bool SCRAS::HasRight(ULONGLONG rightID)
{
    if (m_ActiveProfile.GroupHasRight(m_CurrentGroup.m_ID, rightID))
        return true;
    // Without an active profile (a rights file that failed to load) nothing is delegated.
    if (rightID != SCRAS_RIGHT_ADMIN || m_ActiveProfile.m_ID == 0)
        return false;

    const ULONGLONG adminID = m_ActiveProfile.m_Users.GetMainAdminID();
    if (adminID == 0)
        return Delegate("В активном профиле отсутствует учётная запись главного администратора системы.");
    SCRASUserRec admin(adminID);
    std::string error;
    ReadUser(error, admin);
    SCRASGroupRec group(admin.m_GroupID);
    const bool groupFound = ReadGroup(error, group);
    if (!m_ActiveProfile.GroupHasRight(admin.m_GroupID, SCRAS_RIGHT_ADMIN))
        return Delegate("В активном профиле группа администраторов системы не имеет разрешения «Администрирование».");
    if (!groupFound || !group.m_bEnable)
        return Delegate("В активном профиле отключена группа администраторов системы.");

    SCRASUsersDBT& users = m_ActiveProfile.m_Users;
    // Another enabled user in the administrator's group ends the delegation, even if the main
    // account is disabled or has no password. In the default database each operator has a separate
    // group, so none counts here.
    for (DWORD r = 0; r < users.m_nRecords; ++r) {
        LCDBRecord u = users[r];
        if (u[SCRAS_USER_ID].GetValueAsU64() != adminID && u[SCRAS_USER_GROUPID].GetValueAsU64() == admin.m_GroupID &&
            u[SCRAS_USER_ENABLE].GetValueAsBOOL())
            return false;
    }
    if (admin.m_bEnable && !admin.m_strPassw.empty())
        return false;
    if (!admin.m_bEnable)
        return Delegate("В активном профиле отключена учётная запись главного администратора системы и не существует "
                        "других включенных учётных записей администраторов.");
    // Here the main administrator is enabled but has no password. A profile with
    // SCRAS_PROFILE_UNRESTRICTED gets the right without a message.
    if (!(m_ActiveProfile.m_dwFlags & SCRAS_PROFILE_UNRESTRICTED))
        return Delegate("Активный профиль не является профилем, эмулирующим работу без ограничений прав доступа, в нём "
                        "не установлен пароль для учётной записи главного администратора системы и не существует "
                        "других включенных учётных записей администраторов.");
    return true;
}

ULONGLONG SCRAS::FindUser(const char* login, const char* password)
{
    const char* const wanted = login ? login : "";
    SCRASUsersDBT& users = m_ActiveProfile.m_Users;
    for (DWORD r = 0; r < users.m_nRecords; ++r) {
        LCDBRecord u = users[r];
        // The default user is passed over, so an empty or null login does not pick it. Case counts
        // in the login, and a wrong password lets the search go on to a later row with the same
        // login.
        if (IsOfferedForLogin(r) && std::strcmp(u[SCRAS_USER_LOGIN].GetValueAsSZ(), wanted) == 0 &&
            SCRASPasswordMatches(u[SCRAS_USER_PASSW].GetValueAsSZ(), password ? password : ""))
            return u[SCRAS_USER_ID].GetValueAsU64();
    }
    return 0;
}

bool SCRAS::ReadUser(std::string& error, SCRASUserRec& user)
{
    // The ID in the record is the key; the other fields are replaced if the row is found and left
    // alone if not.
    return ReadRow(m_ActiveProfile.m_Users, m_ActiveProfile.FindUserRow(user.m_ID), user, kNoUser, error);
}

bool SCRAS::ReadGroup(std::string& error, SCRASGroupRec& group)
{
    return ReadRow(m_ActiveProfile.m_UserGroups, m_ActiveProfile.FindGroupRow(group.m_ID), group, kNoGroup, error);
}

void SCRAS::GetUserDisplayName(std::string& text, ULONGLONG userID)
{
    SCRASUserRec user(userID);
    // The text doubles as the error text: an unknown user or group leaves the bracketed message as
    // the name.
    if (!ReadUser(text, user))
        return;
    if (user.m_dwFlags & SCRAS_USER_DEFAULT) {
        text = "Пользователь по умолчанию";
        return;
    }
    SCRASGroupRec group(user.m_GroupID);
    if (ReadGroup(text, group))
        text = group.m_strName;
}

void SCRAS::FillLoginCombo(SCRASLoginList& combo)
{
    combo.ResetContent();
    SCRASUsersDBT& users = m_ActiveProfile.m_Users;
    for (DWORD r = 0; r < users.m_nRecords; ++r)
        if (IsOfferedForLogin(r))
            combo.AddString(users[r][SCRAS_USER_LOGIN].GetValueAsSZ());
}

// Shared by FillLoginCombo and FindUser, so the list offers just the accounts that the lookup
// considers.
bool SCRAS::IsOfferedForLogin(DWORD userRow)
{
    return !(m_ActiveProfile.m_Users[userRow][SCRAS_USER_FLAGS].GetValueAsU32() & SCRAS_USER_DEFAULT) &&
           m_ActiveProfile.IsUserUsable(userRow);
}
