// The properties table: one row in use, nesting the profiles and the named settings.
#pragma once

#include "rights/SCRASDBT.h"

// Column numbers.
enum : DWORD {
    SCRAS_PROP_ID = 0,
    SCRAS_PROP_ENABLE = 1,
    SCRAS_PROP_NAME = 2,
    SCRAS_PROP_DESC = 3,
    SCRAS_PROP_CURRENTPROFILEID = 4,
    SCRAS_PROP_PROFILES = 5,
    SCRAS_PROP_FLAGS = 6,
    SCRAS_PROP_OPTIONS = 7,
    SCRAS_PROP_SETTINGS = 8,
};

// Properties options.
constexpr DWORD SCRAS_OPTION_TYPEDLOGIN = 0x1;  // the login is typed, not chosen from a list

class SCRASPropertiesDBT : public SCRASDBTOf<SCRASPropertiesDBT> {
public:
    static constexpr const char* kClassName = "SCRASPropertiesDBT";
    static const SCRASColumn kColumns[9];

    SCRASPropertiesDBT();
    SCRASPropertiesDBT(const SCRASPropertiesDBT& src) = default;
};
