#include "rights/SCRASPropertiesDBT.h"

#include <cstring>

namespace {

const SCRASColumn kColumns[] = {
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

}  // namespace

SCRASPropertiesDBT::SCRASPropertiesDBT()
{
    InternalInit();
}

const char* SCRASPropertiesDBT::GetClassName() const { return "SCRASPropertiesDBT"; }

bool SCRASPropertiesDBT::IsDerivedFrom(const char* className) const
{
    return (className && std::strcmp(className, "SCRASPropertiesDBT") == 0) || IsBaseClassName(className);
}

std::span<const SCRASColumn> SCRASPropertiesDBT::Columns() const { return kColumns; }

void SCRASPropertiesDBT::InternalInit() { DeclareColumns("SCRASPropertiesDBT::InternalInit()"); }

LCDBTable* SCRASPropertiesDBT::CloneTable() const { return new SCRASPropertiesDBT(*this); }
