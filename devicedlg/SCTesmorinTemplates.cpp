#include "devicedlg/SCTesmorinTemplates.h"

#include "devicedlg/SCDeviceDlg.h"
#include "ui/CEdit.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/DlgTemplate.h"

namespace {
constexpr DWORD kSpinStyle = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// A drop-down combo's height is its list's.
constexpr int kComboList = 60;

struct Builder {
    DlgTemplate t;
    void Add(DlgCtl kind, UINT id, const char* text, int x, int y, int cx, int cy, DWORD style = 0)
    {
        t.items.push_back(DlgItem{kind, id, text, x, y, cx, cy, style});
    }
    // Segment, device number, channel and the two state fields.
    void Head()
    {
        Add(DlgCtl::Static, 0, "Название участка:", 5, 7, 68, 8);
        Add(DlgCtl::Edit, SCDeviceDlg::IdSegmentName, "", 75, 5, 136, 12, ES_READONLY);
        Add(DlgCtl::Static, 0, "Номер устройства:", 5, 23, 68, 8);
        Add(DlgCtl::Edit, SCDeviceDlg::IdDeviceNumber, "", 75, 21, 50, 12, ES_READONLY);
        Add(DlgCtl::Static, 0, "Канал:", 133, 23, 26, 8);
        Add(DlgCtl::ComboBox, SCDeviceDlg::IdChanel, "", 161, 21, 50, kComboList);
        Add(DlgCtl::Static, 0, "Состояние устройства:", 5, 38, 100, 8);
        Add(DlgCtl::Edit, SCDeviceDlg::IdDeviceState, "", 5, 48, 100, 12, ES_READONLY);
        Add(DlgCtl::Static, 0, "Состояние канала:", 111, 38, 100, 8);
        Add(DlgCtl::Edit, SCDeviceDlg::IdChanelState, "", 111, 48, 100, 12, ES_READONLY);
    }
    // A value with slider, edit, spin and its range labels, the label above.
    void SliderRow(const char* label, UINT edit, int y)
    {
        Add(DlgCtl::Static, 0, label, 5, y, 70, 8);
        Add(DlgCtl::Slider, edit + 2, "", 5, y + 11, 150, 15);
        Add(DlgCtl::Edit, edit, "", 160, y + 12, 38, 12);
        Add(DlgCtl::Spin, edit + 1, "", 199, y + 12, 11, 12, kSpinStyle);
        Add(DlgCtl::Static, edit + 3, "Min", 8, y + 27, 20, 8);
        Add(DlgCtl::Static, edit + 4, "Max", 135, y + 27, 20, 8);
    }
    // Action, its state and the statistics.
    void Tail(int y)
    {
        Add(DlgCtl::Static, 0, "Действие:", 5, y + 2, 45, 8);
        Add(DlgCtl::Edit, SCDeviceDlg::IdAction, "", 51, y, 160, 12, ES_READONLY);
        Add(DlgCtl::Static, 0, "Состояние:", 5, y + 18, 45, 8);
        Add(DlgCtl::Edit, SCDeviceDlg::IdActionState, "", 51, y + 16, 160, 12, ES_READONLY);
        Add(DlgCtl::Static, 0, "Команд/сек:", 5, y + 34, 45, 8);
        Add(DlgCtl::Edit, SCDeviceDlg::IdCommandsPerSec, "", 51, y + 32, 40, 12, ES_READONLY);
        Add(DlgCtl::Static, 0, "Ошибок/сек:", 111, y + 34, 45, 8);
        Add(DlgCtl::Edit, SCDeviceDlg::IdErrorsPerSec, "", 157, y + 32, 40, 12, ES_READONLY);
    }
};
}  // namespace

void SCRegisterTemplate703()
{
    Builder b;
    b.t.id = 703;
    b.t.cx = 216;
    b.t.cy = 378;
    b.Head();
    b.SliderRow("Чувствительность:", 1086, 66);
    b.Add(DlgCtl::Picture, 1069, "", 78, 64, 132, 11);
    b.SliderRow("Режим F:", 1132, 106);
    b.Add(DlgCtl::Picture, 1131, "", 78, 103, 132, 13);
    b.Add(DlgCtl::Static, 0, "Режим A:", 5, 150, 35, 8);
    b.Add(DlgCtl::Edit, 1137, "", 42, 148, 20, 12);
    b.Add(DlgCtl::Spin, 1138, "", 62, 148, 11, 12, kSpinStyle);
    b.Add(DlgCtl::Static, 0, "Режим H:", 111, 150, 35, 8);
    b.Add(DlgCtl::Edit, 1139, "", 148, 148, 20, 12);
    b.Add(DlgCtl::Spin, 1140, "", 168, 148, 11, 12, kSpinStyle);
    b.Add(DlgCtl::Static, 0, "Температура:", 5, 168, 50, 8);
    b.Add(DlgCtl::Edit, 1130, "", 56, 166, 50, 12, ES_READONLY);
    b.Add(DlgCtl::Static, 0, "Подогрев:", 111, 168, 36, 8);
    b.Add(DlgCtl::Edit, 1540, "", 148, 166, 63, 12, ES_READONLY);
    b.Add(DlgCtl::PushButton, 1602, "Тест каналов", 5, 184, 70, 14);
    b.Add(DlgCtl::Picture, 1141, "", 5, 204, 206, 88);
    b.Tail(300);
    RegisterDlgTemplate(b.t);
}

void SCRegisterTemplate701()
{
    Builder b;
    b.t.id = 701;
    b.t.cx = 216;
    b.t.cy = 356;
    b.Head();
    b.SliderRow("Чувствительность:", 1086, 66);
    b.SliderRow("Контроль ЧЭ:", 1132, 106);
    b.Add(DlgCtl::Picture, 1131, "", 78, 103, 132, 13);
    b.Add(DlgCtl::MultiLineEdit, 1170, "", 5, 146, 206, 28, ES_READONLY);
    b.Add(DlgCtl::Picture, 1141, "", 5, 180, 206, 88);
    b.Tail(276);
    RegisterDlgTemplate(b.t);
}
