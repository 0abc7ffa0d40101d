// The scheme editor's dialog template (135).
#include "ui/CListBox.h"
#include "ui/CListCtrl.h"
#include "ui/DlgTemplate.h"
#include "workstation/PCSchemeDlg.h"

// Describes the editor's window as data and hands it to the template registry under its id. The
// control ids tie each item to the dialog code, so an id changed here must change there too.
void PCRegisterSchemeDlgTemplate()
{
    DlgTemplate t;
    t.id = IDD_SCHEME_EDITOR;
    t.caption = "Редактор схемы объекта";
    // Both lists start at 7 and are 202 wide, so they end at 209 and leave the same margin of 7 on
    // the right.
    t.cx = 216;
    t.cy = 356;
    // Keeps the selected object and lines visible while the focus is on a button or an edit box.
    constexpr DWORD kList = LVS_REPORT | LVS_SHOWSELALWAYS;
    // Each spin touches its edit box: 144 + 36 = 180 and 98 + 28 = 126. The direction buttons form
    // a grid with columns at 143, 166 and 189 and rows at 297, 311 and 325; its middle cell stays
    // empty.
    t.items = {
        {DlgCtl::Static, IDC_SCHEME_OBJECTS_LABEL, "Объекты:", 7, 4, 80, 8},
        {DlgCtl::ListView, IDC_SCHEME_OBJECTS, "", 7, 14, 202, 126, kList},
        {DlgCtl::Static, IDC_SCHEME_LINES_LABEL, "Линии:", 7, 144, 80, 8},
        {DlgCtl::ListView, IDC_SCHEME_LINES, "", 7, 154, 202, 92, kList},
        {DlgCtl::PushButton, IDC_SCHEME_ADD, "Add", 7, 250, 30, 14},
        {DlgCtl::PushButton, IDC_SCHEME_INS, "Ins", 40, 250, 30, 14},
        {DlgCtl::PushButton, IDC_SCHEME_DEL, "Del", 73, 250, 30, 14},
        {DlgCtl::Static, IDC_SCHEME_LENGTH_LABEL, "Length:", 112, 253, 30, 8},
        {DlgCtl::Edit, IDC_SCHEME_LENGTH, "", 144, 251, 36, 12},
        {DlgCtl::Spin, IDC_SCHEME_LENGTH_SPIN, "", 180, 251, 10, 12},
        {DlgCtl::Static, IDC_SCHEME_PEN_LABEL, "Pen group:", 7, 271, 40, 8},
        {DlgCtl::ComboBox, IDC_SCHEME_PEN_GROUP, "", 50, 269, 80, 60},
        {DlgCtl::Static, IDC_SCHEME_TUNING_LABEL, "Прецизионный тюнинг выбранных линий:", 7, 287, 202, 8},
        {DlgCtl::ListBox, IDC_SCHEME_STEP_MODE, "", 7, 297, 86, 38, LBS_NOTIFY},
        {DlgCtl::Edit, IDC_SCHEME_STEP, "", 98, 297, 28, 12},
        {DlgCtl::Spin, IDC_SCHEME_STEP_SPIN, "", 126, 297, 10, 12},
        {DlgCtl::PushButton, IDC_SCHEME_LU, "LU", 143, 297, 20, 12},
        {DlgCtl::PushButton, IDC_SCHEME_U, "U", 166, 297, 20, 12},
        {DlgCtl::PushButton, IDC_SCHEME_RU, "RU", 189, 297, 20, 12},
        {DlgCtl::PushButton, IDC_SCHEME_L, "L", 143, 311, 20, 12},
        {DlgCtl::PushButton, IDC_SCHEME_R, "R", 189, 311, 20, 12},
        {DlgCtl::PushButton, IDC_SCHEME_LD, "LD", 143, 325, 20, 12},
        {DlgCtl::PushButton, IDC_SCHEME_D, "D", 166, 325, 20, 12},
        {DlgCtl::PushButton, IDC_SCHEME_RD, "RD", 189, 325, 20, 12},
        {DlgCtl::PushButton, IDC_SCHEME_SAVE, "Сохранить", 7, 339, 70, 14},
    };
    RegisterDlgTemplate(t);
}
