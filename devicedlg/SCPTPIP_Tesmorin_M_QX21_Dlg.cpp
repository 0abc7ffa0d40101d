/*
 * Runs the settings dialog for one input of a two-channel detector module. The constructor ties
 * each device command to a message code and each editable value to its write command, and
 * InitControls joins the same values to the window's controls. RefreshModule starts the reads,
 * whose handlers pass the results on to the parameter rows and the graph, while the LED lines and
 * the heater's on/off text follow the state poll. m_btHeater links the two paths: the poll writes
 * the heater state only after the heater read has set it to 1. The QX22 dialog reuses all of this
 * and replaces only the heater text.
 */
#include "devicedlg/SCPTPIP_Tesmorin_M_QX21_Dlg.h"

#include "bus/core/LCPTPIPDevice.h"
#include "devicedlg/SCDevAnalogFeed.h"
#include "devicedlg/SCTesmorinTemplates.h"
#include "platform/Format.h"

IMPLEMENT_DYNAMIC(SCPTPIP_Tesmorin_M_QX21_Dlg, SCDevicePTPIPDlg)
IMPLEMENT_DYNAMIC(SCPTPIP_Tesmorin_M_QX22_Dlg, SCPTPIP_Tesmorin_M_QX21_Dlg)

namespace {
// Used by both the heater text and the temperature field, so that a lost device reads the same in
// both.
constexpr const char* kUndefined = "неопределено";
constexpr const char* kNoHeater = "отсутствует";
}  // namespace

SCPTPIP_Tesmorin_M_QX21_Dlg::SCPTPIP_Tesmorin_M_QX21_Dlg() : SCDevicePTPIPDlg(kTemplate)
{
    SCRegisterTemplate703();
    // The callbacks capture this, so they must not run after the dialog is gone; the commands they
    // are attached to are members of the same object.
    auto on = [this](void (SCPTPIP_Tesmorin_M_QX21_Dlg::*handler)(WPARAM, LCPTPIPCommand*)) {
        return [this, handler](WPARAM code, LCPTPIPCommand* c) { (this->*handler)(code, c); };
    };
    AddCommand(m_RdHeat, MsgRdHeat, on(&SCPTPIP_Tesmorin_M_QX21_Dlg::OnHeatRead));
    AddCommand(m_RdPar, MsgRdPar, on(&SCPTPIP_Tesmorin_M_QX21_Dlg::OnParamsRead));
    // The row's address is kept because the read handlers and OnWriteResult pick values by row, so
    // a row must stay in place for the dialog's life.
    m_pLevel = &AddParameter(m_Level, SCDevChanelWrite(m_WrLevel, MsgWrLevel, SCDevLogFormat("%s (L=%u)")));
    AddCommand(m_RdMod, MsgRdMod, on(&SCPTPIP_Tesmorin_M_QX21_Dlg::OnModesRead));
    m_pModeF = &AddParameter(m_ModeF, SCDevChanelWrite(m_WrModeF, MsgWrModeF, SCDevLogFormat("%s (F=%u)")));
    m_pModeA = &AddParameter(m_ModeA, SCDevChanelWrite(m_WrModeA, MsgWrModeA, SCDevLogFormat("%s (A=%u)")));
    m_pModeH = &AddParameter(m_ModeH, SCDevChanelWrite(m_WrModeH, MsgWrModeH, SCDevLogFormat("%s (H=%u)")));
    AddCommand(m_RdAnalog, MsgRdAnalog, on(&SCPTPIP_Tesmorin_M_QX21_Dlg::OnAnalogRead));
    AddCommand(m_Test, MsgTest, on(&SCPTPIP_Tesmorin_M_QX21_Dlg::OnTestDone));
    // Added without a write command: the temperature only ever comes from the device.
    m_pTemperature = &AddParameter(m_Temperature);
}

