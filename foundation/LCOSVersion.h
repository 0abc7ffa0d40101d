// A description of the running operating system, e.g. "Microsoft Windows XP Professional 5.1", or
// on Linux the distribution's name and version with the kernel's, e.g. "Debian GNU/Linux 12 6.1".
#pragma once

#include <string>

#include "platform/WinTypes.h"

class LCOSVersion {
public:
    LCOSVersion();
    virtual ~LCOSVersion() = default;
    // "Microsoft Windows <name> <edition> <major>.<minor>" with a non-zero major version, else
    // "Unknown".
    virtual void FormatName();

    // Queries the system again; a failed query clears the version, name and edition.
    void Refresh();
    // False when the system gives no version record. `platform` (optional) receives its platform id.
    static bool QueryVersion(DWORD& minor, std::string& name, std::string& edition, DWORD& major,
                             DWORD* platform = nullptr);

    DWORD m_dwMajor = 0;
    DWORD m_dwMinor = 0;
    std::string m_strName;
    std::string m_strEdition;
    std::string m_strFull;
    DWORD m_dwPlatformId = 0;
};
