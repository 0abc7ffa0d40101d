/*
 * Turns the platform's version record into a display name. Refresh has QueryVersion fill the
 * numbers, name and edition, then FormatName joins them into m_strFull, so code that changes the
 * public fields has to call FormatName again. A major version of 0 marks a failed query.
 */
#include "foundation/LCOSVersion.h"

#include "foundation/LCRegKey.h"
#include "platform/Format.h"
#include "platform/SysInfo.h"

// While the constructor runs, the virtual FormatName resolves to this class, so a derived class
// has to format again itself.
LCOSVersion::LCOSVersion() { Refresh(); }

void LCOSVersion::Refresh()
{
    if (!QueryVersion(m_dwMinor, m_strName, m_strEdition, m_dwMajor, &m_dwPlatformId)) {
        // QueryVersion returns false before writing its outputs, so values of an earlier query
        // must be cleared here.
        m_dwMajor = m_dwMinor = 0;
        m_strName.clear();
        m_strEdition.clear();
        m_dwPlatformId = 0;
    }
    FormatName();
}

void LCOSVersion::FormatName()
{
    if (m_dwMajor == 0)
        m_strFull = "Unknown";
    else if (m_dwPlatformId == VER_PLATFORM_LINUX)
        m_strFull = StrFormat("%s %s %u.%u", m_strName.c_str(), m_strEdition.c_str(), m_dwMajor, m_dwMinor);
    else
        m_strFull = StrFormat("Microsoft Windows %s %s %u.%u", m_strName.c_str(), m_strEdition.c_str(), m_dwMajor,
                              m_dwMinor);
}

bool LCOSVersion::QueryVersion(DWORD& minor, std::string& name, std::string& edition, DWORD& major,
                               DWORD* platform)
{
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    bool extended = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) != FALSE;
    // The larger record may be refused; the second try passes the smaller size, and product type
    // and suite are then not available.
    if (!extended) {
        info = {};
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)))
            return false;
    }
    const DWORD maj = info.dwMajorVersion, min = info.dwMinorVersion;
    name = "(Type Unknown)";
    edition.clear();
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        name = "32s";
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        // 4.0 yields 95; 4.10 and anything later yields 98.
        name = (maj > 4 || (maj == 4 && min != 0)) ? "98" : "95";
        break;
    case VER_PLATFORM_WIN32_NT:
        if (maj <= 4)
            name = "NT";
        else if (maj == 5 && min == 0)
            name = "2000";
        if (extended) {
            if (info.wProductType == VER_NT_WORKSTATION) {
                if (maj <= 4) {
                    edition = "Workstation";
                } else if (maj == 5 && min == 1) {
                    name = "XP";
                    edition = (info.wSuiteMask & VER_SUITE_PERSONAL) ? "Home Edition" : "Professional";
                } else if (maj == 5 && min == 0) {
                    edition = "Professional";
                }
            } else if (info.wProductType == VER_NT_SERVER) {
                edition = "Server";
            }
        } else {
            // Without a product type in the record the registry supplies it; ASCII upper-casing
            // makes the comparisons below ignore case.
            LCRegKey key;
            std::string type;
            if (key.QueryProductType("SYSTEM\\CurrentControlSet\\Control\\ProductOptions", type) == ERROR_SUCCESS) {
                for (char& c : type)
                    if (c >= 'a' && c <= 'z')
                        c = static_cast<char>(c - 'a' + 'A');
                if (type == "WINNT")
                    edition = "Workstation";
                else if (type == "LANMANNT")
                    edition = "Server";
                else if (type == "SERVERNT")
                    edition = "Advanced Server";
            }
        }
        break;
    case VER_PLATFORM_LINUX: {
        std::string distro, version;
        // If the distribution's names cannot be read, the plain system name stands in.
        name = GetOSReleaseNames(distro, version) ? distro : "Linux";
        edition = version;
        break;
    }
    default:
        break;
    }
    major = maj;
    minor = min;
    if (platform)
        *platform = info.dwPlatformId;
    return true;
}
