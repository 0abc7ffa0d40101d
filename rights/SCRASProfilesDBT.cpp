#include "rights/SCRASProfilesDBT.h"

#include <cstring>

namespace {

const SCRASColumn kColumns[] = {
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

}  // namespace

SCRASProfilesDBT::SCRASProfilesDBT()
{
    InternalInit();
}

const char* SCRASProfilesDBT::GetClassName() const { return "SCRASProfilesDBT"; }

bool SCRASProfilesDBT::IsDerivedFrom(const char* className) const
{
    return (className && std::strcmp(className, "SCRASProfilesDBT") == 0) || IsBaseClassName(className);
}

std::span<const SCRASColumn> SCRASProfilesDBT::Columns() const { return kColumns; }

void SCRASProfilesDBT::InternalInit() { DeclareColumns("SCRASProfilesDBT::InternalInit()"); }

LCDBTable* SCRASProfilesDBT::CloneTable() const { return new SCRASProfilesDBT(*this); }
