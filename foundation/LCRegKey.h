// A registry key handle closed by its destructor, with the product-type query of the system version.
#pragma once

#include <string>

#include "platform/Registry.h"
#include "platform/WinTypes.h"

class LCRegKey {
public:
    LCRegKey() = default;
    ~LCRegKey() { Close(); }
    LCRegKey(const LCRegKey&) = delete;
    LCRegKey& operator=(const LCRegKey&) = delete;

    LONG Open(HKEY parent, const char* subKey, DWORD access = KEY_READ);
    LONG Close();
    // Reads "ProductType" of HKEY_LOCAL_MACHINE\subKey (empty: the root itself); returns the
    // system error code.
    LONG QueryProductType(const char* subKey, std::string& text);

    HKEY m_hKey = nullptr;
};
