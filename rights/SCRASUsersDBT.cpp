#include "rights/SCRASUsersDBT.h"

#include <cstring>

namespace {

const SCRASColumn kColumns[] = {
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

}  // namespace

SCRASUsersDBT::SCRASUsersDBT()
{
    InternalInit();
}

const char* SCRASUsersDBT::GetClassName() const { return "SCRASUsersDBT"; }

bool SCRASUsersDBT::IsDerivedFrom(const char* className) const
{
    return (className && std::strcmp(className, "SCRASUsersDBT") == 0) || IsBaseClassName(className);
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
            LCDBCell flags = (*this)[record][SCRAS_USER_FLAGS];
            const bool isDefault = flags.IsValuePresent() && flags.IsTypeU32() &&
                                   (flags.GetValueAsU32() & SCRAS_USER_DEFAULT) != 0;
            text = isDefault ? "Недопустим" : "Не установлен";
        }
        return true;
    }
    return SCRASDBT::ViewCellAsText(record, field, text);
}

std::span<const SCRASColumn> SCRASUsersDBT::Columns() const { return kColumns; }

void SCRASUsersDBT::InternalInit() { DeclareColumns("SCRASUsersDBT::InternalInit()"); }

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

LCDBTable* SCRASUsersDBT::CloneTable() const { return new SCRASUsersDBT(*this); }
