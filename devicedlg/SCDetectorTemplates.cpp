/*
 * Builds the layouts as DlgTemplate data and registers them under ids 704 to 707. Each registering
 * function makes a Builder, whose constructor adds the common head rows, then appends its own
 * controls and calls Finish, which adds the graph and the foot and hands the template over.
 * Nothing is registered before Finish. Controls are stored in the order of the calls, and the
 * radio groups depend on that order.
 */
#include "devicedlg/SCDetectorTemplates.h"

#include "devicedlg/SCDevDlgCommon710.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/CEdit.h"
#include "ui/WinUI.h"

namespace {
// There is no UDS_AUTOBUDDY here, so a spin does not take the preceding edit by itself;
// SCDevParT::AttachSpin pairs them. UDS_NOTHOUSANDS keeps separators out of the edit, whose text
// is parsed as a plain integer.
constexpr DWORD kSpinStyle = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
constexpr DWORD kField = ES_READONLY | ES_CENTER;

struct Builder {
    DlgTemplate t;

    Builder(UINT id, bool warning)
    {
        t.id = id;
        t.cx = 216;
        t.cy = 356;
        SCAddTemplate710Head(t, warning);
    }
    void Add(DlgCtl kind, UINT id, const char* text, int x, int y, int cx, int cy, DWORD style = 0)
    {
        SCDlgAddItem(t, kind, id, text, x, y, cx, cy, style);
    }
    // The graph above the foot rows, then the foot.
    void Finish()
    {
        // The graph covers y 215 to 303 and the foot begins with its line at 310, so a dialog's
        // own rows have to end above 215.
        Add(DlgCtl::Picture, 1141, "", 5, 215, 206, 88);
        SCAddTemplate710Foot(t);
        RegisterDlgTemplate(t);
    }
};
}  // namespace

void SCRegisterTemplate705()
{
    Builder b(705, true);
    b.Add(DlgCtl::Static, 0, "Режим применения:", 5, 100, 80, 8, SS_CENTER);
    // WS_GROUP opens a radio group that runs to the next control with the style, here the slider
    // 1171. Without both marks, 1168 and 1169 would not form a group of their own.
    b.Add(DlgCtl::RadioButton, 1168, "Штора", 90, 100, 50, 10, WS_GROUP);
    b.Add(DlgCtl::RadioButton, 1169, "Площадь", 141, 100, 70, 10);
    b.Add(DlgCtl::Slider, 1171, "", 19, 118, 138, 15, WS_GROUP);
    b.Add(DlgCtl::Static, 1174, "-6", 19, 134, 16, 8);
    b.Add(DlgCtl::Static, 0, "Порог", 53, 134, 70, 8, SS_CENTER);
    b.Add(DlgCtl::Static, 1173, "+6", 141, 134, 16, 8, SS_RIGHT);
    b.Add(DlgCtl::Edit, 1170, "", 159, 119, 38, 12, ES_CENTER);
    b.Add(DlgCtl::Spin, 1172, "", 200, 119, 11, 12, kSpinStyle);
    b.Add(DlgCtl::Static, 0, "Сигнал:", 11, 150, 37, 12, SS_CENTER);
    b.Add(DlgCtl::Edit, 1572, "", 52, 150, 43, 12, ES_CENTER);
    b.Add(DlgCtl::Static, 0, "Дальность:", 122, 150, 50, 12, SS_CENTER);
    b.Add(DlgCtl::ComboBox, 1175, "", 174, 150, 36, 30);
    b.Add(DlgCtl::PushButton, 1176, "Сохранить", 83, 180, 50, 14);
    b.Finish();
}

