/*
 * Keeps the station's three thresholds, the device's own three and their owner in step with the
 * device, and draws the set in use on the signal graph. The arrays of rows, ids and controls share
 * the order П, М, Б, so one index addresses the same threshold in each. Changed station thresholds
 * take a detour: StartWrite just marks them during a timer message, and once the base class has
 * handled it StartWriteLevels sends all three in one command. OnLevelsWritten then stores the sent
 * bytes, redraws the levels and logs them. The owner uses the ordinary row write.
 */
#include "devicedlg/SCPTPIP_Zebin_MI_Dlg.h"

#include "devicedlg/SCDetectorTemplates.h"
#include "devicedlg/SCDevAnalogFeed.h"
#include "devicedlg/SCDevDetector.h"
#include "platform/Format.h"

IMPLEMENT_DYNAMIC(SCPTPIP_Zebin_MI_Dlg, SCDevicePTPIPDlg)

namespace {
constexpr const char* kUndefined = "неопр.";
// Edit, spin, slider, minimum and maximum label of П, М, Б.
constexpr UINT kLevelIds[3] = {SCPTPIP_Zebin_MI_Dlg::IdPositive, SCPTPIP_Zebin_MI_Dlg::IdSmall,
                               SCPTPIP_Zebin_MI_Dlg::IdBig};
constexpr UINT kDevLevelIds[3] = {SCPTPIP_Zebin_MI_Dlg::IdDevPositive, SCPTPIP_Zebin_MI_Dlg::IdDevSmall,
                                  SCPTPIP_Zebin_MI_Dlg::IdDevBig};
}  // namespace

SCPTPIP_Zebin_MI_Dlg::SCPTPIP_Zebin_MI_Dlg() : SCDevicePTPIPDlg(kTemplate)
{
    SCRegisterTemplate704();
    AddCommand(m_RdPar, MsgRdPar, [this](WPARAM code, LCPTPIPCommand* c) { OnParamsRead(code, c); });
    AddCommand(m_WrLevel, MsgWrLevel, [this](WPARAM code, LCPTPIPCommand* c) { OnLevelsWritten(code, c); });
    for (DWORD i = 0; i < 3; ++i) {
        // Both rows are added without a write of their own: the station thresholds go out through
        // m_WrLevel, and the device's are for display.
        m_pLevel[i] = &AddParameter(*m_apLevel[i]);
        m_pDevLevel[i] = &AddParameter(*m_apDevLevel[i]);
    }
    m_pOwner = &AddParameter(m_Owner, SCDevRegisterWrite(m_WrOwner, 0x81, MsgWrOwner,
                                                         [this](int) { return ThresholdLogText(); }));
    AddCommand(m_RdAnalog, MsgRdAnalog, [this](WPARAM code, LCPTPIPCommand* c) { OnAnalogRead(code, c); });
}

void SCPTPIP_Zebin_MI_Dlg::InitControls()
{
    for (DWORD i = 0; i < 3; ++i) {
        SCDevParT<unsigned char>& level = *m_apLevel[i];
        const UINT id = kLevelIds[i];
        level.Bind(this);
        m_LevelEdit[i].SubclassDlgItem(id, this);
        m_LevelEdit[i].SetAllowedChars("0123456789");
        m_LevelEdit[i].SetLimitText(3);
        level.AttachEdit(&m_LevelEdit[i]);
        // The offsets rely on the enum order edit, spin, slider, minimum, maximum: for П, 1152 is
        // followed by 1153 to 1156.
        m_LevelSpin[i].SubclassDlgItem(id + 1, this);
        level.AttachSpin(&m_LevelSpin[i]);
        m_LevelSlider[i].SubclassDlgItem(id + 2, this);
        level.AttachSlider(&m_LevelSlider[i]);
        level.AttachMinMaxLabels(FindItem(id + 3), FindItem(id + 4));
        level.UpdateControls();
    }
    for (DWORD i = 0; i < 3; ++i) {
        SCDevParT<unsigned char>& level = *m_apDevLevel[i];
        level.Bind(this);
        m_DevLevelEdit[i].SubclassDlgItem(kDevLevelIds[i], this);
        level.AttachEdit(&m_DevLevelEdit[i]);
        level.m_strUndefined = kUndefined;
        level.UpdateControls();
        level.SetFlag(SCDevParT<unsigned char>::FlagReadOnly, true);
        level.UpdateEnabled();
    }
    m_Owner.Bind(this);
    m_Owner.AddRadioButton(0, FindItem(IdOwnerDevice));
    m_Owner.AddRadioButton(kStationOwner, FindItem(IdOwnerStation));
    m_Owner.UpdateControls();

    SCDevWrapTallStatics(*this);
    m_Graph.SubclassDlgItem(IdGraph, this);
    // Gives the level lines their starting values from the rows, before a read has arrived.
    UpdateLevels();
    SetupAnalogGraph(m_Graph, 100, 126, 255);
}

