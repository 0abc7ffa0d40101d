// Working copy of one user: its row of a profile's users table.
#pragma once

#include <string>

#include "rights/SCRASUsersDBT.h"

class SCRAS;

class SCRASUserRec {
public:
    // Disabled, texts empty.
    explicit SCRASUserRec(ULONGLONG id = 0);
    // Enabled; the names other than the nick and the password empty.
    SCRASUserRec(const char* login, ULONGLONG groupID, const char* nName, const char* desc, DWORD flags);

    void Read(LCDBTable& table, DWORD row);
    void Write(LCDBTable& table, DWORD row) const;
    // Back to the plain state with the given ID.
    void Clear(ULONGLONG id = 0);
    // Writes the record into the active profile's row with its ID and saves (transactional store).
    bool Store(SCRAS& ras) const;

    ULONGLONG m_ID = 0;
    bool m_bEnable = false;
    ULONGLONG m_GroupID = 0;
    std::string m_strLogin;
    std::string m_strPassw;
    std::string m_strNName;
    std::string m_strLName;
    std::string m_strFName;
    std::string m_strPName;
    std::string m_strDesc;
    DWORD m_dwFlags = 0;
};
