/*
 * Holds the shared behaviour of the QX31 and QX32 dialogs: it binds the controls, decodes the
 * state poll and follows the auto-tune measurement. Each poll reply is split into the selected
 * channel's bytes, which feed the mode, the attention counter, the intensity line and the running
 * flag m_bAutoTune. While that flag is set, a cyclic read reports progress through the derived
 * class. Derived constructors must add the remaining rows, because the read and poll handlers use
 * the row pointers without checking them.
 */
#include "devicedlg/SCPTPIP_Tesmorin_M_QX3x_Dlg.h"

#include <type_traits>

#include "bus/core/LCPTPIPDevice.h"
#include "bus/core/LCPTPIPDeviceChanel.h"
#include "bus/core/LCPTPIPFrame.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"

IMPLEMENT_DYNAMIC(SCPTPIP_Tesmorin_M_QX3x_Dlg, SCDevicePTPIPDlg)

namespace {
constexpr SCDevParItem kMinuteItems[] = {
    {"0,5 мин. ", 5},  {"   1 мин.", 10}, {"1,5 мин. ", 15}, {"   2 мин.", 20}, {"2,5 мин. ", 25},
    {"   3 мин.", 30}, {"3,5 мин. ", 35}, {"   4 мин.", 40}, {"4,5 мин. ", 45}, {"   5 мин.", 50},
    {"5,5 мин. ", 55}, {"   6 мин.", 60}, {"6,5 мин. ", 65}, {"   7 мин.", 70}, {"7,5 мин. ", 75},
    {"   8 мин.", 80}, {"8,5 мин. ", 85}, {"   9 мин.", 90}, {"9,5 мин. ", 95}, {"   нет   ", 100},
};

// The poll reply of these modules is 16 bytes; a shorter one is not decoded.
constexpr DWORD kPollReply = 16;
}  // namespace

const SCDevParItemTable SCPTPIP_Tesmorin_M_QX3x_Dlg::kMinutes = SCDevParTable(kMinuteItems);

SCPTPIP_Tesmorin_M_QX3x_Dlg::SCPTPIP_Tesmorin_M_QX3x_Dlg(UINT templateId, const Limits& l)
    : SCDevicePTPIPDlg(templateId),
      m_Mode{0, l.modeMax, l.firstId, 0, l.modeMax, 0},
      m_Attention{0, 9, l.firstId + 1, 0, 9, 0},
      m_Resistance{0, 255, l.firstId + 2, 0, 255, 0},
      m_Porog{l.porogMin, l.porogMax, l.firstId + 3, l.porogMin, l.porogMax, l.porogMin},
      m_ModeL{0, 99, l.firstId + 4, 0, 99, 0},
      m_ModeLP{0, 99, l.firstId + 5, 0, 99, 0},
      m_ModeH{0, 99, l.firstId + 6, 0, 99, 0},
      m_ModeHP{0, 99, l.firstId + 7, 0, 99, 0}
{
    // These rows have no write, so the workstation only shows them. The derived constructor sets
    // m_pPorog, m_pPorogCut, m_pResetTime and m_pMode and fills m_ModeRows.
    m_pAttention = &AddParameter(m_Attention);
    m_pResistance = &AddParameter(m_Resistance);
    m_pTemperature = &AddParameter(m_Temperature);
    m_pHours = &AddParameter(m_Hours);
}

void SCPTPIP_Tesmorin_M_QX3x_Dlg::InitNumber(SCDevParT<unsigned char>& binding, LCEditEx& edit, CSpinButtonCtrl& spin,
                                             UINT editId, const char* chars, UINT limit)
{
    binding.Bind(this);
    edit.SubclassDlgItem(editId, this);
    edit.SetAllowedChars(chars);
    binding.AttachEdit(&edit);
    edit.SetLimitText(limit);
    // The up-down must carry the id after its edit: the threshold edit is 1524 and its up-down
    // 1525.
    spin.SubclassDlgItem(editId + 1, this);
    binding.AttachSpin(&spin);
    binding.UpdateControls();
}

