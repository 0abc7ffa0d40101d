/*
 * Declares the columns of the user groups table and has the constructor set the table up through
 * InternalInit.
 */
#include "rights/SCRASUserGroupsDBT.h"

// Keep the order in step with the SCRAS_GRP_ numbers: entry 5, "Rights", is SCRAS_GRP_RIGHTS and
// holds a packed rights table.
const SCRASColumn SCRASUserGroupsDBT::kColumns[8] = {
    {"ID", "Идентификатор", LCDB_U64},
    {"Enable", "Разрешение", LCDB_BOOL},
    {"Name", "Название", LCDB_SZ},
    {"SName", "Сокращение", LCDB_SZ},
    {"Desc", "Описание", LCDB_SZ},
    {"Rights", "Разрешения", LCDB_BIN},
    {"Flags", "Флаги", LCDB_U32},
    {"Passw", "Пароль", LCDB_SZ},
};

SCRASUserGroupsDBT::SCRASUserGroupsDBT()
{
    InternalInit();
}
