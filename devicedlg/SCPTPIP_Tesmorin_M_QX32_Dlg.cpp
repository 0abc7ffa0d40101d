/*
 * Wires the QX32 dialog's commands to its parameter rows and keeps the channel block in step with
 * the type of the selected channel. The constructor pairs write commands with rows and gives read
 * commands their handlers; Refresh lays out the block and starts two cyclic reads. Poll answers
 * reach OnChanelStatus, which posts a message when the type bit changes, and WindowProc turns that
 * message into another Refresh. Auto-tune shares its running flag with the base class, which sets
 * it from the poll.
 */
#include "devicedlg/SCPTPIP_Tesmorin_M_QX32_Dlg.h"

#include "bus/core/LCPTPIPDevice.h"
#include "devicedlg/SCTesmorinQX3xTemplates.h"
#include "platform/Format.h"

IMPLEMENT_DYNAMIC(SCPTPIP_Tesmorin_M_QX32_Dlg, SCPTPIP_Tesmorin_M_QX3x_Dlg)

namespace {
// Values are tenths of a second, so 25 reads as 2,5 сек. They match the values of kMinutes one for
// one, which lets the list be rebound without changing the stored number.
constexpr SCDevParItem kSecondItems[] = {
    {"0,5 сек. ", 5},  {"   1 сек.", 10}, {"1,5 сек. ", 15}, {"   2 сек.", 20}, {"2,5 сек. ", 25},
    {"   3 сек.", 30}, {"3,5 сек. ", 35}, {"   4 сек.", 40}, {"4,5 сек. ", 45}, {"   5 сек.", 50},
    {"5,5 сек. ", 55}, {"   6 сек.", 60}, {"6,5 сек. ", 65}, {"   7 сек.", 70}, {"7,5 сек .", 75},
    {"   8 сек.", 80}, {"8,5 сек. ", 85}, {"   9 сек.", 90}, {"9,5 сек. ", 95}, {"   нет   ", 100},
};
constexpr SCDevParItem kTypeItems[] = {{"ДИ", 0}, {"ДВИ", 1}};
constexpr SCDevParItem kModeTextItems[] = {{"Режим: выключен", 0},
                                           {"Режим: включен", 1},
                                           {"Режим: включен с усилением", 3},
                                           {"Режим: включен(фильтр)", 5},
                                           {"Режим: включен с усилением(фильтр)", 7}};
constexpr BYTE kModes[5] = {0, 1, 3, 5, 7};

// The channel setters of these commands leave the channel field to the caller.
template <class Cmd>
SCDevWrite QX32Write(Cmd& command, UINT message, std::function<std::string(int)> log)
{
    // The lambdas keep a reference to the command, so it must live as long as the row that holds
    // this write. The callers pass members of the dialog.
    return SCDevWrite{&command, message,
                      [&command](int raw, LONG chanel) {
                          command.m_btValue = static_cast<BYTE>(raw);
                          command.m_nChanel = chanel;
                          command.SetChanel(chanel);
                      },
                      [&command] { return static_cast<int>(command.m_btValue); }, std::move(log)};
}

template <class Read>
void SetReadChanel(Read& read, LONG chanel)
{
    read.m_nChanel = chanel;
    read.SetChanel(chanel);
}
}  // namespace

const SCDevParItemTable SCPTPIP_Tesmorin_M_QX32_Dlg::kSeconds = SCDevParTable(kSecondItems);
const SCDevParItemTable SCPTPIP_Tesmorin_M_QX32_Dlg::kTypes = SCDevParTable(kTypeItems);
// ModeLog keeps a reference to this table inside the log function, so the table must outlive the
// dialog's rows.
const SCDevParItemTable SCPTPIP_Tesmorin_M_QX32_Dlg::kModeTexts = SCDevParTable(kModeTextItems);

