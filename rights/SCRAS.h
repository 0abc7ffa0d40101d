// The operator-rights object: the rights database read from the rights file, the current user and
// group, the eight subscription lists, the rights check, the login lookup and the transactional
// stores of the rights dialogs. User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "foundation/LCHWNDMessages.h"
#include "platform/Guid.h"
#include "rights/SCRASGroupRec.h"
#include "rights/SCRASLoginList.h"
#include "rights/SCRASProfileRec.h"
#include "rights/SCRASPropertiesRec.h"
#include "rights/SCRASUserRec.h"

// The subscription lists, in their order.
enum : DWORD {
    SCRAS_LIST_PROFILE_CHANGING = 0,
    SCRAS_LIST_PROFILE_CHANGED = 1,
    SCRAS_LIST_DATA_CHANGING = 2,
    SCRAS_LIST_DATA_CHANGED = 3,
    SCRAS_LIST_USER_CHANGED = 4,
    SCRAS_LIST_SETTINGS_CHANGED = 5,
    SCRAS_LIST_BEFORE_APPLY = 6,
    SCRAS_LIST_AFTER_APPLY = 7,
    SCRAS_LIST_COUNT = 8,
};

class SCRAS {
public:
    // Loads the rights file; the error text is empty on success, else the load failure text.
    SCRAS(const std::string& path, std::string& error);
    virtual ~SCRAS();
    SCRAS(const SCRAS&) = delete;
    SCRAS& operator=(const SCRAS&) = delete;

    // Reads the rights file (a missing one gives the default database while read-only) and makes the
    // default user current. A file that does not hold a usable rights database fails with the
    // "wrong format" text and leaves an empty database (no user, no right).
    bool Load(std::string& error);
    // Read-only: writes nothing and succeeds.
    bool Save(std::string& error, bool creating);
    bool CreateDefaultDatabase(std::string& error);

    // Re-reads the profile, applies the user (or, when it is not usable, the main administrator with
    // the fallback, else the default user) and notifies the lists.
    void SetCurrentUser(ULONGLONG userID, bool fallBackToMainAdmin);
    // May the current user perform the action? Right 1 is delegated while the active profile has no
    // usable administrator (with a message box when the message flag is set).
    bool HasRight(ULONGLONG rightID);
    // The usable, non-default user with exactly this login whose password matches; 0 when none.
    ULONGLONG FindUser(const char* login, const char* password);
    // The operator name for archive records: the user's group name.
    void GetUserDisplayName(std::string& text, ULONGLONG userID);
    // The row with the record's ID from the active profile; false with the error text when absent.
    bool ReadUser(std::string& error, SCRASUserRec& user);
    bool ReadGroup(std::string& error, SCRASGroupRec& group);
    // Empties the list and adds the logins offered for login, in table order.
    void FillLoginCombo(SCRASLoginList& combo);

    // Transactional stores: on a failed save the database is restored, the failure shown, and false
    // returned; the current user is re-applied either way.
    bool CommitProfile(bool dataChanged);
    bool StoreGroup(SCRASGroupRec& group);
    // Stores the salted hash (nothing for an empty text) in every profile that holds the user.
    bool SetUserPassword(ULONGLONG userID, const char* password);

    std::string m_strPath;
    BYTE m_bRawFileRepair = 0;
    BYTE m_bReadOnly = 1;
    BYTE m_bShowMessages = 1;
    BYTE m_bDataChanged = 0;
    GUID m_CompressorID;
    SCRASPropertiesDBT m_Properties;
    LCHWNDMessages m_Observers[SCRAS_LIST_COUNT];
    SCRASPropertiesRec m_PropertiesRec;
    SCRASProfileRec m_ActiveProfile;
    SCRASUserRec m_CurrentUser;
    SCRASGroupRec m_CurrentGroup;

private:
    friend class SCRASUserRec;

    bool LoadFile(std::string& error);
    // Reads every record of the loaded database; false with the reason when one cannot be read.
    bool CheckDatabase(std::string& reason);
    // Empty database, no current user.
    void ClearDatabase();
    void ResetPropertiesTable();
    // The steps every store shares; write puts the edited record into the active profile.
    bool RunStore(bool dataChanged, const std::function<void()>& write);
    bool Delegate(const char* reason);
    // A usable user who is not the default user.
    bool IsOfferedForLogin(DWORD userRow);
    void ReadActiveProfile();
};
