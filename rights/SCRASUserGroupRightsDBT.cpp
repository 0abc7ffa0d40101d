/*
 * Builds the rights table of a group: the columns first, then one row for each entry of a fixed
 * list, all with the same Enable. The table can instead be reduced to a single explanatory row for
 * display. Rights are identified by the ID cell and not by the row number, as the two orders
 * differ.
 */
#include "rights/SCRASUserGroupRightsDBT.h"

// Keep the order in step with the column numbers SCRAS_RIGHT_ID to SCRAS_RIGHT_DESC, 0 to 3.
const SCRASColumn SCRASUserGroupRightsDBT::kColumns[4] = {
    {"ID", "Идентификатор", LCDB_U64},
    {"Enable", "Разрешение", LCDB_BOOL},
    {"Name", "Действие", LCDB_SZ},
    {"Desc", "Описание", LCDB_SZ},
};

namespace {

struct DefaultRight {
    DWORD id;
    const char* name;
    const char* desc;
};

// The order here is the row order, not the order of the numbers: SCRAS_RIGHT_SHUTDOWN is 2 but
// stands last, in row 7. A new right needs SCRAS_RIGHT_COUNT raised with it: too many entries do
// not compile, and too few leave entries with ID 0 and null texts.
const DefaultRight kDefaultRights[SCRAS_RIGHT_COUNT] = {
    {SCRAS_RIGHT_ADMIN, "Права доступа",
     "Позволяет управлять системой прав доступа, устанавливать разрешения для пользователей."},
    {SCRAS_RIGHT_DEVICES, "Настройка периферийных устройств",
     "Позволяет открывать панели управления периферийныйми устройствами и осуществлять дистанционный контроль и "
     "регулировку параметров."},
    {SCRAS_RIGHT_OUTPUTS, "Управление выходными реле",
     "Позволяет переключать состояния участков, связанных с выходными каналами периферийныйх устройств."},
    {SCRAS_RIGHT_ARMING, "Постановка на охрану/снятие с охраны",
     "Позволяет устанавливать на охрану и снимать с охраны участки, связанные с входными каналами периферийныйх "
     "устройств."},
    {SCRAS_RIGHT_ACCEPTALARMS, "Приём тревожных сообщений", "Позволяет принимать тревожные сообщения."},
    {SCRAS_RIGHT_VIEWARCHIVE, "Просмотр архива",
     "Позволяет просматривать архив событий и анализировать его с помощью фильтров."},
    {SCRAS_RIGHT_PRINTARCHIVE, "Печать архива", "Позволяет распечатать архив."},
    {SCRAS_RIGHT_SHUTDOWN, "Завершение работы", "Позволяет завершать работу программы."},
};

}  // namespace

// The columns must exist before the rows, whose cells are filled by column number.
SCRASUserGroupRightsDBT::SCRASUserGroupRightsDBT(bool enable)
{
    InternalInit();
    AddDefaultRows(enable);
}

// Appends without clearing, and the constructor has already called it once, so a second call on a
// new table would give 16 rows with each ID twice.
void SCRASUserGroupRightsDBT::AddDefaultRows(bool enable)
{
    LCDBGuard("SCRASUserGroupRightsDBT::AddDefaultRows()", [&] {
        for (const DefaultRight& r : kDefaultRights) {
            LCDBRecord rec = (*this)[AddRecord()];
            rec[SCRAS_RIGHT_ID].SetValueAsU64(r.id);
            rec[SCRAS_RIGHT_ENABLE].SetValueAsBOOL(enable);
            rec[SCRAS_RIGHT_NAME].SetValueAsSZ(r.name);
            rec[SCRAS_RIGHT_DESC].SetValueAsSZ(r.desc);
        }
    });
}

void SCRASUserGroupRightsDBT::SetPlaceholderRow()
{
    LCDBGuard("SCRASUserGroupRightsDBT::SetPlaceholderRow()", [&] {
        DelAllRecords();
        LCDBRecord rec = (*this)[AddRecord()];
        // The right numbers start at 1, so a search for a real right never finds this row.
        rec[SCRAS_RIGHT_ID].SetValueAsU64(0);
        rec[SCRAS_RIGHT_ENABLE].SetValueAsBOOL(false);
        rec[SCRAS_RIGHT_NAME].SetValueAsSZ("пользователь не выбран");
        rec[SCRAS_RIGHT_DESC].SetValueAsSZ("Выберите пользователя чтобы отобразить для него набор разрешений.");
    });
}
