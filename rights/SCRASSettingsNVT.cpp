/*
 * Keeps one table of names and default values for each kind of settings and uses it twice: the
 * constructors put every entry into the new list, and GetDefaultValueAsU32 looks a single name up.
 * A default added to a table therefore reaches both.
 */
#include "rights/SCRASSettingsNVT.h"

#include <cstring>
#include <span>

namespace {

struct NamedDefault {
    const char* name;
    DWORD value;
};

const NamedDefault kPropDefaults[] = {
    {"RASVersion", SCRAS_VERSION},
    {"LoginDlgTimeout", SCRAS_DEFAULT_DLG_TIMEOUT},
    {"AccessDeniedDlgTimeout", SCRAS_DEFAULT_DLG_TIMEOUT},
};

const NamedDefault kProfDefaults[] = {
    {"Version", SCRAS_VERSION},
};

void AddDefaults(LCDBTNamedValues& list, std::span<const NamedDefault> defaults, const char* operation)
{
    LCDBGuard(operation, [&] {
        for (const NamedDefault& d : defaults)
            list.SetValueAsU32(d.name, d.value);
    });
}

// The name must match exactly, including case: "LoginDlgTimeout" gives 45 from the properties
// table, while "Version" gives 0 there because only "RASVersion" is listed.
DWORD FindDefault(std::span<const NamedDefault> defaults, const char* name)
{
    for (const NamedDefault& d : defaults)
        if (name && std::strcmp(d.name, name) == 0)
            return d.value;
    // A null or unknown name ends here too, so a result of 0 does not tell whether the name has a
    // default.
    return 0;
}

}  // namespace

SCRASPropSettingsNVT::SCRASPropSettingsNVT()
{
    AddDefaults(*this, kPropDefaults, "SCRASPropSettingsNVT::InternalInit()");
}

SCRASPropSettingsNVT::~SCRASPropSettingsNVT() = default;

DWORD SCRASPropSettingsNVT::GetDefaultValueAsU32(const char* name) { return FindDefault(kPropDefaults, name); }

SCRASProfSettingsNVT::SCRASProfSettingsNVT()
{
    AddDefaults(*this, kProfDefaults, "SCRASProfSettingsNVT::InternalInit()");
}

SCRASProfSettingsNVT::~SCRASProfSettingsNVT() = default;

DWORD SCRASProfSettingsNVT::GetDefaultValueAsU32(const char* name) { return FindDefault(kProfDefaults, name); }