void SCRegisterTemplate704()
{
    Builder b(704, false);
    b.Add(DlgCtl::Static, 0, "Пороги:", 91, 77, 32, 8, SS_CENTER);
    struct Row {
        UINT edit;
        UINT device;
        const char* caption;
        int y;
    };
    // Each row takes five consecutive ids counted from its edit: for 1142 the spin is 1143, the
    // slider 1144 and the end labels 1145 and 1146. The next row starts at 1147, so ids cannot be
    // inserted between. The read-only fields are numbered apart, 1157 to 1159.
    const Row rows[] = {{1152, 1157, "Положительный", 86}, {1142, 1158, "Малый", 112}, {1147, 1159, "Большой", 138}};
    for (const Row& r : rows) {
        b.Add(DlgCtl::Slider, r.edit + 2, "", 5, r.y, 138, 15);
        b.Add(DlgCtl::Static, r.edit + 3, "Min", 5, r.y + 15, 16, 8);
        b.Add(DlgCtl::Static, 0, r.caption, 39, r.y + 15, 70, 8, SS_CENTER);
        b.Add(DlgCtl::Static, r.edit + 4, "Max", 127, r.y + 15, 16, 8, SS_RIGHT);
        b.Add(DlgCtl::Edit, r.edit, "", 149, r.y + 1, 32, 12, ES_CENTER);
        b.Add(DlgCtl::Spin, r.edit + 1, "", 177, r.y + 1, 11, 12, kSpinStyle);
        b.Add(DlgCtl::Edit, r.device, "", 183, r.y + 1, 28, 12, kField);
    }
    b.Add(DlgCtl::Static, 0, "Владелец управления порогами:", 5, 166, 130, 8);
    b.Add(DlgCtl::Static, 0, "центральная станция", 135, 166, 46, 18, SS_CENTER);
    // The space after the hyphen is where word wrap breaks the caption to fit its 28 units.
    b.Add(DlgCtl::Static, 0, "устрой- ство", 183, 166, 28, 18, SS_CENTER);
    // The two owner buttons carry no text: each stands under its column of edits, with its caption
    // below it.
    b.Add(DlgCtl::RadioButton, 1160, "", 159, 158, 10, 8, WS_GROUP);
    b.Add(DlgCtl::RadioButton, 1161, "", 191, 158, 10, 8);
    // WS_GROUP on this label closes the group of 1160 and 1161.
    b.Add(DlgCtl::Static, 0, "Напряжение КТ:", 5, 196, 56, 13, WS_GROUP);
    b.Add(DlgCtl::Edit, 1177, "", 61, 197, 28, 12, ES_READONLY);
    b.Add(DlgCtl::Static, 0, "В", 91, 196, 8, 13);
    b.Add(DlgCtl::Static, 0, "Версия ПО устройства:", 140, 194, 42, 18, SS_CENTER);
    b.Add(DlgCtl::Edit, 1162, "", 183, 197, 28, 12, ES_READONLY);
    b.Finish();
}

void SCRegisterSirvelTemplates()
{
    // Both models share control ids and positions; the template id, the mode caption and the two
    // mode texts are what differ. A layout change here therefore reaches 706 and 707 alike.
    for (const bool model600 : {false, true}) {
        Builder b(model600 ? 707 : 706, true);
        b.Add(DlgCtl::Static, 0, "Сигнал:", 5, 90, 40, 12);
        b.Add(DlgCtl::Edit, 1572, "", 47, 89, 43, 12, kField);
        b.Add(DlgCtl::Static, 0, "Уровень сигнала:", 100, 90, 66, 12);
        b.Add(DlgCtl::Edit, 1573, "", 168, 89, 43, 12, kField);
        b.Add(DlgCtl::Static, 0, "Литера:", 5, 108, 80, 8, SS_CENTER);
        b.Add(DlgCtl::RadioButton, 1500, "Первая", 90, 108, 40, 10, WS_GROUP);
        b.Add(DlgCtl::RadioButton, 1501, "Вторая", 131, 108, 40, 10);
        b.Add(DlgCtl::RadioButton, 1502, "Третья", 172, 108, 40, 10);
        b.Add(DlgCtl::Static, 0, model600 ? "Режим настройки:" : "Режим применения:", 5, 123, 80, 8, SS_CENTER);
        // This WS_GROUP ends the group 1500 to 1502 and starts 1503 and 1504. Without it the five
        // buttons would be one group, and choosing a mode would clear the choice above.
        b.Add(DlgCtl::RadioButton, 1503, model600 ? "Ручной" : "Забор", 90, 123, 50, 10, WS_GROUP);
        b.Add(DlgCtl::RadioButton, 1504, model600 ? "Автоматический" : "Козырек", 141, 123, 70, 10);
        b.Add(DlgCtl::Slider, 1505, "", 18, 140, 138, 15, WS_GROUP);
        b.Add(DlgCtl::Edit, 1509, "", 158, 141, 38, 12, ES_CENTER);
        b.Add(DlgCtl::Spin, 1510, "", 199, 141, 11, 12, kSpinStyle);
        b.Add(DlgCtl::Static, 1506, "-10", 18, 156, 16, 8);
        b.Add(DlgCtl::Static, 1508, "Порог", 52, 156, 70, 8, SS_CENTER);
        b.Add(DlgCtl::Static, 1507, "-3", 140, 156, 16, 8, SS_RIGHT);
        b.Add(DlgCtl::Static, 0, "Режим юстировки:", 5, 172, 80, 8, SS_CENTER);
        b.Add(DlgCtl::RadioButton, 1511, "Выключен", 90, 172, 50, 10, WS_GROUP);
        b.Add(DlgCtl::RadioButton, 1512, "Включен", 141, 172, 70, 10);
        b.Add(DlgCtl::PushButton, 1176, "Сохранить", 83, 190, 50, 14, WS_GROUP);
        b.Finish();
    }
}
