/*
 * Owns one registry key handle at a time and reads the "ProductType" string through it, returning
 * Win32 error codes rather than throwing on failure.
 */
#include "foundation/LCRegKey.h"

#include <new>
#include <vector>

#include "platform/SysInfo.h"

LONG LCRegKey::Open(HKEY parent, const char* subKey, DWORD access)
{
    // Releases the handle held so far, which would otherwise leak; if the open fails, m_hKey stays
    // null.
    Close();
    HKEY h = nullptr;
    const LONG rc = RegOpenKeyExA(parent, subKey, 0, access, &h);
    if (rc == ERROR_SUCCESS)
        m_hKey = h;
    return rc;
}

LONG LCRegKey::Close()
{
    // Closing twice is harmless: with no handle the result is ERROR_SUCCESS.
    if (!m_hKey)
        return ERROR_SUCCESS;
    const LONG rc = RegCloseKey(m_hKey);
    m_hKey = nullptr;
    return rc;
}

LONG LCRegKey::QueryProductType(const char* subKey, std::string& text)
{
    text.clear();
    LONG rc = Open(HKEY_LOCAL_MACHINE, subKey ? subKey : "", KEY_QUERY_VALUE);
    if (rc != ERROR_SUCCESS)
        return rc;
    DWORD type = REG_NONE, size = 0;
    rc = RegQueryValueExA(m_hKey, "ProductType", nullptr, &type, nullptr, &size);
    if (rc == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ)
        rc = static_cast<LONG>(ERROR_DATATYPE_MISMATCH);
    // A value of 0 or 1 bytes counts as an empty string and succeeds with empty text.
    if (rc == ERROR_SUCCESS && size > 1) {
        try {
            std::vector<BYTE> buf(size);
            rc = RegQueryValueExA(m_hKey, "ProductType", nullptr, &type, buf.data(), &size);
            if (rc == ERROR_SUCCESS) {
                size_t n = 0;
                // Stored strings may lack a terminator, so the scan stops at the first zero byte
                // or at size.
                while (n < size && buf[n])
                    ++n;
                text.assign(reinterpret_cast<const char*>(buf.data()), n);
                if (type == REG_EXPAND_SZ)
                    text = ExpandEnvironmentStrings(text);
            }
        } catch (const std::bad_alloc&) {
            text.clear();
            rc = static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    Close();
    return rc;
}
