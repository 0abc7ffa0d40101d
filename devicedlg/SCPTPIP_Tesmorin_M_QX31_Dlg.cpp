/*
 * Adds to the shared QX3x dialog what belongs to one module: its commands, its five channel modes,
 * mode U, the reset of the attention counter and the auto-tune commands. The constructor binds the
 * commands to callbacks, and the parameter and mode results go to inherited handlers. Refresh
 * starts those two reads only after RefreshModule has succeeded. Auto-tune works through
 * m_bAutoTune: it decides whether StartAutoTune writes a start or a cancel, and whether
 * OnAutoTuneRead may show progress in the channel state text.
 */
#include "devicedlg/SCPTPIP_Tesmorin_M_QX31_Dlg.h"

#include "bus/core/LCPTPIPDevice.h"
#include "devicedlg/SCTesmorinQX3xTemplates.h"
#include "platform/Format.h"

IMPLEMENT_DYNAMIC(SCPTPIP_Tesmorin_M_QX31_Dlg, SCPTPIP_Tesmorin_M_QX3x_Dlg)

namespace {
constexpr SCDevParItem kModeTextItems[] = {{"Режим: выключен", 0},
                                           {"Режим: включен", 1},
                                           {"Режим: включен с усилением", 2},
                                           {"Режим: включен(фильтр)", 5},
                                           {"Режим: включен с усилением(фильтр)", 6}};
// The same values in the same order as kModeTextItems, so change both together. Position and value
// part after the third entry, since 3 and 4 are not offered: position 3 holds 5.
constexpr BYTE kModes[5] = {0, 1, 2, 5, 6};
}  // namespace

const SCDevParItemTable SCPTPIP_Tesmorin_M_QX31_Dlg::kModeTexts = SCDevParTable(kModeTextItems);

SCPTPIP_Tesmorin_M_QX31_Dlg::SCPTPIP_Tesmorin_M_QX31_Dlg() : SCPTPIP_Tesmorin_M_QX3x_Dlg(kTemplate, {1, 6, 0, 99})
{
    SCRegisterTemplate709();
    auto on = [this](void (SCPTPIP_Tesmorin_M_QX31_Dlg::*handler)(WPARAM, LCPTPIPCommand*)) {
        return [this, handler](WPARAM code, LCPTPIPCommand* c) { (this->*handler)(code, c); };
    };
    AddCommand(m_RdPar, MsgRdPar, [this](WPARAM code, LCPTPIPCommand* c) { OnParamsRead(code, c, m_RdPar, false); });
    AddCommand(m_RdMod, MsgRdMod, [this](WPARAM code, LCPTPIPCommand* c) { OnModesRead(code, c, m_RdMod); });
    AddCommand(m_RdAuto, MsgRdAuto, on(&SCPTPIP_Tesmorin_M_QX31_Dlg::OnAutoTuneRead));
    // The row pointers set in this constructor are inherited, so the shared QX3x code can work on
    // rows that are created here.
    m_pPorog = &AddParameter(m_Porog, SCDevChanelWrite(m_WrPorog, MsgWrPorog, SCDevLogFormat("%s (b=%u)")));
    AddModeRow(m_ModeL, SCDevChanelWrite(m_WrModeL, MsgWrModeL, SCDevLogFormat("%s (L=%u)")));
    AddModeRow(m_ModeLP, SCDevChanelWrite(m_WrModeLP, MsgWrModeLP, SCDevLogFormat("%s (L.=%u)")));
    AddModeRow(m_ModeH, SCDevChanelWrite(m_WrModeH, MsgWrModeH, SCDevLogFormat("%s (H=%u)")));
    AddModeRow(m_ModeHP, SCDevChanelWrite(m_WrModeHP, MsgWrModeHP, SCDevLogFormat("%s (H.=%u)")));
    AddModeRow(m_ModeU, SCDevChanelWrite(m_WrModeU, MsgWrModeU, SCDevLogFormat("%s (U=%u)")));
    m_pPorogCut = &AddParameter(m_PorogCut, SCDevChanelWrite(m_WrPorogCut, MsgWrPorogCut, SCDevLogFormat("%s (P=%u)")));
    m_pResetTime = &AddParameter(m_ResetTime, SCDevChanelWrite(m_WrResetTime, MsgWrResetTime, ResetTimeLog()));
    AddCommand(m_WrResetCut, MsgWrResetCut, on(&SCPTPIP_Tesmorin_M_QX31_Dlg::OnResetDone));
    m_pMode = &AddParameter(m_Mode, SCDevChanelWrite(m_WrState, MsgWrState, ModeLog(kModeTexts)));
    // Outside the command list: a refresh does not wait for it.
    AddCommand(m_WrAuto, MsgWrAuto, [this](WPARAM code, LCPTPIPCommand* c) { OnAutoTuneWritten(code, c); }, false);
}

