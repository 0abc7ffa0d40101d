/*
 * Defines the columns of the users table and answers which user is the default one and which is
 * the main administrator. Both lookups go through one scan of the flags column, so the marks live
 * in the rows and not in separate fields. Text for display passes through here as well: the
 * password column is replaced by a status, the other columns go to the base.
 */
#include "rights/SCRASUsersDBT.h"

// The position here is the column number, so the order must match the SCRAS_USER_ enum: index 4 is
// Passw, index 10 is Flags.
const SCRASColumn SCRASUsersDBT::kColumns[11] = {
    {"ID", "Идентификатор", LCDB_U64},
    {"Enable", "Разрешение", LCDB_BOOL},
    {"GroupID", "Группа", LCDB_U64},
    {"Login", "Логин", LCDB_SZ},
    {"Passw", "Пароль", LCDB_SZ},
    {"NName", "Ник", LCDB_SZ},
    {"LName", "Фамилия", LCDB_SZ},
    {"FName", "Имя", LCDB_SZ},
    {"PName", "Отчество", LCDB_SZ},
    {"Desc", "Информация", LCDB_SZ},
    {"Flags", "Флаги", LCDB_U32},
};

SCRASUsersDBT::SCRASUsersDBT()
{
    InternalInit();
}

bool SCRASUsersDBT::ViewCellAsText(DWORD record, DWORD field, std::string& text)
{
    if (field == SCRAS_USER_PASSW) {
        LCDBCell cell = (*this)[record][field];
        if (!cell.IsValuePresent() || !cell.IsTypeSZ()) {
            // Never the engine's own text of a password cell.
            text.clear();
            return true;
        }
        if (*cell.GetValueAsSZ()) {
            text = "Установлен";
        } else {
            // An empty password reads differently for the default user: flags 0x10001 contain
            // 0x10000, so "Недопустим" is shown; flags 0x1 give "Не установлен".
            LCDBCell flags = (*this)[record][SCRAS_USER_FLAGS];
            const bool isDefault = flags.IsValuePresent() && flags.IsTypeU32() &&
                                   (flags.GetValueAsU32() & SCRAS_USER_DEFAULT) != 0;
            text = isDefault ? "Недопустим" : "Не установлен";
        }
        return true;
    }
    return SCRASDBT::ViewCellAsText(record, field, text);
}

ULONGLONG SCRASUsersDBT::GetDefaultUserID() { return FirstIDWithFlag(SCRAS_USER_DEFAULT); }

ULONGLONG SCRASUsersDBT::GetMainAdminID() { return FirstIDWithFlag(SCRAS_USER_MAINADMIN); }

ULONGLONG SCRASUsersDBT::FirstIDWithFlag(DWORD flag)
{
    for (DWORD r = 0; r < m_nRecords; ++r) {
        LCDBCell flags = (*this)[r][SCRAS_USER_FLAGS];
        if (flags.IsValuePresent() && flags.IsTypeU32() && (flags.GetValueAsU32() & flag) != 0)
            return (*this)[r][SCRAS_USER_ID].GetValueAsU64();
    }
    return 0;
}
