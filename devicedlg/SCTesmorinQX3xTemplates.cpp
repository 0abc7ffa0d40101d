/*
 * Builds three dialog templates in code and registers each under its number. A register function
 * fills a local Builder: Head sets the size and the upper rows, the middle rows are specific to
 * the panel, and Tail adds the lower ones before registration. Items keep the order in which they
 * are added, and the radio groups depend on that order. Control ids are plain numbers which the
 * dialogs must use unchanged.
 */
#include "devicedlg/SCTesmorinQX3xTemplates.h"

#include "devicedlg/SCDeviceDlg.h"
#include "ui/CEdit.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/DlgTemplate.h"
#include "ui/WinUI.h"

namespace {
// The spin writes its position into its buddy edit as plain digits without thousands separators,
// and the arrow keys move it too.
constexpr DWORD kSpinStyle = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
constexpr DWORD kField = ES_READONLY | ES_CENTER;

struct Builder {
    DlgTemplate t;

    void Add(DlgCtl kind, UINT id, const char* text, int x, int y, int cx, int cy, DWORD style = 0)
    {
        t.items.push_back(DlgItem{kind, id, text, x, y, cx, cy, style});
    }
    // A control with its label on the same line, to its left from labelX.
    void Labelled(const char* label, int labelX, DlgCtl kind, UINT id, int x, int y, int cx, int cy, DWORD style = 0)
    {
        // The label is 8 high, so 2 units down centres it beside a field 12 high. Its width stops
        // one unit short of the control: from 133 to a control at 161 it is 27 wide. The style
        // goes to the control alone, so a WS_GROUP passed here does not start at the label.
        Add(DlgCtl::Static, 0, label, labelX, y + 2, x - labelX - 1, 8);
        Add(kind, id, "", x, y, cx, cy, style);
    }
    void Line(int y) { Add(DlgCtl::Static, 0, "", 5, y, 207, 2, SS_ETCHEDHORZ); }
    // Segment, device number, channel and the two state fields with their labels above.
    void Head(int cy)
    {
        // The width is the same for every panel built here; only the height varies. The rows below
        // rely on this head ending with the line at 81.
        t.cx = 216;
        t.cy = cy;
        Labelled("Название участка:", 5, DlgCtl::Edit, SCDeviceDlg::IdSegmentName, 75, 5, 136, 12, kField);
        Labelled("Номер устройства:", 5, DlgCtl::Edit, SCDeviceDlg::IdDeviceNumber, 75, 25, 50, 12, kField);
        Labelled("Канал:", 133, DlgCtl::ComboBox, SCDeviceDlg::IdChanel, 161, 25, 50, 80);
        Add(DlgCtl::Static, 0, "Состояние устройства:", 5, 51, 100, 8);
        Add(DlgCtl::Edit, SCDeviceDlg::IdDeviceState, "", 5, 61, 100, 12, kField);
        Add(DlgCtl::Static, 0, "Состояние канала:", 111, 51, 100, 8);
        Add(DlgCtl::Edit, SCDeviceDlg::IdChanelState, "", 111, 61, 100, 12, kField);
        Line(81);
    }
    // Action, its state and the statistics below the second line.
    void Tail()
    {
        // These rows stand at fixed positions, so the panel's own controls must end above 310. The
        // last row spans 359 to 373, which lies inside a dialog 378 high but below the edge of one
        // 356 high.
        Line(310);
        Labelled("Действие:", 5, DlgCtl::Edit, SCDeviceDlg::IdAction, 51, 319, 160, 12, kField | WS_GROUP);
        Labelled("Состояние:", 5, DlgCtl::Edit, SCDeviceDlg::IdActionState, 51, 339, 160, 12, kField);
        Labelled("Команд/сек:", 5, DlgCtl::Edit, SCDeviceDlg::IdCommandsPerSec, 51, 359, 40, 14, kField);
        Labelled("Ошибок/сек:", 105, DlgCtl::Edit, SCDeviceDlg::IdErrorsPerSec, 153, 359, 40, 14, kField);
    }
    // The five channel-mode buttons of one radio group at y and y + 15.
    void Modes(int y)
    {
        // WS_GROUP on this label opens the group, and none of the five buttons carries it, so both
        // rows form a single choice. The group ends at the next control with WS_GROUP, which the
        // caller must add after this call.
        Add(DlgCtl::Static, 0, "Режим:", 5, y + 2, 35, 8, WS_GROUP);
        Add(DlgCtl::RadioButton, 1537, "Выключен", 42, y, 48, 12);
        Add(DlgCtl::RadioButton, 1538, "Включен", 98, y, 48, 12);
        Add(DlgCtl::RadioButton, 1539, "Усиление", 159, y, 48, 12);
        Add(DlgCtl::Static, 0, "Фильтр 50 Гц.", 5, y + 17, 90, 8);
        Add(DlgCtl::RadioButton, 1577, "Включен", 98, y + 15, 48, 12);
        Add(DlgCtl::RadioButton, 1578, "Усиление", 159, y + 15, 48, 12);
    }
    // An edit with its up-down control.
    void Number(const char* label, int labelX, UINT edit, int x, int y, int spinX, int spinY)
    {
        Labelled(label, labelX, DlgCtl::Edit, edit, x, y, 32, 12, ES_CENTER | WS_GROUP);
        // The spin takes the id after its edit, so edit 1524 has spin 1525. Leave the following id
        // free when adding a number field.
        Add(DlgCtl::Spin, edit + 1, "", spinX, spinY, 11, 12, kSpinStyle);
    }
    // A mode edit whose label the dialog shows and hides by its id.
    void HiddenLabelNumber(const char* label, UINT labelId, UINT edit, int y)
    {
        // Unlike the labels made by Labelled, which all have id 0, this one has its own id so that
        // it can be found. The group starts at the label here, not at the edit.
        Add(DlgCtl::Static, labelId, label, 5, y, 35, 13, WS_GROUP);
        Add(DlgCtl::Edit, edit, "", 39, y, 32, 12, ES_CENTER);
        Add(DlgCtl::Spin, edit + 1, "", 65, y, 11, 12, kSpinStyle);
    }
    // Attention threshold and time, the intensity line.
    void AttentionColumn()
    {
        Number("Порог \"Внимание\":", 88, 1532, 155, 161, 181, 161);
        Labelled("Время \"Внимание\":", 88, DlgCtl::ComboBox, 1535, 155, 177, 45, 30);
        Labelled("Интенсивность:", 88, DlgCtl::Picture, 1131, 155, 194, 45, 12);
    }
    // Heating, temperature and operating hours.
    void ModuleLines()
    {
        Labelled("Подогрев:", 5, DlgCtl::Edit, 1534, 60, 259, 142, 12, kField | WS_GROUP);
        Labelled("Температура:", 5, DlgCtl::Edit, 1130, 60, 275, 60, 12, kField);
        Labelled("Наработка:", 5, DlgCtl::Edit, 1531, 60, 291, 60, 12, kField);
    }
};
}  // namespace

