/*
 * Builds the dialog templates of the archive viewer, the filter and the filter's three pages in
 * code and registers them by id. Each builder returns a complete template by value, and the pages
 * start from a common frame made by Page. An item row gives the control's kind, id, text, left,
 * top, width and height, with a style at the end for the lists.
 */
#include "workstation/archdlg/PCArchTemplates.h"

#include "ui/CListCtrl.h"
#include "ui/DlgTemplate.h"

namespace {

// The limit of 10000 is only text here; no template enforces it, so it has to agree with what the
// query does.
const char* const kInfo =
    "Выберите нужный период времени и тип событий. Необходимые участки выбираются на соседней вкладке. "
    "Выборка ограничивается 10000 событий.";

// An owner-data list stores no rows and asks for their texts when it draws them. LVS_SHOWSELALWAYS
// keeps the selection visible while the focus is on a button.
constexpr DWORD kList = LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS;

// The list spans 7 to 493 of the 500 units across, which leaves equal margins, and ends at 293,
// above the page buttons at 299. The lowest controls end at 344 of 350, so a taller list means
// moving all the rows below it.
DlgTemplate Viewer()
{
    DlgTemplate t;
    t.id = IDD_ARCH;
    t.caption = "Архив оперативной информации";
    t.cx = 500;
    t.cy = 350;
    t.items = {
        {DlgCtl::ListView, IDC_ARCH_LIST, "", 7, 7, 486, 286, kList},
        {DlgCtl::PushButton, IDC_ARCH_FIRST, "<< Первая страница", 7, 299, 78, 14},
        {DlgCtl::PushButton, IDC_ARCH_PREV, "<- Предыдущая страница", 88, 299, 96, 14},
        {DlgCtl::Edit, IDC_ARCH_PAGE_EDIT, "", 188, 300, 34, 12},
        {DlgCtl::PushButton, IDC_ARCH_GOTO, "Выбор страницы", 225, 299, 64, 14},
        {DlgCtl::PushButton, IDC_ARCH_NEXT, "Следующая страница ->", 293, 299, 96, 14},
        {DlgCtl::PushButton, IDC_ARCH_LAST, "Последняя страница >>", 393, 299, 100, 14},
        {DlgCtl::CheckBox, IDC_ARCH_FOLLOW, "Наблюдение за последними записями", 7, 319, 170, 10},
        {DlgCtl::Static, IDC_ARCH_PAGE_LABEL, "Страница:", 7, 335, 38, 9},
        {DlgCtl::Static, IDC_ARCH_PAGES, "0/0", 46, 335, 50, 9},
        {DlgCtl::Static, IDC_ARCH_COUNT_LABEL, "Всего записей:", 100, 335, 56, 9},
        {DlgCtl::Static, IDC_ARCH_COUNT, "", 157, 335, 40, 9},
        {DlgCtl::Static, IDC_ARCH_SEL_LABEL, "Выбрано:", 200, 335, 36, 9},
        {DlgCtl::Static, IDC_ARCH_SEL, "", 237, 335, 40, 9},
        {DlgCtl::PushButton, IDC_ARCH_FILTER, "Фильтр", 333, 330, 50, 14},
        {DlgCtl::PushButton, IDC_ARCH_PRINT, "Печать", 387, 330, 50, 14},
        {DlgCtl::PushButton, IDCANCEL, "Закрыть", 441, 330, 52, 14},
    };
    return t;
}

// The tab control takes 7 to 249 down, and the progress bar and buttons share the strip below it,
// from 256 to 270 of 278.
DlgTemplate Filter()
{
    DlgTemplate t;
    t.id = IDD_FILTER;
    t.caption = "Фильтр по архиву событий";
    t.cx = 350;
    t.cy = 278;
    t.font = "Microsoft Sans Serif";
    t.items = {
        {DlgCtl::TabControl, IDC_FILTER_TAB, "", 7, 7, 336, 242},
        {DlgCtl::Custom, IDC_FILTER_PROGRESS, "", 7, 258, 170, 10},
        {DlgCtl::DefPushButton, IDC_FILTER_APPLY, "Применить", 183, 256, 50, 14},
        {DlgCtl::PushButton, IDC_FILTER_PRINT, "Печать", 238, 256, 50, 14},
        {DlgCtl::PushButton, IDCANCEL, "Закрыть", 293, 256, 50, 14},
    };
    return t;
}

// Makes the frame of one filter page, to which the caller adds the items. At 332 by 226 it is
// smaller than the 336 by 242 tab control, so a larger page needs a larger tab control as well.
DlgTemplate Page(UINT id, const char* caption)
{
    DlgTemplate t;
    t.id = id;
    t.caption = caption;
    t.cx = 332;
    t.cy = 226;
    t.font = "Microsoft Sans Serif";
    return t;
}

// The list fills the page up to a margin of 4 units: 4 + 324 + 4 is 332 and 4 + 218 + 4 is 226.
DlgTemplate Results()
{
    DlgTemplate t = Page(IDD_FILTER_TAB1, "Фильтр");
    t.items = {{DlgCtl::ListView, IDC_FILTER_RESULTS, "", 4, 4, 324, 218, kList}};
    return t;
}

// Labels and group boxes have id 0 because they cannot be told apart by id and need no lookup. The
// type list and its two buttons lie inside the left group box, which spans 7 to 203 across.
DlgTemplate PeriodAndTypes()
{
    DlgTemplate t = Page(IDD_FILTER_TAB2, "Выбор даты и типа событий");
    t.items = {
        {DlgCtl::Static, 0, "События с", 7, 10, 36, 9},
        {DlgCtl::Custom, IDC_FILTER_FROM, "", 47, 7, 119, 14},
        {DlgCtl::Static, 0, "по", 171, 10, 12, 9},
        {DlgCtl::Custom, IDC_FILTER_TO, "", 186, 7, 122, 14},
        {DlgCtl::PushButton, IDC_FILTER_WHOLE, "Весь период", 7, 27, 74, 14},
        {DlgCtl::PushButton, IDC_FILTER_MONTH, "Последний месяц", 85, 27, 74, 14},
        {DlgCtl::PushButton, IDC_FILTER_WEEK, "Последняя неделя", 163, 27, 74, 14},
        {DlgCtl::PushButton, IDC_FILTER_DAY, "24 часа", 241, 27, 74, 14},
        {DlgCtl::GroupBox, 0, "Включать следующие типы событий:", 7, 47, 196, 172},
        {DlgCtl::ListView, IDC_FILTER_TYPES, "", 13, 59, 184, 136, kList},
        {DlgCtl::PushButton, IDC_FILTER_ALL, "Выбрать все", 13, 200, 60, 14},
        {DlgCtl::PushButton, IDC_FILTER_NONE, "Сбросить все", 77, 200, 60, 14},
        {DlgCtl::GroupBox, 0, "Информация", 208, 47, 118, 172},
        {DlgCtl::Static, IDC_FILTER_INFO, kInfo, 214, 59, 106, 150},
    };
    return t;
}

// The list ends at 200 and leaves room for the buttons at 206. Two of them have the same ids as on
// the period page, which works because each page is a dialog of its own.
DlgTemplate Segments()
{
    DlgTemplate t = Page(IDD_FILTER_TAB3, "Выбор участков");
    t.items = {
        {DlgCtl::ListView, IDC_FILTER_SEGMENTS, "", 4, 4, 324, 196, kList},
        {DlgCtl::PushButton, IDC_FILTER_ALL, "Выбрать все", 4, 206, 60, 14},
        {DlgCtl::PushButton, IDC_FILTER_NONE, "Сбросить все", 68, 206, 60, 14},
        {DlgCtl::PushButton, IDC_FILTER_DEVICE, "Включить участки выбранного устройства", 132, 206, 160, 14},
    };
    return t;
}

}  // namespace

void PCRegisterArchTemplates()
{
    RegisterDlgTemplate(Viewer());
    RegisterDlgTemplate(Filter());
    RegisterDlgTemplate(Results());
    RegisterDlgTemplate(PeriodAndTypes());
    RegisterDlgTemplate(Segments());
}
