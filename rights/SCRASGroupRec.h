// Working copy of one user group: its row of the groups table with the rights table unpacked.
#pragma once

#include <string>

#include "rights/SCRASUserGroupRightsDBT.h"
#include "rights/SCRASUserGroupsDBT.h"

class SCRASGroupRec {
public:
    // Disabled, texts empty, the default rights all disabled.
    explicit SCRASGroupRec(ULONGLONG id = 0);
    // Enabled, with the default rights all enabled or all disabled.
    SCRASGroupRec(const char* name, bool enable, const char* sName, const char* desc, DWORD flags,
                  bool rightsEnabled);
    SCRASGroupRec(const SCRASGroupRec&) = delete;
    SCRASGroupRec& operator=(const SCRASGroupRec&) = delete;

    // The rights are unpacked into the same rights table (a list may be bound to it).
    void Read(LCDBTable& table, DWORD row);
    void Write(LCDBTable& table, DWORD row);
    // Back to the plain state with the given ID.
    void Clear(ULONGLONG id = 0);
    // Sets Enable of the rights row with the ID; false when there is none.
    bool SetRight(ULONGLONG rightID, bool enable);

    ULONGLONG m_ID = 0;
    bool m_bEnable = false;
    std::string m_strName;
    std::string m_strSName;
    std::string m_strDesc;
    SCRASUserGroupRightsDBT m_Rights;
    DWORD m_dwFlags = 0;
    std::string m_strPassw;
};
