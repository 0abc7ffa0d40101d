// Working copy of one row of a group's rights table.
#pragma once

#include <string>

#include "rights/SCRASUserGroupRightsDBT.h"

class SCRASRightRec {
public:
    SCRASRightRec() = default;

    void Read(LCDBTable& table, DWORD row);
    void Write(LCDBTable& table, DWORD row) const;

    ULONGLONG m_ID = 0;
    bool m_bEnable = false;
    std::string m_strName;
    std::string m_strDesc;
};
