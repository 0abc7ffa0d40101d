// SCRAS: the transactional stores of the rights dialogs and the password change.
#include "foundation/LCMem.h"
#include "foundation/LCPackerMem.h"
#include "platform/MessageBox.h"
#include "rights/SCRAS.h"
#include "rights/SCRASPassword.h"

namespace {

const char kCaption[] = "Система прав доступа";
constexpr UINT kWarning = MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST;

// The whole database in its packed form: restoring it gives back the same bytes.
class Snapshot {
public:
    // Must be built before the table is changed, since it packs the contents as they are at this
    // moment.
    explicit Snapshot(LCDBTable& table) : m_block(FALSE, TRUE)
    {
        LCPackerMem packer(&m_block);
        table.PackSave(packer);
        packer.Complete();
    }
    void Restore(LCDBTable& table)
    {
        LCPackerMem packer(&m_block);
        table.PackLoad(packer);
        packer.Complete();
    }

private:
    LCMemBlock m_block;
};

}  // namespace

// Changes pass up through three levels: write() alters the working copies, the active profile goes
// into its row of m_Profiles, and the properties record goes into m_Properties, which Save then
// stores. Returns true only when Save succeeds; a failed Save is rolled back and shown to the
// user, while a CException is rolled back and passed on.
bool SCRAS::RunStore(bool dataChanged, const std::function<void()>& write)
{
    m_bDataChanged = dataChanged ? 1 : 0;
    Snapshot snapshot(m_Properties);
    std::string error;
    bool saved = false;
    try {
        write();
        SCRASProfilesDBT& profiles = m_PropertiesRec.m_Profiles;
        // This must precede the write of the properties record, which packs m_Profiles; the other
        // way round the active profile's changes would miss the save.
        m_ActiveProfile.Write(profiles, profiles.GetField(SCRAS_PROF_ID).FindValueAsU64(m_ActiveProfile.m_ID));
        m_PropertiesRec.Write(m_Properties, m_Properties.GetField(SCRAS_PROP_ID).FindValueAsU64(m_PropertiesRec.m_ID));
        saved = Save(error, false);
    } catch (CException* e) {
        // A half-written database is never kept: restore it, then let the error go on.
        snapshot.Restore(m_Properties);
        // Restoring m_Properties alone is not enough: m_PropertiesRec still holds the changed
        // profiles and would bring them back at the next store.
        m_PropertiesRec.Read(m_Properties, 0);
        m_bDataChanged = 0;
        SetCurrentUser(m_CurrentUser.m_ID, true);
        // Throws the same exception object on, so it is left undeleted here for the caller's
        // handler.
        throw;
    }
    if (saved) {
        SetCurrentUser(m_CurrentUser.m_ID, true);
        return true;
    }
    snapshot.Restore(m_Properties);
    m_PropertiesRec.Read(m_Properties, 0);
    m_bDataChanged = 0;
    SetCurrentUser(m_CurrentUser.m_ID, true);
    MessageBoxA(nullptr, error.c_str(), kCaption, kWarning);
    return false;
}

// The write step is empty because RunStore writes m_ActiveProfile in any case; edits already made
// there are what gets stored.
bool SCRAS::CommitProfile(bool dataChanged)
{
    return RunStore(dataChanged, [] {});
}

// The group's row is looked up by ID when the write step runs, so the group must already exist in
// the active profile.
bool SCRAS::StoreGroup(SCRASGroupRec& group)
{
    return RunStore(false, [&] { group.Write(m_ActiveProfile.m_UserGroups, m_ActiveProfile.FindGroupRow(group.m_ID)); });
}

// Gives the user the same stored password in every profile that has a row with this ID. The hash
// is made once, so those rows share one salt too.
bool SCRAS::SetUserPassword(ULONGLONG userID, const char* password)
{
    SCRASUserRec user(userID);
    std::string error;
    if (!ReadUser(error, user)) {
        MessageBoxA(nullptr, error.c_str(), kCaption, MB_YESNO | kWarning);
        return false;
    }
    const std::string text = password ? password : "";
    // An empty or null password stays an empty text and is not hashed; SCRASPasswordMatches then
    // accepts an empty entry.
    user.m_strPassw.clear();
    if (!text.empty() && !SCRASHashPassword(text, user.m_strPassw)) {
        MessageBoxA(nullptr, "Не удалось вычислить хэш пароля: пароль не изменён.", kCaption, kWarning);
        return false;
    }
    SCRASProfilesDBT& profiles = m_PropertiesRec.m_Profiles;
    for (DWORD p = 0; p < profiles.m_nRecords; ++p) {
        // The active profile is left out because RunStore overwrites its row from m_ActiveProfile;
        // user.Store puts the new password there.
        if (profiles[p][SCRAS_PROF_ID].GetValueAsU64() == m_ActiveProfile.m_ID)
            continue;
        LCDBCell cell = profiles[p][SCRAS_PROF_USERS];
        SCRASUsersDBT users;
        cell.PackLoadTableFromBIN(users);
        users.CheckColumns();
        const DWORD row = users.GetField(SCRAS_USER_ID).FindValueAsU64(userID);
        if (row == LCDB_NOT_FOUND)
            continue;
        users[row][SCRAS_USER_PASSW].SetValueAsSZ(user.m_strPassw.c_str());
        // The row was changed in an unpacked copy, so without packing it back the new password
        // would be lost.
        cell.PackSaveTableToBIN(users);
    }
    // The other profiles were changed only in m_PropertiesRec, so if Save fails, RunStore undoes
    // them by reading the record again.
    return user.Store(*this);
}
