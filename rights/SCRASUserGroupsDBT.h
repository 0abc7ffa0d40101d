// The user groups of a profile: each row nests the group's rights table.
#pragma once

#include "rights/SCRASDBT.h"

// Column numbers.
enum : DWORD {
    SCRAS_GRP_ID = 0,
    SCRAS_GRP_ENABLE = 1,
    SCRAS_GRP_NAME = 2,
    SCRAS_GRP_SNAME = 3,
    SCRAS_GRP_DESC = 4,
    SCRAS_GRP_RIGHTS = 5,
    SCRAS_GRP_FLAGS = 6,
    SCRAS_GRP_PASSW = 7,
};

// Group flags.
constexpr DWORD SCRAS_GROUP_NODISABLE = 0x1;    // may not be disabled in this profile
constexpr DWORD SCRAS_GROUP_FIXEDRIGHTS = 0x4;  // rights may not be changed in this profile

class SCRASUserGroupsDBT : public SCRASDBTOf<SCRASUserGroupsDBT> {
public:
    static constexpr const char* kClassName = "SCRASUserGroupsDBT";
    static const SCRASColumn kColumns[8];

    SCRASUserGroupsDBT();
    SCRASUserGroupsDBT(const SCRASUserGroupsDBT& src) = default;
};
