/*
 * Builds the templates 701 and 703 in code and registers them. The Builder constructor sets the
 * number and size and adds the shared head, the register function places the controls of its own
 * panel, and Finish adds the shared foot and registers the result. Finish must therefore come
 * last.
 */
#include "devicedlg/SCTesmorinTemplates.h"

#include "devicedlg/SCDevDlgCommon710.h"
#include "ui/CEdit.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/DlgTemplate.h"

namespace {
constexpr DWORD kSpinStyle = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
constexpr DWORD kField = ES_READONLY | ES_CENTER;

// The common rows are those of the other device dialogs: the head down to the line at 81, the foot
// from the line at 310.
struct Builder {
    DlgTemplate t;
    Builder(UINT id, int cy)
    {
        t.id = id;
        t.cx = 216;
        t.cy = cy;
        SCAddTemplate710Head(t, false);
    }
    void Add(DlgCtl kind, UINT id, const char* text, int x, int y, int cx, int cy, DWORD style = 0)
    {
        SCDlgAddItem(t, kind, id, text, x, y, cx, cy, style);
    }
    // A value with slider, edit, spin and its range labels, the label above.
    void SliderRow(const char* label, UINT edit, int y)
    {
        Add(DlgCtl::Static, 0, label, 5, y, 70, 8);
        Add(DlgCtl::Slider, edit + 2, "", 5, y + 11, 150, 15);
        Add(DlgCtl::Edit, edit, "", 160, y + 12, 38, 12, ES_CENTER);
        Add(DlgCtl::Spin, edit + 1, "", 199, y + 12, 11, 12, kSpinStyle);
        Add(DlgCtl::Static, edit + 3, "Min", 8, y + 27, 20, 8);
        Add(DlgCtl::Static, edit + 4, "Max", 135, y + 27, 20, 8);
    }
    void Finish()
    {
        SCAddTemplate710Foot(t);
        RegisterDlgTemplate(t);
    }
};
}  // namespace

void SCRegisterTemplate703()
{
    Builder b(703, 378);
    b.SliderRow("Чувствительность:", 1086, 86);
    b.Add(DlgCtl::Picture, 1069, "", 78, 84, 132, 11);
    b.SliderRow("Режим F:", 1132, 124);
    // The picture shares the line of the row's label, which ends at 75, and so starts at 78.
    b.Add(DlgCtl::Picture, 1131, "", 78, 121, 132, 13);
    b.Add(DlgCtl::Static, 0, "Режим A:", 5, 166, 35, 8);
    // The slider row at 1132 uses the ids up to 1136, so the separate fields continue directly at
    // 1137.
    b.Add(DlgCtl::Edit, 1137, "", 42, 164, 20, 12, ES_CENTER);
    b.Add(DlgCtl::Spin, 1138, "", 62, 164, 11, 12, kSpinStyle);
    b.Add(DlgCtl::Static, 0, "Режим H:", 111, 166, 35, 8);
    b.Add(DlgCtl::Edit, 1139, "", 148, 164, 20, 12, ES_CENTER);
    b.Add(DlgCtl::Spin, 1140, "", 168, 164, 11, 12, kSpinStyle);
    b.Add(DlgCtl::Static, 0, "Температура:", 5, 182, 49, 8);
    b.Add(DlgCtl::Edit, 1130, "", 55, 180, 54, 12, kField);
    b.Add(DlgCtl::Static, 0, "Подогрев:", 111, 182, 36, 8);
    b.Add(DlgCtl::Edit, 1540, "", 148, 180, 63, 12, kField);
    b.Add(DlgCtl::PushButton, 1602, "Тест каналов", 5, 196, 70, 14);
    b.Add(DlgCtl::Picture, 1141, "", 5, 215, 206, 88);
    b.Finish();
}

void SCRegisterTemplate701()
{
    Builder b(701, 356);
    b.SliderRow("Чувствительность:", 1086, 86);
    b.SliderRow("Контроль ЧЭ:", 1132, 126);
    b.Add(DlgCtl::Picture, 1131, "", 78, 123, 132, 13);
    // The second slider row ends at 161, and this field fills the gap between it and the picture
    // at 215.
    b.Add(DlgCtl::MultiLineEdit, 1170, "", 5, 166, 206, 28, kField);
    b.Add(DlgCtl::Picture, 1141, "", 5, 215, 206, 88);
    b.Finish();
}