void SCPTPIP_Tesmorin_M_QX21_Dlg::InitControls()
{
    // Holds references to the dialog's own members, so one loop can wire them all. A null slider
    // means the value has no slider and no range labels.
    struct Row {
        SCDevParT<unsigned char>& binding;
        LCEditEx& edit;
        UINT editId;
        const char* chars;
        UINT limit;
        CSpinButtonCtrl& spin;
        LCSliderCtrl* slider;
        UINT sliderId, minId, maxId;
    };
    // Two digits cover the ranges 0 to 99 and 0 to 65; modes A and H run from 1 to 3, so a single
    // character out of "123" is enough.
    const Row rows[] = {
        {m_Level, m_LevelEdit, IdLevel, "0123456789", 2, m_LevelSpin, &m_LevelSlider, IdLevelSlider, IdLevelMin, IdLevelMax},
        {m_ModeF, m_ModeFEdit, IdModeF, "0123456789", 2, m_ModeFSpin, &m_ModeFSlider, IdModeFSlider, IdModeFMin, IdModeFMax},
        {m_ModeA, m_ModeAEdit, IdModeA, "123", 1, m_ModeASpin, nullptr, 0, 0, 0},
        {m_ModeH, m_ModeHEdit, IdModeH, "123", 1, m_ModeHSpin, nullptr, 0, 0, 0},
    };
    for (const Row& r : rows) {
        r.binding.Bind(this);
        r.edit.SubclassDlgItem(r.editId, this);
        r.edit.SetAllowedChars(r.chars);
        r.binding.AttachEdit(&r.edit);
        r.edit.SetLimitText(r.limit);
        // Each spin control's id must be its edit's id plus one, as with 1086 and 1087;
        // renumbering one without the other breaks the wiring.
        r.spin.SubclassDlgItem(r.editId + 1, this);
        r.binding.AttachSpin(&r.spin);
        if (r.slider) {
            r.slider->SubclassDlgItem(r.sliderId, this);
            r.binding.AttachSlider(r.slider);
            r.binding.AttachMinMaxLabels(FindItem(r.minId), FindItem(r.maxId));
        }
        r.binding.UpdateControls();
    }
    m_Temperature.Bind(this);
    m_TemperatureEdit.SubclassDlgItem(IdTemperature, this);
    // For a standard Windows edit control a limit of 0 means the greatest possible length, not an
    // empty field.
    m_TemperatureEdit.SetLimitText(0);
    m_Temperature.AttachEdit(&m_TemperatureEdit);
    m_Temperature.m_strUndefined = kUndefined;
    m_Temperature.UpdateControls();
    m_Temperature.SetFlag(SCDevParT<char>::FlagReadOnly, true);
    m_Temperature.UpdateEnabled();
    m_Temperature.m_strDisplayFormat = "%i °C";

    m_LevelLeds.SubclassDlgItem(IdLevelLeds, this);
    m_ModeFLeds.SubclassDlgItem(IdModeFLeds, this);
    m_Graph.SubclassDlgItem(IdGraph, this);
    SetupAnalogGraph(m_Graph, 100, 0, 255);
}

void SCPTPIP_Tesmorin_M_QX21_Dlg::Refresh() { RefreshModule(); }

// Returns true only when the reads were started, which the QX22 refresh relies on. The input list
// is refilled before the test of bound, so it is up to date even when this binding cannot be read.
bool SCPTPIP_Tesmorin_M_QX21_Dlg::RefreshModule()
{
    // The module's third input is never shown: such a binding returns to input 0.
    if (m_Record.kind == LCPTPIPDevice::KindInput && m_Record.index == 2)
        m_Record.kind = -1;
    const bool bound = RefreshBound();
    LCPTPIPDevice* device = m_Record.device;
    if (m_dwPending == PendingRefresh || !device)
        return false;
    // A module offers all its inputs but the last one.
    if (m_ChanelList.GetSafeHwnd()) {
        const DWORD inputs = device->GetChanelCount(LCPTPIPDevice::KindInput);
        m_ChanelList.ResetContent();
        // Written as i + 1 < inputs because the count is unsigned: inputs - 1 would wrap to a huge
        // number for 0 inputs. With 3 inputs the list gets 0 and 1, with 0 or 1 it stays empty.
        for (DWORD i = 0; i + 1 < inputs; ++i)
            m_ChanelList.AddString(device->GetChanel(LCPTPIPDevice::KindInput, i)->GetName().c_str());
        m_ChanelList.SetCurSel(m_Record.index);
    }
    ResetAnalogGraph("Сигнал", m_Graph);
    if (!bound)
        return false;
    // The upper 16 bits of the serial number tell whether the module can have a heater at all:
    // 0xA1B40005 >> 16 gives 0xA1B4, a match.
    if ((device->GetSerial() >> 16) == kHeaterSerial) {
        // Cleared before the read starts, so the state poll leaves the heater text alone until
        // OnHeatRead confirms a heater.
        m_btHeater = 0;
        StartReadHeat();
    } else {
        SetItemText(IdHeater, kNoHeater);
    }
    StartReadParams();
    StartReadModes();
    StartReadAnalog();
    return true;
}

