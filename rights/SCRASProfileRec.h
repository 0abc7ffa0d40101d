// Working copy of one profile: its row of the profiles table with the groups, the users and the
// settings unpacked, and the lookups the rights check and the dialogs make on them.
#pragma once

#include <string>

#include "rights/SCRASProfilesDBT.h"
#include "rights/SCRASSettingsNVT.h"
#include "rights/SCRASUserGroupsDBT.h"
#include "rights/SCRASUsersDBT.h"

// Selects the constructor of the default profile.
struct SCRASDefaultProfile {};

class SCRASProfileRec {
public:
    // Disabled, texts empty, tables empty.
    SCRASProfileRec();
    // The unrestricted standard profile of the default database.
    explicit SCRASProfileRec(SCRASDefaultProfile);
    SCRASProfileRec(const SCRASProfileRec&) = delete;
    SCRASProfileRec& operator=(const SCRASProfileRec&) = delete;

    // The groups and users are unpacked into the same tables (lists may be bound to them).
    void Read(LCDBTable& table, DWORD row);
    void Write(LCDBTable& table, DWORD row);
    // Back to the plain state: no groups, no users.
    void Clear();

    // The group row with the ID has a rights row with the right's ID that is enabled.
    bool GroupHasRight(ULONGLONG groupID, ULONGLONG rightID);
    // The user's group exists and is enabled, and the user is enabled.
    bool IsUserUsable(DWORD userRow);
    bool IsUserIDUsable(ULONGLONG userID);
    // 0 when there is no such user or it has no group ID.
    ULONGLONG GetDefaultUserGroupID();
    ULONGLONG GetMainAdminGroupID();
    bool IsMainAdminGroup(ULONGLONG groupID);

    // Rows by ID; LCDB_NOT_FOUND for none (ID 0 is never found).
    DWORD FindUserRow(ULONGLONG userID);
    DWORD FindGroupRow(ULONGLONG groupID);

    ULONGLONG m_ID = 0;
    bool m_bEnable = false;
    std::string m_strName;
    std::string m_strDesc;
    SCRASUserGroupsDBT m_UserGroups;
    SCRASUsersDBT m_Users;
    DWORD m_dwFlags = 0;
    DWORD m_dwOptions = 0;
    SCRASProfSettingsNVT m_Settings;

private:
    ULONGLONG GroupIDOfUser(ULONGLONG userID);
};
