/*
 * Runs the settings dialog shared by four Ombrex models, whose differences come from constant
 * model records. The constructor ties each binding to its register write and log text, and
 * InitControls later ties the bindings to the window's controls. A parameter read fills the rows
 * through OnParamsRead, while device state replies drive the LED line, the interference warning
 * and the lock of the controls. Threshold changes come back to the dialog as a window message, so
 * that odd values can be corrected before they are accepted. That listener has to be removed
 * before the dialog goes away.
 */
#include "devicedlg/SCPTPIP_Ombrex_Dlg.h"

#include "bus/core/LCPTPIPDevice.h"
#include "devicedlg/SCDevDlgCommon710.h"
#include "devicedlg/SCOmbrexTemplates.h"
#include "platform/Format.h"

IMPLEMENT_DYNAMIC(SCPTPIP_Ombrex_Dlg, SCDevicePTPIPDlg)
IMPLEMENT_DYNAMIC(SCPTPIP_Ombrex2440_Dlg, SCPTPIP_Ombrex_Dlg)
IMPLEMENT_DYNAMIC(SCPTPIP_Ombrex2480_Dlg, SCPTPIP_Ombrex_Dlg)
IMPLEMENT_DYNAMIC(SCPTPIP_Ombrex5820_Dlg, SCPTPIP_Ombrex_Dlg)
IMPLEMENT_DYNAMIC(SCPTPIP_Ombrex5840_Dlg, SCPTPIP_Ombrex_Dlg)

namespace {
constexpr SCDevParItem kAntibird[] = {{"Откл.", 0}, {"Мин.", 1}, {"Средн.", 2}, {"Макс.", 3}};
constexpr SCDevParItem kRanges2440[] = {{"10 м.", 10}, {"15 м.", 15}, {"20 м.", 20}, {"25 м.", 25},
                                        {"30 м.", 30}, {"35 м.", 35}, {"40 м.", 40}};
constexpr SCDevParItem kRanges2480[] = {{"10 м.", 10}, {"20 м.", 20}, {"30 м.", 30}, {"40 м.", 40},
                                        {"50 м.", 50}, {"60 м.", 60}, {"70 м.", 70}, {"80 м.", 80}};
// Values here are tenths of a metre, so 25 stands for 2,5 m; the largest, 200, still fits the
// unsigned char binding.
constexpr SCDevParItem kRanges5820[] = {{"2,5 м.", 25},   {"5 м.", 50},   {"7,5 м.", 75},   {"10 м.", 100},
                                        {"12,5 м.", 125}, {"15 м.", 150}, {"17,5 м.", 175}, {"20 м.", 200}};
constexpr SCDevParItem kRanges5840[] = {{" 5 м.", 5},   {"10 м.", 10}, {"15 м.", 15}, {"20 м.", 20},
                                        {"25 м.", 25}, {"30 м.", 30}, {"35 м.", 35}, {"40 м.", 40}};

// The dialog keeps a reference to its model record and the LED line a pointer to the range table
// inside it, so these records must outlive every dialog.
const SCOmbrexModel kModel2440{"Омбрекс 24-40", SCDevParTable(kRanges2440), 4, 8, false, false};
const SCOmbrexModel kModel2480{"Омбрекс 24-80", SCDevParTable(kRanges2480), 4, 8, false, false};
const SCOmbrexModel kModel5820{"Омбрекс 5.8-20", SCDevParTable(kRanges5820), 4, 8, false, true};
const SCOmbrexModel kModel5840{"Омбрекс 5.8-40", SCDevParTable(kRanges5840), 1, 2, true, false};

constexpr const char* kAdjustment = "регулировка";

// The returned function keeps the two format pointers, not copies, so pass string literals. With
// value 1 the sabotage pair gives "регулировка (С=Вкл)"; any nonzero value picks the second text.
std::function<std::string(int)> OnOff(const char* off, const char* on)
{
    return [off, on](int value) { return StrFormat(value ? on : off, kAdjustment); };
}
}  // namespace

const SCDevParItemTable SCPTPIP_Ombrex_Dlg::kAntibirdItems = SCDevParTable(kAntibird);

