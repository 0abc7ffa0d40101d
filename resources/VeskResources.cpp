/*
 * Holds the program's string table, menus and tool bar as code and hands them to the registries
 * that serve them by resource id. Nothing is registered until LoadVeskResources runs. One id may
 * name several kinds of resource: IDR_MAINFRAME is a string, a menu and a tool bar, and
 * IDR_VESKSYSTYPE a string and a menu.
 */
#include "resources/VeskResources.h"

#include <iterator>

#include "foundation/LCStringTable.h"
#include "ui/CControlBar.h"
#include "ui/CMDIFrameWnd.h"
#include "ui/CMenu.h"

namespace {

// The texts are keyed by id, so a command's prompt is stored under the same id that its menu item
// sends. Some entries pack several fields separated by newlines, and there the position counts:
// the document-type string has seven fields in the order of an MFC document template, and it
// starts with a newline because its first field, the window title, is blank. Dropping that newline
// would shift all the others.
const LCStringTableEntry kStrings[] = {
    // Data-file paths.
    {IDS_PATH_DOCUMENT, "..\\Object\\Object.vkd"},
    {IDS_PATH_DEVICE_TYPES, "..\\Data\\Devices\\Devices.ini"},
    {IDS_PATH_SCHEME1, "..\\Object\\Schemes\\Scheme1.bmp"},
    {IDS_PATH_SCHEME2, "..\\Object\\Schemes\\Scheme2.bmp"},
    {IDS_PATH_SCHEME, "..\\Object\\Schemes\\Scheme.table"},
    {IDS_PATH_PORTS, "..\\Object\\Data\\PTPIP\\PTPIP.ini"},
    {IDS_PATH_SEGMENTS, "..\\Object\\Data\\Segments\\Segments.table"},
    {IDS_PATH_DEVICES, "..\\Object\\Data\\Devices\\Device.ini"},
    {IDS_PATH_ALARM_SOUND, "..\\Object\\Sounds\\Alarm.wav"},
    {IDS_PATH_REMINDER_SOUND, "..\\Object\\Sounds\\AlarmListNotEmpty.wav"},
    {IDS_PATH_PRINTOUT, "PrintTemp.txt"},
    {IDS_PATH_ARCHIVE, "../Object/Data/Arch/Arch.db"},
    {IDS_PATH_RIGHTS, "..\\Object\\Data\\Settings\\RAS.dbc"},
    {IDS_PATH_OUT_CHANNELS, "..\\Object\\Data\\Settings\\OutChannels.tbl"},
    {IDS_PATH_ACTION_BAR_IMAGE, "..\\Object\\Data\\Settings\\ActionBarImage.bmp"},
    {IDS_PATH_MODEMS, "..\\Object\\Data\\Settings\\Modem.tbl"},
    {IDS_PATH_UNCHECKED, "..\\Object\\Data\\Settings\\Unchecked.tbl"},
    {IDS_PATH_ADJUST, "..\\Object\\Data\\Settings\\Adjust.tbl"},
    // Start-up.
    {IDS_START_IMPOSSIBLE, "Запуск системы невозможен"},
    {IDP_OLE_INIT_FAILED, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {IDP_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
    {IDR_MAINFRAME, "Тесморин-М КСБ"},
    {IDR_VESKSYSTYPE, "\nVESKSystem\nObject\nVESKSys Files (*.vkd)\n.vkd\nVESKSys.Document\nVESKSys.Document"},
    // Command prompts: the status-bar text, then the short name.
    {ID_VIEW_LOGIN, "Войти в систему от имени пользователя или завершить текущий сеанс\nСмена пользователя"},
    {ID_VIEW_ARCHIVE, "Открыть архив оперативной информации\nАрхив"},
    // Status bar.
    {AFX_IDS_IDLEMESSAGE, "Готово"},
    {ID_INDICATOR_PORTS, "Порт [Команд/Ошибок]"},
    {ID_INDICATOR_PORT1, "0/0"},
    {ID_INDICATOR_PORT2, "0/0"},
    {ID_INDICATOR_PORT3, "0/0"},
    {ID_INDICATOR_CONTROL, "Управление не установлено"},
};

// The "Работа" popup of the document menu; the frame's own menu has only its last item.
CMenu WorkPopup(bool full)
{
    CMenu popup;
    // The separator belongs to this block, so the short menu does not begin with a dividing line.
    if (full) {
        popup.AppendMenu(MF_STRING, ID_VIEW_ARCHIVE, "Архив ...");
        popup.AppendMenu(MF_STRING, ID_VIEW_ADJUST, "Настройка чувствительности");
        popup.AppendMenu(MF_STRING, ID_VIEW_LOGIN, "Смена пользователя ...");
        popup.AppendMenu(MF_STRING, ID_VIEW_RAS_USERS, "Настройка прав доступа");
        popup.AppendMenu(MF_SEPARATOR);
    }
    popup.AppendMenu(MF_STRING, ID_APP_EXIT, "Завершение работы");
    return popup;
}

}  // namespace

void LoadVeskResources()
{
    // The count is taken from the array itself, so a new row needs no other change.
    LCStringTableSet(kStrings, std::size(kStrings));

    CMenu document;
    document.AppendPopup("Работа", WorkPopup(true));
    // The popup must be appended before the menu is registered under its id.
    RegisterMenuResource(IDR_VESKSYSTYPE, document);
    CMenu frame;
    frame.AppendPopup("Работа", WorkPopup(false));
    RegisterMenuResource(IDR_MAINFRAME, frame);

    // ID_SEPARATOR marks a gap between buttons and is not a command; the other ids are the
    // commands the buttons stand for.
    RegisterToolBarResource({IDR_MAINFRAME, {ID_FILE_NEW, ID_FILE_OPEN, ID_SEPARATOR, ID_VIEW_ARCHIVE}});
}
