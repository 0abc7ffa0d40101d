// The named settings of the rights database (properties) and of a profile, each name with its
// declared default.
#pragma once

#include "foundation/LCDBTNamedValues.h"

constexpr DWORD SCRAS_VERSION = 0x10000;
constexpr DWORD SCRAS_DEFAULT_DLG_TIMEOUT = 45;  // seconds

// "RASVersion", "LoginDlgTimeout", "AccessDeniedDlgTimeout".
class SCRASPropSettingsNVT : public LCDBTNamedValues {
public:
    SCRASPropSettingsNVT();
    ~SCRASPropSettingsNVT() override;
    DWORD GetDefaultValueAsU32(const char* name) override;
};

// "Version".
class SCRASProfSettingsNVT : public LCDBTNamedValues {
public:
    SCRASProfSettingsNVT();
    ~SCRASProfSettingsNVT() override;
    DWORD GetDefaultValueAsU32(const char* name) override;
};