SCPTPIP_Ombrex_Dlg::SCPTPIP_Ombrex_Dlg(const SCOmbrexModel& model) : SCDevicePTPIPDlg(kTemplate), m_Model(model)
{
    SCRegisterTemplate710();
    SetModelLimits();

    AddCommand(m_RdPar, MsgRdPar, [this](WPARAM code, LCPTPIPCommand* c) { OnParamsRead(code, c); });
    // The index in m_pRows is the position of the value in OnParamsRead, not the order of adding:
    // the signal takes slot 3 although it is added last. It has no write because it is only
    // displayed.
    m_pRows[0] = &AddParameter(m_Speed, SCDevRegisterWrite(m_WrSpeed, 0x00, MsgWrSpeed,
                                                           [this](int v) { return SpeedLogText(v); }));
    m_pRows[1] = &AddParameter(m_Range, SCDevRegisterWrite(m_WrRange, 0x23, MsgWrRange,
                                                           [this](int v) { return RangeLogText(v); }));
    m_pRows[2] = &AddParameter(m_Antibird, SCDevRegisterWrite(m_WrAntibird, 0x47, MsgWrAntibird, [](int v) {
        const char* text = kAntibirdItems.FindText(v);
        return StrFormat("%s (АП=%s)", kAdjustment, text ? text : "");
    }));
    m_pRows[4] = &AddParameter(m_Bound, SCDevRegisterWrite(m_WrBound, 0x40, MsgWrBound, SCDevLogFormat("%s (П=%i Дб)")));
    m_pRows[5] = &AddParameter(m_Sabotage, SCDevRegisterWrite(m_WrSabotage, 0x46, MsgWrSabotage,
                                                              OnOff("%s (С=Выкл)", "%s (С=Вкл)")));
    m_pRows[6] = &AddParameter(m_HFFault, SCDevRegisterWrite(m_WrHFFault, 0x48, MsgWrHFFault,
                                                             OnOff("%s (СВЧ=Выкл)", "%s (СВЧ=Вкл)")));
    m_pRows[3] = &AddParameter(m_Signal);
}

SCPTPIP_Ombrex_Dlg::~SCPTPIP_Ombrex_Dlg() { UnsubscribeThresholdNotice(); }

// Runs in the constructor and again in InitControls before the speed and range are bound. It takes
// the first and last range items as limits, so a table must stay sorted and must not be empty: 25
// and 200 for the 5.8-20 model.
void SCPTPIP_Ombrex_Dlg::SetModelLimits()
{
    // The range table runs from the shortest range to the longest.
    const int lo = m_Model.ranges.items[0].value, hi = m_Model.ranges.items[m_Model.ranges.count - 1].value;
    m_Speed.SetLimits(m_Model.speedLow, m_Model.speedHigh, m_Model.speedLow, m_Model.speedHigh, m_Model.speedLow);
    m_Range.SetLimits(static_cast<BYTE>(lo), static_cast<BYTE>(hi), lo, hi, lo);
}

std::string SCPTPIP_Ombrex_Dlg::RangeLogText(int value) const
{
    // Tenths of a metre read as the range list does: "2,5", "10".
    if (m_Model.rangeTenths && value % 10)
        return StrFormat("%s (Д=%u,%u м)", kAdjustment, static_cast<unsigned>(value / 10), static_cast<unsigned>(value % 10));
    // Whole metres print without a fraction: 100 in tenths gives 10, while 25 in a model that
    // counts metres stays 25.
    return StrFormat("%s (Д=%u м)", kAdjustment, static_cast<unsigned>(m_Model.rangeTenths ? value / 10 : value));
}

std::string SCPTPIP_Ombrex_Dlg::SpeedLogText(int value) const
{
    if (m_Model.movement)
        return StrFormat("%s (Перемещение=%u м)", kAdjustment, static_cast<unsigned>(value));
    return StrFormat("%s (С=%u м/с)", kAdjustment, static_cast<unsigned>(value));
}

// Sets the bits of all items up to and including the selected one, since a longer range covers the
// nearer zones too. Index 2 gives (1 << 3) - 1 = 7, the lowest three cells.
DWORD SCPTPIP_Ombrex_Dlg::RangeMask(int selected)
{
    if (selected < 0)
        return 0;
    // From index 31 on the shift would reach the full width of 32 bits, which is undefined in C++,
    // so the full mask is returned directly.
    return selected >= 31 ? 0xFFFFFFFFu : (1u << (selected + 1)) - 1;
}

