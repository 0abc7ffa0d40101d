// Working copy of the properties record (row 0 of the properties table): the profiles and the
// named settings of the whole rights database.
#pragma once

#include <string>

#include "rights/SCRASProfilesDBT.h"
#include "rights/SCRASPropertiesDBT.h"
#include "rights/SCRASSettingsNVT.h"

class SCRASPropertiesRec {
public:
    // Enabled, "Конфигурация1", no profiles, the settings at their defaults.
    SCRASPropertiesRec();
    SCRASPropertiesRec(const SCRASPropertiesRec&) = delete;
    SCRASPropertiesRec& operator=(const SCRASPropertiesRec&) = delete;

    // The profiles are unpacked into the same table.
    void Read(LCDBTable& table, DWORD row);
    void Write(LCDBTable& table, DWORD row);

    ULONGLONG m_ID = 0;
    bool m_bEnable = true;
    std::string m_strName;
    std::string m_strDesc;
    ULONGLONG m_CurrentProfileID = 0;
    SCRASProfilesDBT m_Profiles;
    DWORD m_dwFlags = 0;
    DWORD m_dwOptions = 0;
    SCRASPropSettingsNVT m_Settings;
};
