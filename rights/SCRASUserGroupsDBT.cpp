#include "rights/SCRASUserGroupsDBT.h"

#include <cstring>

namespace {

const SCRASColumn kColumns[] = {
    {"ID", "Идентификатор", LCDB_U64},
    {"Enable", "Разрешение", LCDB_BOOL},
    {"Name", "Название", LCDB_SZ},
    {"SName", "Сокращение", LCDB_SZ},
    {"Desc", "Описание", LCDB_SZ},
    {"Rights", "Разрешения", LCDB_BIN},
    {"Flags", "Флаги", LCDB_U32},
    {"Passw", "Пароль", LCDB_SZ},
};

}  // namespace

SCRASUserGroupsDBT::SCRASUserGroupsDBT()
{
    InternalInit();
}

const char* SCRASUserGroupsDBT::GetClassName() const { return "SCRASUserGroupsDBT"; }

bool SCRASUserGroupsDBT::IsDerivedFrom(const char* className) const
{
    return (className && std::strcmp(className, "SCRASUserGroupsDBT") == 0) || IsBaseClassName(className);
}

std::span<const SCRASColumn> SCRASUserGroupsDBT::Columns() const { return kColumns; }

void SCRASUserGroupsDBT::InternalInit() { DeclareColumns("SCRASUserGroupsDBT::InternalInit()"); }

LCDBTable* SCRASUserGroupsDBT::CloneTable() const { return new SCRASUserGroupsDBT(*this); }