void SCPTPIP_Tesmorin_M_QX21_Dlg::Unbind()
{
    SCDevicePTPIPDlg::Unbind();
    m_Graph.SetCapacity(0);
}

// Names no channel, unlike the parameter, mode and analog reads.
bool SCPTPIP_Tesmorin_M_QX21_Dlg::StartReadHeat() { return RunCommand(m_RdHeat, PriorityPoll, true); }

bool SCPTPIP_Tesmorin_M_QX21_Dlg::StartReadParams()
{
    m_RdPar.m_nChanel = GetChanel();
    // The step through BYTE stops sign extension: a channel of -1 goes out as 0xFF, not as
    // 0xFFFFFFFF.
    m_RdPar.SetArgument(0, static_cast<DWORD>(static_cast<BYTE>(GetChanel())));
    return RunCommand(m_RdPar, PriorityPoll, true);
}

bool SCPTPIP_Tesmorin_M_QX21_Dlg::StartReadModes()
{
    m_RdMod.SetChanel(GetChanel());
    return RunCommand(m_RdMod, PriorityPoll, true);
}

bool SCPTPIP_Tesmorin_M_QX21_Dlg::StartReadAnalog()
{
    m_RdAnalog.SetChanel(GetChanel());
    // The flag is set before the command is run. This read also has its own priority, apart from
    // the PriorityPoll of the other reads.
    m_RdAnalog.SetFlags(LCPTPIPCommand::FlagCyclic);
    return RunCommand(m_RdAnalog, PriorityAnalog, true);
}

bool SCPTPIP_Tesmorin_M_QX21_Dlg::StartChannelTest()
{
    return RunDeviceChange(m_Test);
}

// Shifts ones in from the left of the low byte: level 3 gives 0xFF00 >> 3 = 0x1FE0, whose low byte
// 0xE0 has the three top bits set, and level 0 gives 0. The test for 8 and above is needed because
// a longer shift loses cells again: 9 would give 0x7F.
DWORD SCPTPIP_Tesmorin_M_QX21_Dlg::LevelMask(unsigned level)
{
    return level >= 8 ? 0xFFu : (0xFF00u >> level) & 0xFFu;
}

void SCPTPIP_Tesmorin_M_QX21_Dlg::OnDeviceStateOK(LCPTPIPCommand* command)
{
    const bool second = GetChanel() == 1;
    for (DWORD i = 0; command && i < command->GetFrameCount(); ++i) {
        const LCPTPIPFrame* frame = command->GetFrame(i);
        const LCPTPIPPacket& rq = frame->GetRequestPacket();
        const LCPTPIPPacket& r = frame->GetReplyPacket();
        // Only the exchange with request code 0x8C and reply code 0x9C is decoded. The length
        // tests come first, since the code below reads the reply up to byte 10.
        if (rq.GetLength() < 3 || rq[2] != 0x8C || r.GetLength() < 11 || r[2] != 0x9C)
            continue;
        // One byte serves both channels: 0x5A gives 10 for the first and 5 for the second.
        m_ModeFLeds.SetModeCode(second ? r[7] >> 4 : r[7] & 0x0F);
        const unsigned level = second ? r[10] >> 4 : r[9] & 0x0F;
        // Level 15 leaves the LED line as it was; levels 8 to 14 light all eight cells.
        if (level != 15) {
            m_LevelLeds.m_dwMask = LevelMask(level);
            m_LevelLeds.Redraw();
        }
        if (m_btHeater == 1)
            SetItemText(IdHeater, (r[8] & 0x10) ? "включен" : "выключен");
    }
}

