// The users of a profile, with the default user and the main administrator marked in their flags.
#pragma once

#include "rights/SCRASDBT.h"

// Column numbers.
enum : DWORD {
    SCRAS_USER_ID = 0,
    SCRAS_USER_ENABLE = 1,
    SCRAS_USER_GROUPID = 2,
    SCRAS_USER_LOGIN = 3,
    SCRAS_USER_PASSW = 4,
    SCRAS_USER_NNAME = 5,
    SCRAS_USER_LNAME = 6,
    SCRAS_USER_FNAME = 7,
    SCRAS_USER_PNAME = 8,
    SCRAS_USER_DESC = 9,
    SCRAS_USER_FLAGS = 10,
};

// User flags.
constexpr DWORD SCRAS_USER_DEFAULT = 0x10000;
constexpr DWORD SCRAS_USER_MAINADMIN = 0x20000;
constexpr DWORD SCRAS_USER_STANDARD = 0x1;

class SCRASUsersDBT : public SCRASDBTOf<SCRASUsersDBT> {
public:
    static constexpr const char* kClassName = "SCRASUsersDBT";
    static const SCRASColumn kColumns[11];

    SCRASUsersDBT();
    SCRASUsersDBT(const SCRASUsersDBT& src) = default;

    // The password column shows only whether a password is set: "Установлен", "Недопустим" (the
    // default user without one), "Не установлен".
    bool ViewCellAsText(DWORD record, DWORD field, std::string& text) override;

    // The ID of the first row (table order) with the flag; 0 when none.
    ULONGLONG GetDefaultUserID();
    ULONGLONG GetMainAdminID();

private:
    ULONGLONG FirstIDWithFlag(DWORD flag);
};
