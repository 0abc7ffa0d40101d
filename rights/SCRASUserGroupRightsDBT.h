// The rights of one user group: one row per action, identified by the plain right number.
#pragma once

#include "rights/SCRASDBT.h"

// Column numbers.
enum : DWORD {
    SCRAS_RIGHT_ID = 0,
    SCRAS_RIGHT_ENABLE = 1,
    SCRAS_RIGHT_NAME = 2,
    SCRAS_RIGHT_DESC = 3,
};

// Right numbers.
enum : DWORD {
    SCRAS_RIGHT_ADMIN = 1,
    SCRAS_RIGHT_SHUTDOWN = 2,
    SCRAS_RIGHT_DEVICES = 3,
    SCRAS_RIGHT_OUTPUTS = 4,
    SCRAS_RIGHT_ARMING = 5,
    SCRAS_RIGHT_VIEWARCHIVE = 6,
    SCRAS_RIGHT_PRINTARCHIVE = 7,
    SCRAS_RIGHT_ACCEPTALARMS = 8,
};

constexpr DWORD SCRAS_RIGHT_COUNT = 8;

class SCRASUserGroupRightsDBT : public SCRASDBTOf<SCRASUserGroupRightsDBT> {
public:
    static constexpr const char* kClassName = "SCRASUserGroupRightsDBT";
    static const SCRASColumn kColumns[4];

    // The columns, then the default rows with the given Enable.
    explicit SCRASUserGroupRightsDBT(bool enable = false);
    SCRASUserGroupRightsDBT(const SCRASUserGroupRightsDBT& src) = default;

    // Appends the eight rights in their row order.
    void AddDefaultRows(bool enable);
    // The one row shown while no group is selected.
    void SetPlaceholderRow();
};