void SCPTPIP_Tesmorin_M_QX3x_Dlg::InitShared(const BYTE (&modes)[5], const SCDevParItemTable& resetTimes)
{
    m_Mode.Bind(this);
    // The order pairs with the caller's values by position. With {0, 1, 3, 5, 7} the gain button
    // carries 3 and the gain button with filter 7.
    const UINT buttons[] = {IdModeOff, IdModeOn, IdModeGain, IdModeOnFilter, IdModeGainFilter};
    for (int i = 0; i < 5; ++i)
        m_Mode.AddRadioButton(modes[i], FindItem(buttons[i]));
    m_Mode.UpdateControls();

    // The read-only fields: no text limit, the undefined text, then locked.
    auto display = [this](auto& binding, LCEditEx& edit, UINT id, const char* format) {
        binding.Bind(this);
        edit.SubclassDlgItem(id, this);
        edit.SetLimitText(0);
        binding.AttachEdit(&edit);
        binding.m_strUndefined = kUndefined;
        binding.m_strDisplayFormat = format;
        binding.UpdateControls();
        binding.SetFlag(std::remove_reference_t<decltype(binding)>::FlagReadOnly, true);
        binding.UpdateEnabled();
    };
    display(m_Attention, m_AttentionEdit, IdAttention, "%u");
    // The raw value counts tens of kilo-ohms and the format appends the zero: 25 shows as 250 кОм.
    display(m_Resistance, m_ResistanceEdit, IdResistance, "%u0 кОм");

    constexpr const char* kDigits = "0123456789";
    InitNumber(m_Porog, m_PorogEdit, m_PorogSpin, IdPorog, kDigits, 2);
    InitNumber(m_ModeL, m_ModeLEdit, m_ModeLSpin, IdModeL, kDigits, 2);
    InitNumber(m_ModeLP, m_ModeLPEdit, m_ModeLPSpin, IdModeLP, kDigits, 2);
    InitNumber(m_ModeH, m_ModeHEdit, m_ModeHSpin, IdModeH, kDigits, 2);
    InitNumber(m_ModeHP, m_ModeHPEdit, m_ModeHPSpin, IdModeHP, kDigits, 2);
    // One character out of 2 to 9 is exactly the binding's range, so typing cannot produce a 0, a
    // 1 or a second digit.
    InitNumber(m_PorogCut, m_PorogCutEdit, m_PorogCutSpin, IdPorogCut, "23456789", 1);

    m_ResetTimeList.SubclassDlgItem(IdResetTime, this);
    m_ResetTime.BindComboBox(resetTimes, this, &m_ResetTimeList);

    display(m_Temperature, m_TemperatureEdit, IdTemperature, "%i °C");
    display(m_Hours, m_HoursEdit, IdHours, "%u час.");

    m_Intensity.SubclassDlgItem(IdIntensity, this);
}

bool SCPTPIP_Tesmorin_M_QX3x_Dlg::RefreshModule(LONG offered)
{
    // With four offered inputs, index 3 stays and index 4 loses its binding. This has to precede
    // RefreshBound, which works on the record.
    if (m_Record.kind == LCPTPIPDevice::KindInput && m_Record.index >= offered)
        m_Record.kind = -1;
    if (!RefreshBound())
        return false;
    // The flag described the channel shown before. If the new one is being measured, the next poll
    // raises it again.
    m_bAutoTune = false;
    return true;
}

SCDevParamRow& SCPTPIP_Tesmorin_M_QX3x_Dlg::AddModeRow(SCDevParT<unsigned char>& binding, SCDevWrite write)
{
    SCDevParamRow& row = AddParameter(binding, std::move(write));
    m_ModeRows.push_back(&row);
    return row;
}

