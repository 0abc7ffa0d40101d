/*
 * Lays out dialog template 710 for the Ombrex dialogs as a list of items and hands it to the
 * template registry. The shared 710 head goes in first, the shared foot last, with the detector's
 * own controls between them. The dialog later finds these controls by their Id values, so an item
 * dropped here leaves its binding without a control.
 */
#include "devicedlg/SCOmbrexTemplates.h"

#include "devicedlg/SCDevDlgCommon710.h"
#include "devicedlg/SCPTPIP_Ombrex_Dlg.h"
#include "ui/CEdit.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/WinUI.h"

void SCRegisterTemplate710()
{
    using D = SCPTPIP_Ombrex_Dlg;
    // There is no UDS_AUTOBUDDY, so the spin does not pick its edit by tab order; the dialog joins
    // the two through the threshold binding.
    constexpr DWORD kSpin = UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_NOTHOUSANDS;
    DlgTemplate t;
    t.id = D::kTemplate;
    t.cx = 216;
    t.cy = 356;
    SCAddTemplate710Head(t, true);
    SCDlgAddItem(t, DlgCtl::Static, D::IdSpeedCaption, "Скорость:", 5, 90, 58, 8, SS_CENTER);
    // WS_GROUP opens a radio group that runs to the next item with the style, here the range
    // caption, so the two speed buttons exclude only each other.
    SCDlgAddItem(t, DlgCtl::RadioButton, D::IdSpeedLow, "4 м/с", 75, 90, 39, 10, WS_GROUP);
    SCDlgAddItem(t, DlgCtl::RadioButton, D::IdSpeedHigh, "8 м/с", 122, 90, 32, 10);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Дальность:", 5, 109, 40, 12, WS_GROUP);
    SCDlgAddItem(t, DlgCtl::ComboBox, D::IdRange, "", 53, 109, 48, 30);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Анти-птица:", 109, 108, 44, 12);
    SCDlgAddItem(t, DlgCtl::ComboBox, D::IdAntibird, "", 157, 108, 48, 30);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Сигнал:", 2, 135, 43, 12, SS_CENTER);
    SCDlgAddItem(t, DlgCtl::Edit, D::IdSignal, "", 53, 135, 43, 12, ES_CENTER);
    SCDlgAddItem(t, DlgCtl::Slider, D::IdBoundSlider, "", 18, 155, 138, 15);
    SCDlgAddItem(t, DlgCtl::Edit, D::IdBound, "", 158, 156, 38, 12, ES_CENTER);
    SCDlgAddItem(t, DlgCtl::Spin, D::IdBoundSpin, "", 199, 156, 11, 12, kSpin);
    SCDlgAddItem(t, DlgCtl::Static, D::IdBoundMin, "-10", 18, 171, 16, 8);
    SCDlgAddItem(t, DlgCtl::Static, D::IdBoundCaption, "Порог, Дб", 52, 171, 70, 8, SS_CENTER);
    SCDlgAddItem(t, DlgCtl::Static, D::IdBoundMax, "-3", 140, 171, 16, 8, SS_RIGHT);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Саботаж:", 5, 188, 80, 8, SS_CENTER);
    // Each pair of switches opens a group of its own; without that, choosing a fault setting would
    // clear the sabotage one.
    SCDlgAddItem(t, DlgCtl::RadioButton, D::IdSabotageOff, "Выключен", 90, 188, 50, 10, WS_GROUP);
    SCDlgAddItem(t, DlgCtl::RadioButton, D::IdSabotageOn, "Включен", 141, 188, 70, 10);
    SCDlgAddItem(t, DlgCtl::Static, 0, "Неисправность СВЧ:", 5, 203, 80, 8, SS_CENTER | WS_GROUP);
    SCDlgAddItem(t, DlgCtl::RadioButton, D::IdHFFaultOff, "Выключен", 90, 203, 50, 10, WS_GROUP);
    SCDlgAddItem(t, DlgCtl::RadioButton, D::IdHFFaultOn, "Включен", 141, 203, 70, 10);
    SCDlgAddItem(t, DlgCtl::Picture, D::IdLeds, "", 17, 225, 183, 40, WS_GROUP);
    SCAddTemplate710Foot(t);
    RegisterDlgTemplate(t);
}
