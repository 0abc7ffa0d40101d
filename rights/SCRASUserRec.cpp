/*
 * Moves a user between a row of the users table and plain members, and stores an edited user
 * through SCRAS. Read and Write touch only the given table; Store goes further and runs Write
 * inside SCRAS::RunStore, which carries the change up to the saved database.
 */
#include "rights/SCRASUserRec.h"

#include "rights/SCRAS.h"

SCRASUserRec::SCRASUserRec(ULONGLONG id) : m_ID(id) {}

// Takes neither an ID nor a password, so a caller who needs them sets them afterwards.
SCRASUserRec::SCRASUserRec(const char* login, ULONGLONG groupID, const char* nName, const char* desc, DWORD flags)
    : m_bEnable(true), m_GroupID(groupID), m_strLogin(login), m_strNName(nName), m_strDesc(desc), m_dwFlags(flags)
{
}

void SCRASUserRec::Read(LCDBTable& table, DWORD row)
{
    LCDBGuard("SCRASUserRec::Read()", [&] {
        LCDBRecord rec = table[row];
        m_ID = rec[SCRAS_USER_ID].GetValueAsU64();
        m_bEnable = rec[SCRAS_USER_ENABLE].GetValueAsBOOL();
        m_GroupID = rec[SCRAS_USER_GROUPID].GetValueAsU64();
        m_strLogin = rec[SCRAS_USER_LOGIN].GetValueAsSZ();
        // The password is copied just as stored, a hash or a plain text, and is not checked here.
        m_strPassw = rec[SCRAS_USER_PASSW].GetValueAsSZ();
        m_strNName = rec[SCRAS_USER_NNAME].GetValueAsSZ();
        m_strLName = rec[SCRAS_USER_LNAME].GetValueAsSZ();
        m_strFName = rec[SCRAS_USER_FNAME].GetValueAsSZ();
        m_strPName = rec[SCRAS_USER_PNAME].GetValueAsSZ();
        m_strDesc = rec[SCRAS_USER_DESC].GetValueAsSZ();
        m_dwFlags = rec[SCRAS_USER_FLAGS].GetValueAsU32();
    });
}

void SCRASUserRec::Write(LCDBTable& table, DWORD row) const
{
    LCDBGuard("SCRASUserRec::Write()", [&] {
        LCDBRecord rec = table[row];
        rec[SCRAS_USER_ID].SetValueAsU64(m_ID);
        rec[SCRAS_USER_ENABLE].SetValueAsBOOL(m_bEnable);
        rec[SCRAS_USER_GROUPID].SetValueAsU64(m_GroupID);
        rec[SCRAS_USER_LOGIN].SetValueAsSZ(m_strLogin.c_str());
        rec[SCRAS_USER_PASSW].SetValueAsSZ(m_strPassw.c_str());
        rec[SCRAS_USER_NNAME].SetValueAsSZ(m_strNName.c_str());
        rec[SCRAS_USER_LNAME].SetValueAsSZ(m_strLName.c_str());
        rec[SCRAS_USER_FNAME].SetValueAsSZ(m_strFName.c_str());
        rec[SCRAS_USER_PNAME].SetValueAsSZ(m_strPName.c_str());
        rec[SCRAS_USER_DESC].SetValueAsSZ(m_strDesc.c_str());
        rec[SCRAS_USER_FLAGS].SetValueAsU32(m_dwFlags);
    });
}

// Assigns a newly built record, so a field added to the class later is reset without a change
// here.
void SCRASUserRec::Clear(ULONGLONG id)
{
    *this = SCRASUserRec(id);
}

// The record itself stays unchanged; its values go into the active profile's users table. The row
// is found by ID, so the user must already be there. Returns RunStore's result: false when saving
// failed and the database was restored.
bool SCRASUserRec::Store(SCRAS& ras) const
{
    return ras.RunStore(true, [&] {
        SCRASUsersDBT& users = ras.m_ActiveProfile.m_Users;
        Write(users, users.GetField(SCRAS_USER_ID).FindValueAsU64(m_ID));
    });
}