void SCPTPIP_Tesmorin_M_QX3x_Dlg::OnWriteResult(SCDevParamRow& row, WPARAM code, LCPTPIPCommand* command)
{
    // Unlike a failure of the parameter reads, no lost device is needed here. The test compares a
    // range of codes, so it depends on their numeric order.
    for (SCDevParamRow* mode : m_ModeRows)
        if (&row == mode && code >= LCPTPIPCommand::CodeAborted && code <= LCPTPIPCommand::CodeUndefined)
            row.SetUndefined();
    SCDevicePTPIPDlg::OnWriteResult(row, code, command);
}

// The table is looked up when the entry is logged, not when the row is made, so the unit follows
// the channel type of that moment. On QX32, 10 gives "T=1 сек." for ДИ and "T=1 мин." for ДВИ. A
// value outside the table is logged as its number.
std::function<std::string(int)> SCPTPIP_Tesmorin_M_QX3x_Dlg::ResetTimeLog()
{
    return [this](int value) {
        const char* text = ResetTimeTable().FindText(value);
        std::string item = text ? text : StrFormat("%i", value);
        const size_t first = item.find_first_not_of(' ');
        item.erase(0, first == std::string::npos ? item.size() : first);
        return StrFormat("%s (T=%s)", "регулировка", item.c_str());
    };
}

// The returned function refers to the table without copying it, so only tables that outlive the
// row may be passed. An unlisted value such as 2 gives "Режим: 2".
std::function<std::string(int)> SCPTPIP_Tesmorin_M_QX3x_Dlg::ModeLog(const SCDevParItemTable& texts)
{
    return [&texts](int value) {
        const char* text = texts.FindText(value);
        return text ? std::string(text) : StrFormat("Режим: %i", value);
    };
}

bool SCPTPIP_Tesmorin_M_QX3x_Dlg::IsLostFailure(WPARAM code, LCPTPIPCommand* command) const
{
    return code >= LCPTPIPCommand::CodeSendError && code <= LCPTPIPCommand::CodeUndefined && IsDeviceLost(command);
}

// Bit 4 of r11 says whether heating is active. Bit 0 of r12 counts only in the detailed form and
// only while it is active: 0x10 with 0x01 gives "Активирован [Включен]", 0x00 with 0x01 gives "Не
// активирован".
std::string SCPTPIP_Tesmorin_M_QX3x_Dlg::HeatingText(bool detailed, BYTE r11, BYTE r12)
{
    const bool heating = (r11 & 0x10) != 0;
    if (!detailed)
        return heating ? "Включен" : "Выключен";
    if (!heating)
        return "Не активирован";
    return std::string("Активирован") + ((r12 & 0x01) ? " [Включен]" : " [Выключен]");
}

// Channel 3 takes r[9], r[10] and the high nibble of r[14]. The caller must pass a channel from 0
// to 3 and a full reply: channel 4 would take its status from r[11], which is the heating byte.
SCPTPIP_Tesmorin_M_QX3x_Dlg::ChanelBytes SCPTPIP_Tesmorin_M_QX3x_Dlg::ChanelBytesOf(const LCPTPIPPacket& r, LONG c)
{
    const DWORD k = static_cast<DWORD>(c);
    const BYTE nibbles = r[13 + k / 2];
    return ChanelBytes{r[3 + 2 * k], r[4 + 2 * k], static_cast<BYTE>((k & 1) ? nibbles >> 4 : nibbles & 0x0F)};
}

