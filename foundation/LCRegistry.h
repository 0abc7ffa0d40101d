// Registry keys and values addressed by root key, sub key and value name. The operations never
// throw: they return false with the system error as the last error.
#pragma once

#include <string>

#include "foundation/LCMem.h"
#include "platform/Registry.h"
#include "platform/WinTypes.h"

class LCRegistryKey {
public:
    LCRegistryKey(const char* subKey, HKEY root);
    // Closes an open handle; a failed close becomes the last error.
    virtual ~LCRegistryKey();
    LCRegistryKey(const LCRegistryKey&) = delete;
    LCRegistryKey& operator=(const LCRegistryKey&) = delete;

    // The root key of a long or short root name (any letter case), or InvalidRootKey().
    static HKEY GetRootKeyByName(const char* name);
    // The long name of a predefined root key, "UNKNOWN_PREDEFINED_KEY_NAME" for any other handle.
    static const char* GetRootKeyName(HKEY root);
    static HKEY InvalidRootKey() { return reinterpret_cast<HKEY>(static_cast<intptr_t>(-1)); }

    HKEY GetRootKey() const { return m_hRoot; }
    const std::string& GetSubKey() const { return m_strSubKey; }
    bool IsOpen() const { return m_hKey != nullptr; }

protected:
    // Closes an open handle; false with the last error set when that fails (the handle stays).
    bool CloseKey();

    HKEY m_hKey = nullptr;
    HKEY m_hRoot;
    std::string m_strSubKey;
};

class LCRegistryPar : public LCRegistryKey {
public:
    LCRegistryPar(const char* subKey, const char* valueName, HKEY root);

    // Creates or opens root\sub key with the right to set values (an open handle is closed first).
    bool OpenForWrite();
    // Opens root\sub key for reading (an open handle is closed first).
    bool OpenForRead();
    bool Close();
    // OpenForWrite, set the value with the type, close.
    bool Write(const void* data, DWORD size, DWORD type);

    const std::string& GetValueName() const { return m_strValueName; }
    HKEY GetHandle() const { return m_hKey; }

protected:
    std::string m_strValueName;
};

class LCRegistryVal {
public:
    LCRegistryVal(const char* subKey, const char* valueName, HKEY root, DWORD type = REG_NONE);
    virtual ~LCRegistryVal() = default;
    virtual bool IsTypeValid() const { return true; }

    // Reads the value's type and bytes; every failure leaves the key closed.
    bool Read();
    // IsTypeValid, then the size rules of the value's type.
    bool IsValid() const;
    // An invalid value sets ERROR_INVALID_DATA; otherwise writes the stored type and bytes.
    bool Write();

    // Replaces the bytes; false with ERROR_NOT_ENOUGH_MEMORY or ERROR_INVALID_DATA.
    bool SetData(const void* data, DWORD size);
    DWORD GetType() const { return m_dwType; }
    void SetType(DWORD type) { m_dwType = type; }
    LCMem& GetData() { return m_data; }
    const LCMem& GetData() const { return m_data; }
    LCRegistryPar& GetPar() { return m_par; }

protected:
    LCRegistryPar m_par;
    LCMem m_data;
    DWORD m_dwType;
};

class LCRegistryBINARY : public LCRegistryVal {
public:
    // Empty bytes, ready to read.
    LCRegistryBINARY(const char* subKey, const char* valueName, HKEY root);
    // The bytes copied (zeros when data is null), ready to write; a failed copy leaves
    // ERROR_NOT_ENOUGH_MEMORY or ERROR_INVALID_DATA as the last error and no bytes.
    LCRegistryBINARY(const char* subKey, const char* valueName, HKEY root, const void* data, DWORD size);
    bool IsTypeValid() const override { return m_dwType == REG_BINARY; }
};
