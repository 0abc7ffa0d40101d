/*
 * Declares the columns of the properties table and has the constructor set the table up through
 * InternalInit.
 */
#include "rights/SCRASPropertiesDBT.h"

// Keep the order in step with the SCRAS_PROP_ numbers: entry 5, "Profiles", is SCRAS_PROP_PROFILES
// and holds a whole packed profiles table.
const SCRASColumn SCRASPropertiesDBT::kColumns[9] = {
    {"ID", "Идентификатор", LCDB_U64},
    {"Enable", "Разрешение", LCDB_BOOL},
    {"Name", "Название", LCDB_SZ},
    {"Desc", "Описание", LCDB_SZ},
    {"CurrentProfileID", "Текущий профиль", LCDB_U64},
    {"Profiles", "Профили", LCDB_BIN},
    {"Flags", "Флаги", LCDB_U32},
    {"Options", "Свойства", LCDB_U32},
    {"Settings", "Настройки", LCDB_BIN},
};

SCRASPropertiesDBT::SCRASPropertiesDBT()
{
    InternalInit();
}