void SCPTPIP_Tesmorin_M_QX3x_Dlg::OnDeviceStateOK(LCPTPIPCommand* command)
{
    const LONG c = GetChanel();
    for (DWORD i = 0; command && i < command->GetFrameCount(); ++i) {
        const LCPTPIPFrame* frame = command->GetFrame(i);
        const LCPTPIPPacket& rq = frame->GetRequestPacket();
        const LCPTPIPPacket& r = frame->GetReplyPacket();
        // The lengths are tested before the bytes are indexed. Frames of other requests are
        // skipped, so one command may carry several frames.
        if (rq.GetLength() < 3 || rq[2] != 0x8C || r.GetLength() < kPollReply || r[2] != 0x9C)
            continue;
        SetItemText(IdHeating, HeatingText(DetailedHeating(), r[11], r[12]).c_str());
        // The heating line belongs to the whole module and is already shown; the rest needs a
        // channel. OfferedInputs drops the last input, so a count of 5 admits channels 0 to 3, and
        // without a device none is admitted.
        if (c < 0 || static_cast<DWORD>(c) >= OfferedInputs(m_Record.device ? m_Record.device->GetChanelCount(LCPTPIPDevice::KindInput) : 0))
            continue;
        const ChanelBytes b = ChanelBytesOf(r, c);
        UpdateAutoTune(b.status);
        // A status of 0x37 gives mode 3 here, and its low three bits, all set, mean to
        // UpdateAutoTune that a measurement is running.
        m_pMode->SetDeviceRaw((b.status >> 4) & 0x07);
        OnChanelStatus(b.status);
        m_Intensity.m_dwMask = b.intensity;
        m_Intensity.Redraw();
        // The counter is the high nibble: 0x60 shows as 6.
        m_pAttention->SetDeviceRaw(b.attention >> 4);
    }
}

void SCPTPIP_Tesmorin_M_QX3x_Dlg::UpdateAutoTune(BYTE status)
{
    if ((status & 0x07) == 0x07) {
        SetItemText(IdAutoTune, "Отмена изм.");
        m_bAutoTune = true;
        // Called on every poll during the measurement, yet harmless to repeat: StartRead declines
        // while the read is still queued.
        StartReadAutoTune();
        return;
    }
    SetItemText(IdAutoTune, "Автонастройка");
    // The measurement has ended: the channel's own state replaces its progress text.
    if (m_bAutoTune)
        ShowChanelState();
    // Dropped only after the test above, so the channel's state is restored once, on the first
    // poll after the measurement, and not on each later one.
    m_bAutoTune = false;
    AutoTuneRead().ClearFlags(LCPTPIPCommand::FlagCyclic);
}

void SCPTPIP_Tesmorin_M_QX3x_Dlg::ShowChanelState()
{
    const LCPTPIPDevice* device = m_Record.device;
    // The index is checked against the device's own channel count before it is used to fetch the
    // channel.
    if (!device || m_Record.index < 0 ||
        static_cast<DWORD>(m_Record.index) >= device->GetChanelCount(LCPTPIPDevice::KindInput))
        return;
    SetItemText(IdChanelState, device->GetChanel(LCPTPIPDevice::KindInput, static_cast<DWORD>(m_Record.index))
                                   ->GetState()
                                   .c_str());
}

// Clears what only the poll supplies; the channel mode keeps its last value here.
void SCPTPIP_Tesmorin_M_QX3x_Dlg::OnDeviceStateLost(LCPTPIPCommand*)
{
    m_Intensity.m_dwMask = 0;
    m_Intensity.Redraw();
    m_pAttention->SetUndefined();
    SetItemText(IdHeating, kUndefined);
}

void SCPTPIP_Tesmorin_M_QX3x_Dlg::OnAutoTuneClicked()
{
    // Only a start is confirmed; cancelling a running measurement goes ahead without a question.
    if (!m_bAutoTune &&
        MessageBoxA(m_hWnd, "Запустить процесс измерения шума?", "Внимание", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    StartAutoTune();
}

LRESULT SCPTPIP_Tesmorin_M_QX3x_Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IdAutoTune && HIWORD(wParam) == BN_CLICKED) {
        OnAutoTuneClicked();
        return 0;
    }
    return SCDevicePTPIPDlg::WindowProc(message, wParam, lParam);
}
