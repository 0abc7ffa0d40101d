/*
 * Describes the four side panels as dialog templates and hands them to the dialog registry. Each
 * builder returns a filled template by value, with its id, size, child-window style and control
 * list, and one public function registers them all. The control ids come from the matching header,
 * so a changed id has to be changed there and not in the lists here.
 */
#include "workstation/panels/PCPanelTemplates.h"

#include "ui/CListCtrl.h"
#include "ui/DlgTemplate.h"
#include "ui/WinUI.h"

namespace {

// The panels are child windows of the frame's client area: no window manager places or decorates
// them, so the alarm list stays where its strip puts it.
constexpr DWORD kPanel = WS_CHILD;

DlgTemplate ActionBar()
{
    DlgTemplate t;
    t.id = IDD_ACTION_BAR;
    t.caption = "Доступные действия";
    t.cx = 216;
    t.cy = 356;
    t.style = kPanel;
    t.items = {
        {DlgCtl::Picture, IDC_ACTION_LOGO, "", 4, 4, 208, 222},
        {DlgCtl::Picture, IDC_ACTION_LEGEND, "", 4, 230, 208, 122},
        {DlgCtl::Slider, IDC_ACTION_SLIDER, "", 4, 330, 150, 12},
        {DlgCtl::Static, IDC_ACTION_TEXT1, "", 158, 330, 16, 8},
        {DlgCtl::Static, IDC_ACTION_TEXT2, "", 176, 330, 16, 8},
        {DlgCtl::Static, IDC_ACTION_TEXT3, "", 194, 330, 16, 8},
    };
    return t;
}

// The text and the button share one row: the text ends at 4 + 516 = 520, and the button runs from
// 524 to 668, which leaves a margin of 4 in the width of 672. The button starts disabled, so code
// outside the template has to enable it.
DlgTemplate AlarmMsg()
{
    DlgTemplate t;
    t.id = IDD_ALARM_MSG;
    t.caption = "Сообщение";
    t.cx = 672;
    t.cy = 31;
    t.style = kPanel;
    t.items = {
        {DlgCtl::Static, IDC_ALARM_TEXT, "", 4, 3, 516, 25},
        {DlgCtl::PushButton, IDC_ALARM_ACCEPT, "Принять сообщение", 524, 5, 144, 21, WS_DISABLED},
    };
    return t;
}

DlgTemplate CurrentDateTime()
{
    DlgTemplate t;
    t.id = IDD_CURRENT_DATE_TIME;
    t.cx = 150;
    t.cy = 41;
    t.style = kPanel;
    // The time stands above the date: it takes rows 1 to 27 and the date 28 to 39 of the panel's
    // 41, so a taller time line has to push the date down.
    t.items = {
        {DlgCtl::Static, IDC_CLOCK_TIME, "Время", 2, 1, 146, 26, SS_CENTER},
        {DlgCtl::Static, IDC_CLOCK_DATE, "Дата", 2, 28, 146, 11, SS_CENTER},
    };
    return t;
}

DlgTemplate AlarmList()
{
    DlgTemplate t;
    t.id = IDD_ALARM_LIST;
    t.cx = 672;
    t.cy = 113;
    t.style = kPanel;
    // The list ends at 2 + 97 = 99 and the counters stand below it from 102 to 110, inside the
    // height of 113.
    t.items = {
        {DlgCtl::ListView, IDC_ALARM_LIST, "", 2, 2, 668, 97, LVS_REPORT | LVS_SHOWSELALWAYS},
        {DlgCtl::Static, IDC_ALARM_TOTAL_LABEL, "Всего:", 4, 102, 24, 8},
        {DlgCtl::Static, IDC_ALARM_TOTAL, "0", 30, 102, 24, 8},
        {DlgCtl::Static, IDC_ALARM_SELECTED_LABEL, "Выбрано:", 60, 102, 34, 8},
        {DlgCtl::Static, IDC_ALARM_SELECTED, "0", 96, 102, 24, 8},
        {DlgCtl::Static, IDC_ALARM_MODE_LABEL, "Режим выбора:", 126, 102, 54, 8},
        {DlgCtl::Static, IDC_ALARM_MODE, "", 182, 102, 120, 8},
    };
    return t;
}

}  // namespace

void PCRegisterPanelTemplates()
{
    RegisterDlgTemplate(ActionBar());
    RegisterDlgTemplate(AlarmMsg());
    RegisterDlgTemplate(CurrentDateTime());
    RegisterDlgTemplate(AlarmList());
}