void SCPTPIP_Tesmorin_M_QX31_Dlg::InitControls()
{
    InitShared(kModes, kMinutes);
    // Mode U is this class's own field, so InitShared is followed by its separate setup; two
    // digits cover its range of 0 to 99.
    InitNumber(m_ModeU, m_ModeUEdit, m_ModeUSpin, IdModeU, "0123456789", 2);
}

// False without a device; otherwise the upper half of the serial number decides, so 0xA1B30001
// gives true.
bool SCPTPIP_Tesmorin_M_QX31_Dlg::DetailedHeating() const
{
    return m_Record.device && (m_Record.device->GetSerial() >> 16) == kDetailedHeatingSerial;
}

void SCPTPIP_Tesmorin_M_QX31_Dlg::Refresh()
{
    if (!RefreshModule(2))
        return;
    StartReadParams();
    StartReadModes();
}

bool SCPTPIP_Tesmorin_M_QX31_Dlg::StartReadParams()
{
    // StartRead is given the way to put the channel into the command, because the reads differ in
    // this: the auto-tune read below has to build its argument by hand.
    return StartRead(m_RdPar, [](auto& read, LONG c) { read.SetChanel(c); });
}

bool SCPTPIP_Tesmorin_M_QX31_Dlg::StartReadModes()
{
    return StartRead(m_RdMod, [](auto& read, LONG c) { read.SetChanel(c); });
}

bool SCPTPIP_Tesmorin_M_QX31_Dlg::StartReadAutoTune()
{
    // The read has no channel setter: its request names register 96 + channel.
    return StartRead(m_RdAuto, [](auto& read, LONG c) {
        read.m_nChanel = c;
        // Channel 1 asks for 97. The test keeps a channel of -1 out of the sum, which would wrap
        // to 95 in unsigned arithmetic.
        if (c == 0 || c == 1)
            read.SetArgument(0, 96 + static_cast<DWORD>(c));
    });
}

bool SCPTPIP_Tesmorin_M_QX31_Dlg::StartResetAttention()
{
    // Leaves before any field is changed, so a reset still waiting in the queue keeps its own
    // channel and argument.
    if (SCDevIsQueued(m_WrResetCut))
        return false;
    const LONG c = GetChanel();
    m_WrResetCut.m_nChanel = c;
    // The shift binds tighter than the OR: the low byte holds 52 or 53 and the next byte holds 1.
    // Channel 1 gives 53 + 256 = 309, or 0x135.
    if (c == 0 || c == 1)
        m_WrResetCut.SetArgument(0, (52 + static_cast<DWORD>(c)) | 1u << 8);
    return RunDeviceChange(m_WrResetCut);
}

// One action both starts and stops the run: it sends kCancel while m_bAutoTune is set and kStart
// otherwise. A write still in the queue makes it return false with the command unchanged.
bool SCPTPIP_Tesmorin_M_QX31_Dlg::StartAutoTune()
{
    if (SCDevIsQueued(m_WrAuto))
        return false;
    m_WrAuto.m_btValue = m_bAutoTune ? SCPTPIP_Tesmorin_M_QX31_CmdWrAuto::kCancel : SCPTPIP_Tesmorin_M_QX31_CmdWrAuto::kStart;
    m_WrAuto.SetChanel(GetChanel());
    return RunDeviceChange(m_WrAuto);
}

void SCPTPIP_Tesmorin_M_QX31_Dlg::OnAutoTuneRead(WPARAM code, LCPTPIPCommand* command)
{
    // The last run after the measurement ended shows nothing: the channel's state stands again.
    if (code == LCPTPIPCommand::CodeDone && m_bAutoTune) {
        // Indexed by the decoded phase, so the order must follow the phases of DecodeState. The
        // null entries at both ends have no progress to show and leave the state text as it is.
        static constexpr const char* kTexts[] = {nullptr, "изм. шум(%u)", "изм. перекус(%u)", "изм. ударов(%u)", nullptr};
        BYTE step = 0;
        const auto phase = SCPTPIP_Tesmorin_M_QX31_CmdRdAuto::DecodeState(m_RdAuto.GetState(), step);
        // The step fills the count: phase 2 with step 3 shows "изм. перекус(3)".
        if (const char* text = kTexts[phase])
            SetItemText(IdChanelState, StrFormat(text, static_cast<unsigned>(step)).c_str());
    }
    OnCommandMessage(code, command);
}

void SCPTPIP_Tesmorin_M_QX31_Dlg::OnResetDone(WPARAM code, LCPTPIPCommand* command)
{
    // Only a completed reset is logged, while the result is shown for every code.
    if (code == LCPTPIPCommand::CodeDone)
        LogAction("Сброс перекусов");
    ShowCommandResult(code, command);
    OnCommandMessage(code, command);
}

LRESULT SCPTPIP_Tesmorin_M_QX31_Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Takes only the click on the reset button; all other messages go on to the shared dialog.
    if (message == WM_COMMAND && LOWORD(wParam) == IdReset && HIWORD(wParam) == BN_CLICKED) {
        StartResetAttention();
        return 0;
    }
    return SCPTPIP_Tesmorin_M_QX3x_Dlg::WindowProc(message, wParam, lParam);
}