// Needs the dialog window to exist, as each control is looked up by its Id. Every edit, list, spin
// and slider is subclassed before it is attached to its binding.
void SCPTPIP_Ombrex_Dlg::InitControls()
{
    SCDevColourWarningText(*this);
    m_AntibirdList.SubclassDlgItem(IdAntibird, this);
    m_Antibird.BindComboBox(kAntibirdItems, this, &m_AntibirdList);

    m_Signal.Bind(this);
    m_SignalEdit.SubclassDlgItem(IdSignal, this);
    m_Signal.AttachEdit(&m_SignalEdit);
    m_Signal.m_strUndefined = "неопр.";
    m_Signal.UpdateControls();
    m_Signal.SetFlag(SCDevParT<char>::FlagReadOnly, true);
    m_Signal.UpdateEnabled();
    m_Signal.m_strDisplayFormat = "%i Дб.";

    m_Leds.SubclassDlgItem(IdLeds, this);
    // The width is a plain field, so changing it moves nothing until the layout is recomputed and
    // the line redrawn.
    m_Leds.m_nCellWidth = 32;
    m_Leds.RecalcLayout();
    m_Leds.Redraw();

    m_BoundEdit.SubclassDlgItem(IdBound, this);
    m_BoundEdit.SetAllowedChars("0123456789-");
    // Three characters hold the longest threshold, "-12".
    m_BoundEdit.SetLimitText(3);
    m_BoundSpin.SubclassDlgItem(IdBoundSpin, this);
    // One acceleration entry, valid from second 0, makes each click move by 2, so stepping from an
    // even threshold stays on even ones.
    const UDACCEL accel{0, 2};
    m_BoundSpin.SetAccel(&accel, 1);
    m_BoundSlider.SubclassDlgItem(IdBoundSlider, this);
    m_Bound.Bind(this);
    m_Bound.AttachEdit(&m_BoundEdit);
    m_Bound.AttachSpin(&m_BoundSpin);
    m_Bound.AttachSlider(&m_BoundSlider);
    m_Bound.AttachMinMaxLabels(FindItem(IdBoundMin), FindItem(IdBoundMax));
    m_Bound.UpdateControls(0, 0);

    struct Radios {
        SCDevParT<unsigned char>& binding;
        UINT off, on;
    };
    for (const Radios& r : {Radios{m_Sabotage, IdSabotageOff, IdSabotageOn}, Radios{m_HFFault, IdHFFaultOff, IdHFFaultOn}}) {
        r.binding.Bind(this);
        r.binding.AddRadioButton(0, FindItem(r.off));
        r.binding.AddRadioButton(1, FindItem(r.on));
        r.binding.UpdateControls();
    }
    SubscribeThresholdNotice();

    // The model's part: the speed switch, the range list and the LED line's cells.
    SetModelLimits();
    m_Speed.Bind(this);
    m_Speed.AddRadioButton(m_Model.speedLow, FindItem(IdSpeedLow));
    m_Speed.AddRadioButton(m_Model.speedHigh, FindItem(IdSpeedHigh));
    m_Speed.UpdateControls();
    // The template carries the speed texts, so only the model that switches movement has to
    // replace them.
    if (m_Model.movement) {
        SetItemText(IdSpeedCaption, "Перемещение");
        SetItemText(IdSpeedLow, "1 м");
        SetItemText(IdSpeedHigh, "2 м");
    }
    m_RangeList.SubclassDlgItem(IdRange, this);
    m_Range.BindComboBox(m_Model.ranges, this, &m_RangeList);
    // The labels are set first because SetCount redraws the line. There is one cell per range
    // item: 7 for the 24-40 and 8 for the others, so bit i of the state masks matches list index
    // i.
    m_Leds.m_pLabels = &m_Model.ranges;
    m_Leds.SetCount(static_cast<int>(m_Model.ranges.count));
}

// Called from both InitControls and StartCommands. The window handle is renewed before the search,
// so a record already listed also follows the current window, and the search by address keeps it
// from being listed twice.
void SCPTPIP_Ombrex_Dlg::SubscribeThresholdNotice()
{
    m_BoundNotice.m_hWnd = m_hWnd;
    LCHWNDMessages& list = m_Bound.GetWantedListeners();
    for (DWORD i = 0; i < list.GetCount(); ++i)
        if (list.GetRecord(i) == &m_BoundNotice)
            return;
    list.AddElem(&m_BoundNotice);
}

// Does nothing when the record is not listed, so Unbind and the destructor may both call it.
// m_BoundNotice is declared after m_Bound and is destroyed before it, so without this the list
// would still hold the address of a dead record.
void SCPTPIP_Ombrex_Dlg::UnsubscribeThresholdNotice()
{
    LCHWNDMessages& list = m_Bound.GetWantedListeners();
    for (DWORD i = 0; i < list.GetCount(); ++i)
        if (list.GetRecord(i) == &m_BoundNotice) {
            // Deleting shifts the later entries, so the loop ends here; the record is listed at
            // most once.
            list.DelElem(i, 1);
            return;
        }
}

// Subscribes again because an earlier Unbind may have removed the threshold listener.
void SCPTPIP_Ombrex_Dlg::StartCommands()
{
    SetItemText(kSCDevWarningText, "");
    SubscribeThresholdNotice();
    StartReadParams();
}

bool SCPTPIP_Ombrex_Dlg::StartReadParams()
{
    // The channel is taken afresh at each start, so the read follows the channel the dialog has
    // now.
    m_RdPar.m_nChanel = GetChanel();
    m_RdPar.SetFlags(LCPTPIPCommand::FlagCyclic);
    return RunCommand(m_RdPar, PriorityCommand, true);
}

