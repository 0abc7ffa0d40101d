/*
 * Moves a profile between its table row and plain members, and answers questions about the users
 * and groups in the unpacked tables. The lookups work on what those tables hold at the moment, so
 * an edit made there counts even before Write packs it into the row. A question about a user goes
 * from the user's ID to the user row, then by the group ID in that row to the group row.
 */
#include "rights/SCRASProfileRec.h"

#include "rights/SCRASUserGroupRightsDBT.h"

namespace {

// ID 0 stands for "no ID", so it is refused before the search and cannot match a row whose ID cell
// holds 0.
DWORD FindByID(LCDBTable& table, DWORD field, ULONGLONG id)
{
    return id == 0 ? LCDB_NOT_FOUND : table.GetField(field).FindValueAsU64(id);
}

}  // namespace

SCRASProfileRec::SCRASProfileRec() = default;

// The flags come to 0x10000 | 0x20000 = 0x30000. The ID stays 0, and no groups or users are added
// here.
SCRASProfileRec::SCRASProfileRec(SCRASDefaultProfile)
    : m_bEnable(true),
      m_strName("Система прав доступа выключена (стандартный)"),
      m_strDesc("Профиль, эмулирующий работу без ограничений прав доступа. Пока пароль администратора не "
                "установлен, «Пользователь по умолчанию» обладает полным набором разрешений, включая "
                "«Администрирование». Если установить пароль администратора, то «Пользователь по умолчанию» будет "
                "лишён права «Администрирование», но сохранит при этом все остальные права. Данный профиль не "
                "доступен для редактирования и не может быть удалён, однако, может быть отключен. Отключенные "
                "профили не отображаются в списке выбора активного профиля."),
      m_dwFlags(SCRAS_PROFILE_DEFAULT | SCRAS_PROFILE_UNRESTRICTED)
{
}

void SCRASProfileRec::Read(LCDBTable& table, DWORD row)
{
    LCDBGuard("SCRASProfileRec::Read()", [&] {
        LCDBRecord rec = table[row];
        m_ID = rec[SCRAS_PROF_ID].GetValueAsU64();
        m_bEnable = rec[SCRAS_PROF_ENABLE].GetValueAsBOOL();
        m_strName = rec[SCRAS_PROF_NAME].GetValueAsSZ();
        m_strDesc = rec[SCRAS_PROF_DESC].GetValueAsSZ();
        // Each unpacked table goes through CheckColumns before anything addresses its cells by
        // column number.
        rec[SCRAS_PROF_USERGROUPS].PackLoadTableFromBIN(m_UserGroups);
        m_UserGroups.CheckColumns();
        rec[SCRAS_PROF_USERS].PackLoadTableFromBIN(m_Users);
        m_Users.CheckColumns();
        m_dwFlags = rec[SCRAS_PROF_FLAGS].GetValueAsU32();
        m_dwOptions = rec[SCRAS_PROF_OPTIONS].GetValueAsU32();
        rec[SCRAS_PROF_SETTINGS].PackLoadNamedValuesFromBIN(m_Settings);
    });
}

void SCRASProfileRec::Write(LCDBTable& table, DWORD row)
{
    LCDBGuard("SCRASProfileRec::Write()", [&] {
        LCDBRecord rec = table[row];
        rec[SCRAS_PROF_ID].SetValueAsU64(m_ID);
        rec[SCRAS_PROF_ENABLE].SetValueAsBOOL(m_bEnable);
        rec[SCRAS_PROF_NAME].SetValueAsSZ(m_strName.c_str());
        rec[SCRAS_PROF_DESC].SetValueAsSZ(m_strDesc.c_str());
        rec[SCRAS_PROF_USERGROUPS].PackSaveTableToBIN(m_UserGroups);
        rec[SCRAS_PROF_USERS].PackSaveTableToBIN(m_Users);
        rec[SCRAS_PROF_FLAGS].SetValueAsU32(m_dwFlags);
        rec[SCRAS_PROF_OPTIONS].SetValueAsU32(m_dwOptions);
        rec[SCRAS_PROF_SETTINGS].PackSaveNamedValuesToBIN(m_Settings);
    });
}

void SCRASProfileRec::Clear()
{
    m_ID = 0;
    m_bEnable = false;
    m_strName.clear();
    m_strDesc.clear();
    // The records are deleted and the table objects stay, so a list bound to one of them keeps a
    // valid table.
    m_UserGroups.DelAllRecords();
    m_Users.DelAllRecords();
    m_dwFlags = 0;
    m_dwOptions = 0;
}

DWORD SCRASProfileRec::FindUserRow(ULONGLONG userID) { return FindByID(m_Users, SCRAS_USER_ID, userID); }

DWORD SCRASProfileRec::FindGroupRow(ULONGLONG groupID) { return FindByID(m_UserGroups, SCRAS_GRP_ID, groupID); }

// Looks only at the right's own Enable; whether the group itself is enabled is tested in
// IsUserUsable. An unknown group or right gives false.
bool SCRASProfileRec::GroupHasRight(ULONGLONG groupID, ULONGLONG rightID)
{
    const DWORD row = FindGroupRow(groupID);
    if (row == LCDB_NOT_FOUND)
        return false;
    // The rights are nested in packed form in the group's cell, so each call unpacks them into a
    // temporary table and changes nothing in the profile.
    SCRASUserGroupRightsDBT rights;
    m_UserGroups[row][SCRAS_GRP_RIGHTS].PackLoadTableFromBIN(rights);
    rights.CheckColumns();
    const DWORD right = rights.GetField(SCRAS_RIGHT_ID).FindValueAsU64(rightID);
    return right != LCDB_NOT_FOUND && rights[right][SCRAS_RIGHT_ENABLE].GetValueAsBOOL();
}

// The row must exist: it is used as an index without a check. IsUserIDUsable does that check for
// callers who have only an ID.
bool SCRASProfileRec::IsUserUsable(DWORD userRow)
{
    LCDBRecord user = m_Users[userRow];
    const DWORD group = FindGroupRow(user[SCRAS_USER_GROUPID].GetValueAsU64());
    // The test for a missing group must come first, because the next operand uses the result as a
    // row index.
    return group != LCDB_NOT_FOUND && m_UserGroups[group][SCRAS_GRP_ENABLE].GetValueAsBOOL() &&
           user[SCRAS_USER_ENABLE].GetValueAsBOOL();
}

bool SCRASProfileRec::IsUserIDUsable(ULONGLONG userID)
{
    const DWORD row = FindUserRow(userID);
    return row != LCDB_NOT_FOUND && IsUserUsable(row);
}

// The result 0 covers both an unknown user and a user row whose group ID is 0; FindGroupRow then
// finds no group for it.
ULONGLONG SCRASProfileRec::GroupIDOfUser(ULONGLONG userID)
{
    const DWORD row = FindUserRow(userID);
    return row == LCDB_NOT_FOUND ? 0 : m_Users[row][SCRAS_USER_GROUPID].GetValueAsU64();
}

ULONGLONG SCRASProfileRec::GetDefaultUserGroupID() { return GroupIDOfUser(m_Users.GetDefaultUserID()); }

ULONGLONG SCRASProfileRec::GetMainAdminGroupID() { return GroupIDOfUser(m_Users.GetMainAdminID()); }

// Without the test for 0, group 0 would pass as the administrator's group whenever
// GetMainAdminGroupID finds none and returns 0.
bool SCRASProfileRec::IsMainAdminGroup(ULONGLONG groupID)
{
    return groupID != 0 && groupID == GetMainAdminGroupID();
}