// The limits give first binding id 2, highest mode 7 and a threshold range of 2 to 90. Ids 2 to 9
// thus go to the channel mode up to mode H., just below the fixed ids from 10 on, and id 1 is left
// for m_Type.
SCPTPIP_Tesmorin_M_QX32_Dlg::SCPTPIP_Tesmorin_M_QX32_Dlg() : SCPTPIP_Tesmorin_M_QX3x_Dlg(kTemplate, {2, 7, 2, 90})
{
    SCRegisterTemplate712();
    // The last argument makes a read that fails with the device lost clear the channel mode as
    // well.
    AddCommand(m_RdPar, MsgRdPar, [this](WPARAM code, LCPTPIPCommand* c) { OnParamsRead(code, c, m_RdPar, true); });
    AddCommand(m_RdMod, MsgRdMod, [this](WPARAM code, LCPTPIPCommand* c) { OnModesRead(code, c, m_RdMod); });
    AddCommand(m_RdAuto, MsgRdAuto, [this](WPARAM code, LCPTPIPCommand* c) { OnAutoTuneRead(code, c); });
    // The test shows its result and nothing else: the engine's default handling.
    AddCommand(m_Test, MsgTest, nullptr);
    m_pPorog = &AddParameter(m_Porog, QX32Write(m_WrPorog, MsgWrPorog, SCDevLogFormat("%s (П=%u)")));
    // OnModesRead gives field i of the reply to row i, so the four rows must be added in the order
    // L, L., H, H. of the read's fields.
    AddModeRow(m_ModeL, QX32Write(m_WrModeL, MsgWrModeL, SCDevLogFormat("%s (L=%u)")));
    AddModeRow(m_ModeLP, QX32Write(m_WrModeLP, MsgWrModeLP, SCDevLogFormat("%s (L.=%u)")));
    AddModeRow(m_ModeH, QX32Write(m_WrModeH, MsgWrModeH, SCDevLogFormat("%s (H=%u)")));
    AddModeRow(m_ModeHP, QX32Write(m_WrModeHP, MsgWrModeHP, SCDevLogFormat("%s (H.=%u)")));
    m_pPorogCut = &AddParameter(m_PorogCut, QX32Write(m_WrPorogCut, MsgWrPorogCut, SCDevLogFormat("%s (P=%u)")));
    m_pResetTime = &AddParameter(m_ResetTime, QX32Write(m_WrResetTime, MsgWrResetTime, ResetTimeLog()));
    m_pMode = &AddParameter(m_Mode, QX32Write(m_WrState, MsgWrState, ModeLog(kModeTexts)));
    m_pType = &AddParameter(m_Type, QX32Write(m_WrType, MsgWrType, [](int value) {
        const char* text = kTypes.FindText(value);
        return StrFormat("%s (Тип=%s)", "регулировка", text ? text : "");
    }));
    // Outside the command list: a refresh does not wait for it.
    AddCommand(m_WrAuto, MsgWrAuto, [this](WPARAM code, LCPTPIPCommand* c) { OnAutoTuneWritten(code, c); }, false);
}

void SCPTPIP_Tesmorin_M_QX32_Dlg::InitControls()
{
    m_TypeList.SubclassDlgItem(IdType, this);
    m_Type.BindComboBox(kTypes, this, &m_TypeList);
    InitShared(kModes, kSeconds);
}

// The range check keeps the shift within the eight bits of the type byte. With types 0x04, channel
// 2 gives 1 (ДВИ) and channel 1 gives 0 (ДИ). No device or no valid channel counts as ДИ.
bool SCPTPIP_Tesmorin_M_QX32_Dlg::IsDviChanel() const
{
    const LONG c = GetChanel();
    return m_Record.device && c >= 0 && c < 8 && ((m_Record.device->m_btChanelTypes >> c) & 1) != 0;
}

void SCPTPIP_Tesmorin_M_QX32_Dlg::Refresh()
{
    // Cleared before RefreshModule can stop the refresh, so that a later type change can post
    // again. A message still in the queue then finds the flag down and is dropped.
    m_bRefreshPosted = false;
    if (!RefreshModule(4))
        return;
    ShowChanelBlock();
    StartReadParams();
    StartReadModes();
}

void SCPTPIP_Tesmorin_M_QX32_Dlg::ShowChanelBlock()
{
    const bool dvi = IsDviChanel();
    // Gain needs both the ДВИ type and channel 0 or 1; on channel 3 of type ДВИ only the filter
    // button is enabled.
    const bool gain = dvi && GetChanel() < 2;
    // Both tables carry the same values: binding the other one changes the texts only.
    m_ResetTime.BindComboBox(dvi ? kMinutes : kSeconds, this, &m_ResetTimeList);
    m_Type.SetValue(dvi ? 1 : 0);
    // The ids with + 1 are the up-downs, which InitNumber expects directly after their edits.
    const UINT onlyDvi[] = {IdModeLP, IdModeLP + 1, IdModeH,       IdModeH + 1,   IdModeHP,
                            IdModeHP + 1, IdModeLPLabel, IdModeHLabel, IdModeHPLabel, IdAutoTune};
    for (UINT id : onlyDvi)
        if (CWndWidget* w = FindItem(id))
            w->ShowWindow(dvi ? SW_SHOW : SW_HIDE);
    const struct {
        UINT id;
        bool enabled;
    } buttons[] = {{IdModeOnFilter, dvi}, {IdModeGain, gain}, {IdModeGainFilter, gain}};
    for (const auto& b : buttons)
        if (CWndWidget* w = FindItem(b.id))
            w->EnableWindow(b.enabled);
}

