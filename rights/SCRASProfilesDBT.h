// The profiles: each row nests its user groups, its users and its named settings.
#pragma once

#include "rights/SCRASDBT.h"

// Column numbers.
enum : DWORD {
    SCRAS_PROF_ID = 0,
    SCRAS_PROF_ENABLE = 1,
    SCRAS_PROF_NAME = 2,
    SCRAS_PROF_DESC = 3,
    SCRAS_PROF_USERGROUPS = 4,
    SCRAS_PROF_USERS = 5,
    SCRAS_PROF_FLAGS = 6,
    SCRAS_PROF_OPTIONS = 7,
    SCRAS_PROF_SETTINGS = 8,
};

// Profile flags.
constexpr DWORD SCRAS_PROFILE_DEFAULT = 0x10000;
constexpr DWORD SCRAS_PROFILE_UNRESTRICTED = 0x20000;  // emulates work without access restrictions

class SCRASProfilesDBT : public SCRASDBTOf<SCRASProfilesDBT> {
public:
    static constexpr const char* kClassName = "SCRASProfilesDBT";
    static const SCRASColumn kColumns[9];

    SCRASProfilesDBT();
    SCRASProfilesDBT(const SCRASProfilesDBT& src) = default;
};
