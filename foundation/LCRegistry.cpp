/*
 * Reads and writes single registry values, reporting failure as false plus the last error.
 * LCRegistryPar holds the address and the one open handle, while LCRegistryVal keeps a copy of the
 * type and bytes and passes both to it. Read and Write each open the key, do their work and close
 * it, so no handle is meant to stay open between operations. The Reg functions return their error
 * code instead of setting the last error, so each failure path stores it by hand.
 */
#include "foundation/LCRegistry.h"

#include <cstring>

#include "platform/LastError.h"
#include "platform/Object.h"

namespace {

struct RootRow {
    const char* longName;
    const char* shortName;
    uintptr_t key;
};

// In lookup order.
const RootRow kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR", 0x80000000u},  {"HKEY_LOCAL_MACHINE", "HKLM", 0x80000002u},
    {"HKEY_USERS", "HKU", 0x80000003u},          {"HKEY_CURRENT_USER", "HKCU", 0x80000001u},
    {"HKEY_CURRENT_CONFIG", "HKCC", 0x80000005u},
};

// Changes only ASCII letters, independent of the locale. Null becomes an empty text, which matches
// no row of kRoots, so GetRootKeyByName answers a null name with InvalidRootKey().
std::string Upper(const char* s)
{
    std::string u(s ? s : "");
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return u;
}

}  // namespace

LCRegistryKey::LCRegistryKey(const char* subKey, HKEY root) : m_hRoot(root), m_strSubKey(subKey ? subKey : "") {}

LCRegistryKey::~LCRegistryKey()
{
    if (m_hKey) {
        const LONG rc = RegCloseKey(m_hKey);
        if (rc != ERROR_SUCCESS)
            SetLastError(static_cast<DWORD>(rc));
    }
}

HKEY LCRegistryKey::GetRootKeyByName(const char* name)
{
    const std::string u = Upper(name);
    for (const auto& row : kRoots)
        if (u == row.longName || u == row.shortName)
            return reinterpret_cast<HKEY>(row.key);
    return InvalidRootKey();
}

const char* LCRegistryKey::GetRootKeyName(HKEY root)
{
    for (const auto& row : kRoots)
        if (reinterpret_cast<uintptr_t>(root) == row.key)
            return row.longName;
    return "UNKNOWN_PREDEFINED_KEY_NAME";
}

// Having nothing open counts as success, so repeated calls are harmless. After a failed close the
// handle is kept: the next open is refused and the destructor tries to close it again.
bool LCRegistryKey::CloseKey()
{
    if (!m_hKey)
        return true;
    const LONG rc = RegCloseKey(m_hKey);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return false;
    }
    m_hKey = nullptr;
    return true;
}

LCRegistryPar::LCRegistryPar(const char* subKey, const char* valueName, HKEY root)
    : LCRegistryKey(subKey, root), m_strValueName(valueName ? valueName : "")
{
}

bool LCRegistryPar::OpenForWrite()
{
    if (!CloseKey())
        return false;
    // Opened into a local, so m_hKey changes only on success. A missing key is created, but the
    // handle may only set values; reading needs OpenForRead.
    HKEY h = nullptr;
    const LONG rc = RegCreateKeyExA(m_hRoot, m_strSubKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                    nullptr, &h, nullptr);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return false;
    }
    m_hKey = h;
    return true;
}

bool LCRegistryPar::OpenForRead()
{
    if (!CloseKey())
        return false;
    HKEY h = nullptr;
    const LONG rc = RegOpenKeyExA(m_hRoot, m_strSubKey.c_str(), 0, KEY_READ, &h);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return false;
    }
    m_hKey = h;
    return true;
}

bool LCRegistryPar::Close() { return CloseKey(); }