bool SCPTPIP_Tesmorin_M_QX32_Dlg::StartReadParams() { return StartRead(m_RdPar, SetReadChanel<decltype(m_RdPar)>); }

bool SCPTPIP_Tesmorin_M_QX32_Dlg::StartReadModes() { return StartRead(m_RdMod, SetReadChanel<decltype(m_RdMod)>); }

bool SCPTPIP_Tesmorin_M_QX32_Dlg::StartReadAutoTune() { return StartRead(m_RdAuto, SetReadChanel<decltype(m_RdAuto)>); }

bool SCPTPIP_Tesmorin_M_QX32_Dlg::StartChannelTest() { return RunDeviceChange(m_Test); }

bool SCPTPIP_Tesmorin_M_QX32_Dlg::StartAutoTune()
{
    if (SCDevIsQueued(m_WrAuto))
        return false;
    // The same button starts and cancels: the flag follows the last poll, so a running measurement
    // turns this write into a cancel. The queue check above keeps a pending command's value and
    // channel from being overwritten.
    m_WrAuto.m_btValue = m_bAutoTune ? SCPTPIP_Tesmorin_M_QX32_CmdWrAuto::kCancel : SCPTPIP_Tesmorin_M_QX32_CmdWrAuto::kStart;
    m_WrAuto.m_nChanel = GetChanel();
    m_WrAuto.SetChanel(GetChanel());
    return RunDeviceChange(m_WrAuto);
}

void SCPTPIP_Tesmorin_M_QX32_Dlg::OnChanelStatus(BYTE status)
{
    // The type is bit 7 of the status: 0xB0 gives 1, while the base class takes mode 3 from bits 4
    // to 6. The old value must be read before the new one is stored, and the posted flag holds
    // repeated changes to one pending message.
    const int before = m_pType->DeviceInt();
    m_pType->SetDeviceRaw(status >> 7);
    if (m_pType->DeviceInt() != before && !m_bRefreshPosted) {
        m_bRefreshPosted = true;
        PostMessage(m_hWnd, MsgTypeChanged, 0, 0);
    }
}

void SCPTPIP_Tesmorin_M_QX32_Dlg::OnAutoTuneRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone) {
        const BYTE v = m_RdAuto.GetState();
        if (v == 0) {
            ShowChanelState();
            // State 0 ends the measurement, so the read stops repeating itself; a later
            // measurement sets the flag again through StartRead.
            m_RdAuto.ClearFlags(LCPTPIPCommand::FlagCyclic);
            SetItemText(IdAction, "Нет действий");
            SetItemText(IdActionState, "");
        } else if (m_bAutoTune) {
            // The last run after the measurement ended shows nothing: the channel's state stands again.
            const char* text = v == 1 || v == 17 ? "измерение шума" : v == 2 ? "изм. перекус" : v == 3 ? "изм. ударов" : nullptr;
            if (text)
                SetItemText(IdChanelState, text);
        }
    }
    OnCommandMessage(code, command);
}

void SCPTPIP_Tesmorin_M_QX32_Dlg::OnWriteResult(SCDevParamRow& row, WPARAM code, LCPTPIPCommand* command)
{
    // Other rows take the shared handling. The type row is finished here, without the base class,
    // and its failed write clears the value only when the device is lost.
    if (&row != m_pType) {
        SCPTPIP_Tesmorin_M_QX3x_Dlg::OnWriteResult(row, code, command);
        return;
    }
    // The type stays as the device reports it: the next poll brings the new one, and a refresh.
    if (code == LCPTPIPCommand::CodeDone)
        LogAction(row.m_Write.logText(m_WrType.m_btValue).c_str());
    else if (IsLostFailure(code, command))
        row.SetUndefined();
    ShowCommandResult(code, command);
    OnCommandMessage(code, command);
}

LRESULT SCPTPIP_Tesmorin_M_QX32_Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == MsgTypeChanged) {
        // The flag is down if another Refresh ran after the message was posted; that one already
        // laid out the block for the new type.
        if (m_bRefreshPosted && IsCreated())
            Refresh();
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IdTest && HIWORD(wParam) == BN_CLICKED) {
        StartChannelTest();
        return 0;
    }
    return SCPTPIP_Tesmorin_M_QX3x_Dlg::WindowProc(message, wParam, lParam);
}