void SCPTPIP_Zebin_MI_Dlg::Refresh()
{
    const bool bound = RefreshBound();
    if (m_dwPending == PendingRefresh || !m_Record.device)
        return;
    ResetAnalogGraph("Сигнал", m_Graph);
    if (!bound)
        return;
    StartReadParams();
    StartReadAnalog();
}

void SCPTPIP_Zebin_MI_Dlg::Unbind()
{
    SCDevicePTPIPDlg::Unbind();
    m_Graph.SetCapacity(0);
}

bool SCPTPIP_Zebin_MI_Dlg::StartReadParams() { return SCDevStartCyclicRead(*this, m_RdPar, PriorityCommand); }

bool SCPTPIP_Zebin_MI_Dlg::StartReadAnalog() { return SCDevStartCyclicRead(*this, m_RdAnalog, PriorityAnalog); }

void SCPTPIP_Zebin_MI_Dlg::UpdateLevels()
{
    // The owner counts as the device last reported it, but the thresholds are the wanted ones, so
    // a line can show a value not yet written.
    const bool station = m_Owner.GetDevice() == kStationOwner;
    for (DWORD i = 0; i < 3; ++i)
        m_Graph.m_aLevels[i].m_nValue = (station ? m_apLevel[i] : m_apDevLevel[i])->GetWanted();
    m_Graph.RedrawLevels();
}

std::string SCPTPIP_Zebin_MI_Dlg::ThresholdLogText() const
{
    // The text uses the rows' device values, so callers must store new ones in the rows before
    // asking for it.
    const bool station = m_Owner.GetDevice() == kStationOwner;
    SCDevParT<unsigned char>* const* levels = station ? m_apLevel : m_apDevLevel;
    return StrFormat("%s (%sП=%u,М=%u,Б=%u)", "регулировка", station ? "ЦС:" : "У-во:",
                     static_cast<unsigned>(levels[0]->GetDevice()), static_cast<unsigned>(levels[1]->GetDevice()),
                     static_cast<unsigned>(levels[2]->GetDevice()));
}

bool SCPTPIP_Zebin_MI_Dlg::IsLevelRow(const SCDevParamRow& row) const
{
    return &row == m_pLevel[0] || &row == m_pLevel[1] || &row == m_pLevel[2];
}

void SCPTPIP_Zebin_MI_Dlg::StartWrite(SCDevParamRow& row)
{
    if (!IsLevelRow(row)) {
        SCDevicePTPIPDlg::StartWrite(row);
        return;
    }
    // The three thresholds share one command: a due row only marks the write, which starts once
    // the engine has asked every row of this timer message.
    for (SCDevParamRow*& due : m_pDue)
        if (!due || due == &row) {
            // The first free slot is taken, or the one already holding this row, so a row is
            // listed once and three slots suffice for the three thresholds.
            due = &row;
            break;
        }
    m_bLevelsDue = true;
}