void SCPTPIP_Ombrex_Dlg::Unbind()
{
    UnsubscribeThresholdNotice();
    SCDevicePTPIPDlg::Unbind();
}

// Takes the interference state from byte 3, the lock from bit 0 of byte 4, the lit zones from byte
// 6 and the zones with interference from byte 7. The 8 passed along matches the highest index
// read, 7.
void SCPTPIP_Ombrex_Dlg::OnDeviceStateOK(LCPTPIPCommand* command)
{
    SCDevForEachStateReply(command, 8, [this](const LCPTPIPPacket& r) {
        SCDevShowInterference(*this, r[3]);
        // Zones beyond the selected range are masked out: with item 2 selected, a reply of 0x1F
        // lights only 0x07. Without a list window or a selection the mask is 0 and no cell lights.
        const DWORD mask = RangeMask(m_RangeList.GetSafeHwnd() ? m_RangeList.GetCurSel() : -1);
        m_Leds.m_dwMask = r[6] & mask;
        m_Leds.m_dwInterference = r[7] & mask;
        m_Leds.Redraw();
        // A set bit means locked, hence the inversion for EnableWindow.
        const BOOL unlocked = (r[4] & 0x01) ? FALSE : TRUE;
        for (UINT id : kLockedControls)
            if (CWndWidget* c = FindItem(id))
                c->EnableWindow(unlocked);
    });
}

void SCPTPIP_Ombrex_Dlg::OnDeviceStateLost(LCPTPIPCommand*)
{
    // A lost device shows no zone at all, the interference cells included.
    m_Leds.m_dwMask = 0;
    m_Leds.m_dwInterference = 0;
    m_Leds.Redraw();
    SetItemText(kSCDevWarningText, "");
}

void SCPTPIP_Ombrex_Dlg::OnParamsRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone) {
        // The order must be that of m_pRows, since the loop pairs the two by index.
        const int values[7] = {m_RdPar.GetSpeed(), m_RdPar.GetRange(),    m_RdPar.GetAntibird(), m_RdPar.GetSignal(),
                               m_RdPar.GetBound(), m_RdPar.GetSabotage(), m_RdPar.GetHFFault()};
        for (int i = 0; i < 7; ++i)
            TakeReadValue(*m_pRows[i], values[i]);
    } else if (code >= LCPTPIPCommand::CodeSendError && code <= LCPTPIPCommand::CodeUndefined && IsDeviceLost(command)) {
        // Values are dropped only when the read failed and the device is lost as well; a single
        // failed read leaves the last ones on screen.
        SetAllUndefined();
    }
    ShowCommandResult(code, command);
    OnCommandMessage(code, command);
}

LRESULT SCPTPIP_Ombrex_Dlg::OnBoundNotice(WPARAM code, LPARAM binding)
{
    // Only even thresholds reach the device: an odd value goes one up (-11 to -10, 11 to 12).
    auto* b = reinterpret_cast<SCDevParT<char>*>(binding);
    if (code != LCHWNDMSGS_NOTIFY || b != &m_Bound)
        return 0;
    // While the wanted value is being changed the new one is still the candidate; at other times
    // the accepted wanted value is checked.
    const int value = b->ValueToInt(b->GetPhase() == SCDevParT<char>::PhaseWanted ? b->GetCandidate() : b->GetWanted());
    // The low bit also marks negative odd numbers. Both limits, -12 and 12, are even, so adding 1
    // to an odd value between them cannot pass the upper one.
    if (value & 1)
        b->SetCandidate(static_cast<char>(value + 1));
    return 0;
}

LRESULT SCPTPIP_Ombrex_Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The notice carries its code in wParam and the address of the binding in lParam.
    if (message == MsgBoundNotice)
        return OnBoundNotice(wParam, lParam);
    return SCDevicePTPIPDlg::WindowProc(message, wParam, lParam);
}

SCPTPIP_Ombrex2440_Dlg::SCPTPIP_Ombrex2440_Dlg() : SCPTPIP_Ombrex_Dlg(kModel2440) {}
SCPTPIP_Ombrex2480_Dlg::SCPTPIP_Ombrex2480_Dlg() : SCPTPIP_Ombrex_Dlg(kModel2480) {}
SCPTPIP_Ombrex5820_Dlg::SCPTPIP_Ombrex5820_Dlg() : SCPTPIP_Ombrex_Dlg(kModel5820) {}
SCPTPIP_Ombrex5840_Dlg::SCPTPIP_Ombrex5840_Dlg() : SCPTPIP_Ombrex_Dlg(kModel5840) {}
