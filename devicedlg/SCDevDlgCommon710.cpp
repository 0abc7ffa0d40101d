/*
 * Provides the common rows as template data and the warning text's colour and content on a live
 * dialog. The template functions append items and need no window, while the colour and text
 * functions act on controls that already exist. Both sides meet at control 1513, which is in a
 * template only when its head was built with the warning.
 */
#include "devicedlg/SCDevDlgCommon710.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "devicedlg/SCDeviceDlg.h"
#include "ui/CEdit.h"
#include "ui/WinUI.h"

namespace {
constexpr DWORD kField = ES_READONLY | ES_CENTER;
}  // namespace

void SCDlgAddItem(DlgTemplate& t, DlgCtl kind, UINT id, const char* text, int x, int y, int cx, int cy, DWORD style)
{
    t.items.push_back(DlgItem{kind, id, text, x, y, cx, cy, style});
}

void SCDlgAddLine(DlgTemplate& t, int y) { SCDlgAddItem(t, DlgCtl::Static, 0, "", 5, y, 207, 1, SS_ETCHEDHORZ); }

void SCAddTemplate710Head(DlgTemplate& t, bool warning)
{
    SCDlgAddItem(t, DlgCtl::Static, 0, "Название участка:", 5, 5, 68, 13);
    SCDlgAddItem(t, DlgCtl::Edit, SCDeviceDlg::IdSegmentName, "", 75, 5, 136, 12, kField);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Номер устройства:", 5, 25, 68, 13);
    SCDlgAddItem(t, DlgCtl::Edit, SCDeviceDlg::IdDeviceNumber, "", 75, 25, 50, 12, kField);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Канал:", 133, 25, 28, 13);
    SCDlgAddItem(t, DlgCtl::ComboBox, SCDeviceDlg::IdChanel, "", 161, 25, 50, 80);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Состояние устройства:", 5, 45, 100, 13);
    SCDlgAddItem(t, DlgCtl::Edit, SCDeviceDlg::IdDeviceState, "", 5, 61, 100, 12, kField);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Состояние канала:", 111, 45, 100, 13);
    SCDlgAddItem(t, DlgCtl::Edit, SCDeviceDlg::IdChanelState, "", 111, 61, 100, 12, kField);
    // The text fits exactly between the channel state field, which ends at 61 + 12 = 73, and the
    // line at 81.
    if (warning)
        SCDlgAddItem(t, DlgCtl::Static, kSCDevWarningText, "", 111, 73, 100, 8, SS_CENTER);
    SCDlgAddLine(t, 81);
}

void SCAddTemplate710Foot(DlgTemplate& t)
{
    SCDlgAddLine(t, 310);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Действие:", 5, 318, 45, 13, WS_GROUP);
    SCDlgAddItem(t, DlgCtl::Edit, SCDeviceDlg::IdAction, "", 51, 319, 160, 12, kField);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Состояние:", 5, 338, 45, 13);
    SCDlgAddItem(t, DlgCtl::Edit, SCDeviceDlg::IdActionState, "", 51, 339, 160, 12, kField);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Команд/сек:", 5, 358, 45, 13);
    SCDlgAddItem(t, DlgCtl::Edit, SCDeviceDlg::IdCommandsPerSec, "", 51, 359, 40, 14, kField);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Ошибок/сек:", 105, 358, 45, 13);
    SCDlgAddItem(t, DlgCtl::Edit, SCDeviceDlg::IdErrorsPerSec, "", 153, 359, 40, 14, kField);
}

void SCDevSetTextColour(CWndWidget* control, COLORREF colour)
{
    // A null control, or one without a widget, is passed over, so colouring does nothing where the
    // control is absent.
    QWidget* w = control ? control->GetWidget() : nullptr;
    if (!w)
        return;
    QPalette p = w->palette();
    // A COLORREF holds red in its lowest byte, then green, then blue: 0x0000F0 gives red 240,
    // green 0 and blue 0.
    const QColor c(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    // A palette keeps a separate colour for each group; setting just one would let the text change
    // colour when the window loses focus or is disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::WindowText, c);
    w->setPalette(p);
}

COLORREF SCDevGetTextColour(const CWndWidget* control)
{
    const QWidget* w = control ? control->GetWidget() : nullptr;
    // This 0 is also the value of black, so a caller cannot tell a missing control from black
    // text.
    if (!w)
        return 0;
    const QColor c = w->palette().color(QPalette::WindowText);
    return static_cast<COLORREF>(c.red()) | static_cast<COLORREF>(c.green()) << 8 | static_cast<COLORREF>(c.blue()) << 16;
}

void SCDevColourWarningText(SCDeviceDlg& dlg) { SCDevSetTextColour(dlg.FindItem(kSCDevWarningText), kSCDevWarningColour); }

// The empty text removes an earlier warning once the bit clears: 0x03 shows it, 0x01 takes it
// away.
void SCDevShowInterference(SCDeviceDlg& dlg, BYTE r3) { dlg.SetItemText(kSCDevWarningText, (r3 & 0x02) ? "Помеха" : ""); }