// Touches only what the poll draws. The parameter rows become undefined in the read handlers, when
// their own commands fail on a lost device.
void SCPTPIP_Tesmorin_M_QX21_Dlg::OnDeviceStateLost(LCPTPIPCommand*)
{
    m_ModeFLeds.SetPosition0();
    m_LevelLeds.m_dwMask = 0;
    m_LevelLeds.Redraw();
    SetItemText(IdHeater, kUndefined);
}

// Relies on the numeric order of the codes between CodeSendError and CodeUndefined. A failure
// alone is not enough: unless the device is lost, the read handlers keep the last values on show.
bool SCPTPIP_Tesmorin_M_QX21_Dlg::IsLostFailure(WPARAM code, LCPTPIPCommand* command) const
{
    return code >= LCPTPIPCommand::CodeSendError && code <= LCPTPIPCommand::CodeUndefined && IsDeviceLost(command);
}

void SCPTPIP_Tesmorin_M_QX21_Dlg::OnHeatRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone) {
        // A value of 1 writes no text here; it only lets the next state poll show on or off. Any
        // other value means there is no heater.
        if (m_RdHeat.GetValue(0) == 1)
            m_btHeater = 1;
        else
            SetItemText(IdHeater, kNoHeater);
    } else if (IsLostFailure(code, command)) {
        SetItemText(IdHeater, kUndefined);
    }
    // The completion handlers in this class pass the code on to the base at their end, whatever
    // the result was, so a new branch must not return before this call.
    OnCommandMessage(code, command);
}

void SCPTPIP_Tesmorin_M_QX21_Dlg::OnParamsRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone) {
        TakeReadValue(*m_pLevel, m_RdPar.GetLevel());
        m_pTemperature->SetDeviceRaw(m_RdPar.GetTemperature());
    } else if (IsLostFailure(code, command)) {
        m_pLevel->SetUndefined();
        m_pTemperature->SetUndefined();
    }
    OnCommandMessage(code, command);
}

void SCPTPIP_Tesmorin_M_QX21_Dlg::OnModesRead(WPARAM code, LCPTPIPCommand* command)
{
    // The order must match the values in the mode reply: 0 is F, 1 is A and 2 is H.
    SCDevParamRow* rows[] = {m_pModeF, m_pModeA, m_pModeH};
    if (code == LCPTPIPCommand::CodeDone) {
        for (DWORD i = 0; i < 3; ++i)
            TakeReadValue(*rows[i], m_RdMod.GetValue(i));
    } else if (IsLostFailure(code, command)) {
        for (SCDevParamRow* row : rows)
            row->SetUndefined();
    }
    OnCommandMessage(code, command);
}

void SCPTPIP_Tesmorin_M_QX21_Dlg::OnAnalogRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone)
        SCDevFeedAnalogGraph(m_RdAnalog, m_Graph, m_pHost);
    OnCommandMessage(code, command);
}

void SCPTPIP_Tesmorin_M_QX21_Dlg::OnTestDone(WPARAM code, LCPTPIPCommand* command)
{
    ShowCommandResult(code, command);
    OnCommandMessage(code, command);
}

// Rows are told apart by address. The level row skips the marking and is left to the base handler,
// which runs for every row.
void SCPTPIP_Tesmorin_M_QX21_Dlg::OnWriteResult(SCDevParamRow& row, WPARAM code, LCPTPIPCommand* command)
{
    // A mode write leaves its value undefined after every failure, an abort included.
    if (&row != m_pLevel && code >= LCPTPIPCommand::CodeAborted && code <= LCPTPIPCommand::CodeUndefined)
        row.SetUndefined();
    SCDevicePTPIPDlg::OnWriteResult(row, code, command);
}

LRESULT SCPTPIP_Tesmorin_M_QX21_Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The high word holds the notification code, so other notices from the button do not start a
    // test.
    if (message == WM_COMMAND && LOWORD(wParam) == IdTest && HIWORD(wParam) == BN_CLICKED) {
        StartChannelTest();
        return 0;
    }
    return SCDevicePTPIPDlg::WindowProc(message, wParam, lParam);
}

void SCPTPIP_Tesmorin_M_QX22_Dlg::Refresh()
{
    // Comes after RefreshModule, which may just have written that the heater is absent; a refresh
    // that stopped early writes nothing here.
    if (RefreshModule())
        SetItemText(IdHeater, "присутствует");
}
