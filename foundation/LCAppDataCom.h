// Description of a stored component: its save mode, name, extension, folders and registry key.
#pragma once

#include <string>

#include "platform/WinTypes.h"

// Save modes: where a component is kept.
constexpr DWORD LCAPPDATA_MODE_NONE = 0;            // not stored
constexpr DWORD LCAPPDATA_MODE_USER_FOLDER = 1;     // user's application data \ names \ sub path
constexpr DWORD LCAPPDATA_MODE_USER_KEY = 2;        // HKEY_CURRENT_USER\Software \ names \ sub path
constexpr DWORD LCAPPDATA_MODE_COMMON_FOLDER = 3;   // all users' application data \ names \ sub path
constexpr DWORD LCAPPDATA_MODE_MACHINE_KEY = 4;     // HKEY_LOCAL_MACHINE\Software \ names \ sub path
constexpr DWORD LCAPPDATA_MODE_EXE_FOLDER = 5;      // executable's folder \ prefix \ sub path
constexpr DWORD LCAPPDATA_MODE_GIVEN_FOLDER = 6;    // Folder \ sub path
constexpr DWORD LCAPPDATA_MODE_GIVEN_KEY = 7;       // RegKey \ sub path

class LCAppDataCom {
public:
    LCAppDataCom() = default;
    virtual ~LCAppDataCom() = default;

    // Mode 6 for the file of the path: Folder (no trailing separator), Name, Ext; sub path empty.
    void SetFilePath(const std::string& path);

    bool IsFileMode() const;
    bool IsRegistryMode() const;

    DWORD m_dwSaveMode = LCAPPDATA_MODE_NONE;
    std::string m_strName;
    std::string m_strExt;
    std::string m_strAppFolderPrefix;
    std::string m_strRelativeSubPath;
    std::string m_strFolder;
    std::string m_strRegKey;
    std::string m_strID;
};