void SCRegisterTemplate709()
{
    Builder b;
    b.t.id = 709;
    b.Head(356);
    b.Modes(88);
    b.Labelled("Внимание:", 5, DlgCtl::Edit, 1530, 77, 121, 60, 12, kField | WS_GROUP);
    b.Add(DlgCtl::PushButton, 1536, "Сброс", 149, 121, 50, 14);
    b.Labelled("Сопротивление ЧЭ:", 5, DlgCtl::Edit, 1529, 77, 142, 60, 12, kField);
    // The number fields fill the left column and their spins end at 76, which leaves the space
    // from 88 on for the attention column and the button.
    b.Number("Порог:", 4, 1524, 40, 162, 65, 161);
    b.Number("Режим U:", 4, 1522, 39, 177, 65, 177);
    b.Number("Режим L.:", 4, 1540, 39, 193, 65, 193);
    b.Number("Режим L:", 4, 1518, 39, 209, 65, 209);
    b.Number("Режим H.:", 4, 1542, 39, 225, 65, 225);
    b.Number("Режим H:", 4, 1520, 39, 240, 65, 240);
    b.AttentionColumn();
    b.Add(DlgCtl::PushButton, 1544, "Автонастройка", 101, 225, 87, 14);
    b.ModuleLines();
    b.Tail();
    RegisterDlgTemplate(b.t);
}

void SCRegisterTemplate712()
{
    Builder b;
    b.t.id = 712;
    b.Head(356);
    b.Labelled("Тип:", 5, DlgCtl::ComboBox, 1598, 31, 88, 48, 30);
    b.Labelled("Внимание:", 105, DlgCtl::Edit, 1530, 147, 88, 60, 12, kField);
    b.Modes(107);
    b.Labelled("Сопротивление ЧЭ:", 5, DlgCtl::Edit, 1529, 77, 142, 60, 12, kField | WS_GROUP);
    b.Number("Порог:", 5, 1524, 39, 162, 65, 161);
    b.Number("Режим L:", 5, 1518, 39, 177, 65, 177);
    // These three modes have labels with ids 1599 to 1601, so their captions can disappear
    // together with the fields. The edits use the same ids as the fields with the same captions in
    // template 709.
    b.HiddenLabelNumber("Режим L.:", 1599, 1540, 193);
    b.HiddenLabelNumber("Режим H:", 1600, 1520, 209);
    b.HiddenLabelNumber("Режим H.:", 1601, 1542, 225);
    b.AttentionColumn();
    b.Add(DlgCtl::PushButton, 1602, "Тест каналов", 101, 209, 87, 14);
    b.Add(DlgCtl::PushButton, 1544, "Автонастройка", 101, 225, 87, 14);
    b.ModuleLines();
    b.Tail();
    RegisterDlgTemplate(b.t);
}

void SCRegisterTemplate702()
{
    Builder b;
    b.t.id = 702;
    b.Head(378);
    b.Add(DlgCtl::GroupBox, 1597, "Управление выходными каналами", 5, 91, 206, 89);
    // Each row takes three ids in steps of 3: row 0 has 1585 and 1586 for the buttons and 1587 for
    // the caption, row 3 has 1594 to 1596 at y 164. A fifth row would need 1597, which is the
    // group box.
    for (UINT row = 0; row < 4; ++row) {
        const int y = 104 + 20 * static_cast<int>(row);
        // WS_GROUP on every caption keeps the two buttons of a row apart from those of the other
        // rows. The last group is closed by the action field in Tail.
        b.Add(DlgCtl::Static, 1587 + 3 * row, "Static", 15, y, 96, 10, WS_GROUP);
        b.Add(DlgCtl::RadioButton, 1585 + 3 * row, "Выкл.", 117, y, 36, 10);
        b.Add(DlgCtl::RadioButton, 1586 + 3 * row, "Вкл.", 177, y, 31, 10);
    }
    b.Tail();
    RegisterDlgTemplate(b.t);
}