void SCPTPIP_Zebin_MI_Dlg::StartWriteLevels()
{
    if (!m_bLevelsDue)
        return;
    // The mark and the slots are cleared before the early exits below, so the next timer message
    // starts from nothing; the copy is kept for the retry.
    m_bLevelsDue = false;
    SCDevParamRow* due[3] = {m_pDue[0], m_pDue[1], m_pDue[2]};
    m_pDue[0] = m_pDue[1] = m_pDue[2] = nullptr;
    // A queued command is never refilled: the due rows try again one period later and keep their
    // wanted values meanwhile.
    if (SCDevIsQueued(m_WrLevel)) {
        for (SCDevParamRow* row : due)
            if (row)
                row->RetryLater(1);
        return;
    }
    if (!MayChangeDevice()) {
        // All three rows drop their pending change, not just the due ones, since the write would
        // have carried them all.
        for (SCDevParamRow* row : m_pLevel)
            row->DropPending();
        return;
    }
    // Unchanged thresholds are sent too: if just М moves to 170 while П is 212 and Б is 129, the
    // command carries 212, 170, 129.
    for (DWORD i = 0; i < 3; ++i)
        m_WrLevel.m_abLevel[i] = m_apLevel[i]->GetWanted();
    m_WrLevel.m_nChanel = GetChanel();
    m_WrLevel.SetArgument(0, m_WrLevel.LevelArgument());
    RunCommand(m_WrLevel);
}

void SCPTPIP_Zebin_MI_Dlg::OnParamsRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone) {
        using T = SCPTPIP_Zebin_MI_CmdRdPar;
        const T::Threshold order[3] = {T::Positive, T::Small, T::Big};
        const bool levelQueued = SCDevIsQueued(m_WrLevel);
        for (DWORD i = 0; i < 3; ++i) {
            // While a threshold write is queued, a read may still bring the values from before it,
            // so the station rows are left alone.
            if (!levelQueued)
                m_pLevel[i]->SetDeviceRaw(m_RdPar.GetStationLevel(order[i]));
            m_pDevLevel[i]->SetDeviceRaw(m_RdPar.GetDeviceLevel(order[i]));
        }
        TakeReadValue(*m_pOwner, m_RdPar.GetValue(T::Owner));
        SetItemText(IdVersion, StrFormat("%u.%u", static_cast<unsigned>(m_RdPar.GetValue(T::VersionMajor)),
                                         static_cast<unsigned>(m_RdPar.GetValue(T::VersionMinor)))
                                   .c_str());
        UpdateLevels();
    } else if (SCDevIsLostFailure(*this, code, command)) {
        SetAllUndefined();
        SetItemText(IdVersion, kUndefined);
        UpdateLevels();
    }
    OnCommandMessage(code, command);
}

void SCPTPIP_Zebin_MI_Dlg::OnLevelsWritten(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone) {
        // The bytes still in the command are the ones sent, because StartWriteLevels does not
        // refill it while it is queued. They go into the rows first, as the log text below is
        // built from the rows.
        for (DWORD i = 0; i < 3; ++i)
            m_pLevel[i]->SetDeviceRaw(m_WrLevel.m_abLevel[i]);
        UpdateLevels();
        LogAction(ThresholdLogText().c_str());
    } else if (SCDevIsLostFailure(*this, code, command)) {
        for (SCDevParamRow* row : m_pLevel)
            row->SetUndefined();
        UpdateLevels();
    }
    ShowCommandResult(code, command);
    OnCommandMessage(code, command);
}

void SCPTPIP_Zebin_MI_Dlg::OnWriteResult(SCDevParamRow& row, WPARAM code, LCPTPIPCommand* command)
{
    // The archive text is made after the owner took its new value, so it names the new owner.
    SCDevicePTPIPDlg::OnWriteResult(row, code, command);
    // A new owner changes which set of thresholds the graph draws.
    if (&row == m_pOwner)
        UpdateLevels();
}

void SCPTPIP_Zebin_MI_Dlg::OnAnalogRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone) {
        SCDevFeedAnalogGraph(m_RdAnalog, m_Graph, m_pHost);
        // The byte is scaled so that 255 shows as 5.00 and 128 as 2.51.
        SetItemText(IdVoltage, StrFormat("%.2f", m_RdAnalog.GetVoltage() * 5.0 / 255.0).c_str());
    } else if (SCDevIsLostFailure(*this, code, command)) {
        SetItemText(IdVoltage, kUndefined);
    }
    OnCommandMessage(code, command);
}

LRESULT SCPTPIP_Zebin_MI_Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        // The base class runs first because its handling calls StartWrite for the due rows;
        // sending before it would hold a change back until the next timer message.
        const LRESULT result = SCDevicePTPIPDlg::WindowProc(message, wParam, lParam);
        StartWriteLevels();
        return result;
    }
    return SCDevicePTPIPDlg::WindowProc(message, wParam, lParam);
}
