/*
 * Declares the columns of the profiles table and has the constructor set the table up through
 * InternalInit.
 */
#include "rights/SCRASProfilesDBT.h"

// Keep the order in step with the SCRAS_PROF_ numbers: entry 4, "UserGroups", is
// SCRAS_PROF_USERGROUPS. The LCDB_BIN columns hold packed tables or settings.
const SCRASColumn SCRASProfilesDBT::kColumns[9] = {
    {"ID", "Идентификатор", LCDB_U64},
    {"Enable", "Разрешение", LCDB_BOOL},
    {"Name", "Название", LCDB_SZ},
    {"Desc", "Описание", LCDB_SZ},
    {"UserGroups", "Группы", LCDB_BIN},
    {"Users", "Пользователи", LCDB_BIN},
    {"Flags", "Флаги", LCDB_U32},
    {"Options", "Свойства", LCDB_U32},
    {"Settings", "Настройки", LCDB_BIN},
};

SCRASProfilesDBT::SCRASProfilesDBT()
{
    InternalInit();
}