bool LCRegistryPar::Write(const void* data, DWORD size, DWORD type)
{
    if (!OpenForWrite())
        return false;
    const LONG rc =
        RegSetValueExA(m_hKey, m_strValueName.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    if (rc != ERROR_SUCCESS) {
        // Close comes first because a failing close would overwrite the error code of the write.
        Close();
        SetLastError(static_cast<DWORD>(rc));
        return false;
    }
    return Close();
}

LCRegistryVal::LCRegistryVal(const char* subKey, const char* valueName, HKEY root, DWORD type)
    : m_par(subKey, valueName, root), m_data(FALSE, TRUE), m_dwType(type)
{
}

// Resizes the buffer, then copies the bytes or, for null data, fills it with zeros; Read uses the
// null form to make room. Exceptions are caught by pointer and freed with Delete, the derived
// CMemoryException ahead of CException so that it keeps its own error code.
bool LCRegistryVal::SetData(const void* data, DWORD size)
{
    try {
        if (!m_data.SetSize(size)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        if (size) {
            if (data)
                std::memcpy(m_data.GetBuffer(), data, size);
            else
                std::memset(m_data.GetBuffer(), 0, size);
        }
        return true;
    } catch (CMemoryException* e) {
        e->Delete();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (CException* e) {
        e->Delete();
        SetLastError(ERROR_INVALID_DATA);
    }
    return false;
}

bool LCRegistryVal::Read()
{
    // Closes before setting the code, since a failing close sets a last error of its own.
    auto fail = [this](DWORD code) {
        m_par.Close();
        SetLastError(code);
        return false;
    };
    if (!m_par.OpenForRead()) {
        const DWORD code = GetLastError();
        return fail(code);
    }
    const char* name = m_par.GetValueName().c_str();
    DWORD type = REG_NONE, size = 0;
    // The first query asks only for type and size, the second fetches the bytes into a buffer of
    // that size. If 6 bytes were announced and 4 arrive, the read fails with ERROR_INVALID_DATA.
    LONG rc = RegQueryValueExA(m_par.GetHandle(), name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return fail(static_cast<DWORD>(rc));
    if (!SetData(nullptr, size)) {
        const DWORD code = GetLastError();
        return fail(code);
    }
    // Stored here as well because an empty value skips the second query.
    m_dwType = type;
    if (size) {
        DWORD got = size;
        rc = RegQueryValueExA(m_par.GetHandle(), name, nullptr, &type, m_data.GetBuffer(), &got);
        if (rc != ERROR_SUCCESS)
            return fail(static_cast<DWORD>(rc));
        if (got != size)  // the value changed between the two queries
            return fail(ERROR_INVALID_DATA);
        m_dwType = type;
    }
    return m_par.Close();
}

bool LCRegistryVal::IsValid() const
{
    if (!IsTypeValid())
        return false;
    const DWORD size = m_data.GetSize();
    const BYTE* p = m_data.GetBuffer();
    switch (m_dwType) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return size && std::memchr(p, 0, size) != nullptr;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
        return size == 4;
    case REG_QWORD:
        return size == 8;
    case REG_MULTI_SZ:
        if (size == 1)
            return p[0] == 0;
        // The bytes of "a", 0, "b", 0, 0 pass at i = 3. Writing i + 1 < size keeps size 0 from
        // wrapping, so an empty buffer falls through to false.
        for (DWORD i = 0; i + 1 < size; ++i)
            if (p[i] == 0 && p[i + 1] == 0)
                return true;
        return false;
    default:
        return true;
    }
}

bool LCRegistryVal::Write()
{
    if (!IsValid()) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return m_par.Write(m_data.GetBuffer(), m_data.GetSize(), m_dwType);
}

// The type given here lasts until Read replaces it with the stored one. Reading a REG_DWORD value
// therefore succeeds, but IsValid then fails and Write refuses it.
LCRegistryBINARY::LCRegistryBINARY(const char* subKey, const char* valueName, HKEY root)
    : LCRegistryVal(subKey, valueName, root, REG_BINARY)
{
}

LCRegistryBINARY::LCRegistryBINARY(const char* subKey, const char* valueName, HKEY root, const void* data,
                                   DWORD size)
    : LCRegistryVal(subKey, valueName, root, REG_BINARY)
{
    SetData(data, size);
}
