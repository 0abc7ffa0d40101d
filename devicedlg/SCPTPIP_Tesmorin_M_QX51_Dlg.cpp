/*
 * Drives the sensitivity and corridor controls of template 701 from three cyclic reads, of the
 * parameters, the bounds and the analog signal, which Refresh starts once the dialog is bound. The
 * constructor ties commands to their handlers and parameters to their writes, and InitControls
 * then joins those parameters to the window's controls. A bounds read feeds the centre parameter,
 * the indicator and the three-line text together. Write results of the parameter rows return in
 * OnWriteResult. QX23 reuses all of this and locks the corridor controls.
 */
#include "devicedlg/SCPTPIP_Tesmorin_M_QX51_Dlg.h"

#include <algorithm>

#include "bus/core/LCPTPIPDevice.h"
#include "devicedlg/SCDevAnalogFeed.h"
#include "devicedlg/SCTesmorinTemplates.h"
#include "platform/Format.h"

IMPLEMENT_DYNAMIC(SCPTPIP_Tesmorin_M_QX51_Dlg, SCDevicePTPIPDlg)
IMPLEMENT_DYNAMIC(SCPTPIP_Tesmorin_M_QX23_Dlg, SCPTPIP_Tesmorin_M_QX51_Dlg)

int SCDevParCorridor::ValueToRaw(unsigned char value) const
{
    return std::clamp(static_cast<int>(value) - 16, 0, 223);
}

unsigned char SCDevParCorridor::RawToValue(int raw) const
{
    // The clamp precedes the byte cast: a raw 240 becomes 223 and shows 239, where 240 + 16 = 256
    // would wrap to 0.
    return static_cast<unsigned char>(std::clamp(raw, 0, 223) + 16);
}

SCPTPIP_Tesmorin_M_QX51_Dlg::SCPTPIP_Tesmorin_M_QX51_Dlg() : SCDevicePTPIPDlg(kTemplate)
{
    SCRegisterTemplate701();
    AddCommand(m_RdPar, MsgRdPar, [this](WPARAM code, LCPTPIPCommand* c) { OnParamsRead(code, c); });
    m_pLevel = &AddParameter(m_Level, SCDevChanelWrite(m_WrLevel, MsgWrLevel, SCDevLogFormat("%s (L=%u)")));
    AddCommand(m_RdBound, MsgRdBound, [this](WPARAM code, LCPTPIPCommand* c) { OnBoundsRead(code, c); });
    // The corridor written is [lower, lower + 32] around the centre.
    SCDevWrite bound{&m_WrBound, MsgWrBound,
                     [this](int raw, LONG chanel) {
                         m_WrBound.m_abValue[0] = static_cast<BYTE>(raw);
                         // The upper bound fits a byte as long as raw stays within 223, the top of
                         // the row's range: 223 gives 255, while 224 would wrap to 0.
                         m_WrBound.m_abValue[1] = static_cast<BYTE>(raw + 32);
                         m_WrBound.SetChanel(chanel);
                     },
                     [this] { return static_cast<int>(m_WrBound.m_abValue[0]); }, SCDevLogFormat("%s (F=%u)")};
    // OnWriteResult recognises the corridor by this row's address.
    m_pBound = &AddParameter(m_Bound, std::move(bound));
    AddCommand(m_RdAnalog, MsgRdAnalog, [this](WPARAM code, LCPTPIPCommand* c) { OnAnalogRead(code, c); });
}

void SCPTPIP_Tesmorin_M_QX51_Dlg::InitControls()
{
    struct Row {
        SCDevParT<unsigned char>& binding;
        LCEditEx& edit;
        CSpinButtonCtrl& spin;
        LCSliderCtrl& slider;
        UINT editId;
        UINT limit;
    };
    const Row rows[] = {{m_Level, m_LevelEdit, m_LevelSpin, m_LevelSlider, IdLevel, 2},
                        {m_Bound, m_BoundEdit, m_BoundSpin, m_BoundSlider, IdBound, 3}};
    for (const Row& r : rows) {
        r.binding.Bind(this);
        r.edit.SubclassDlgItem(r.editId, this);
        r.edit.SetAllowedChars("0123456789");
        r.binding.AttachEdit(&r.edit);
        r.edit.SetLimitText(r.limit);
        // The ids of one group must stay consecutive in the order edit, spin, slider, minimum,
        // maximum: 1132 is followed by 1133, 1134, 1135 and 1136.
        r.spin.SubclassDlgItem(r.editId + 1, this);
        r.binding.AttachSpin(&r.spin);
        r.slider.SubclassDlgItem(r.editId + 2, this);
        r.binding.AttachSlider(&r.slider);
        r.binding.AttachMinMaxLabels(FindItem(r.editId + 3), FindItem(r.editId + 4));
        r.binding.UpdateControls();
    }
    m_Indicator.SubclassDlgItem(IdIndicator, this);
    m_Graph.SubclassDlgItem(IdGraph, this);
    SetupAnalogGraph(m_Graph, 100, 0, 255);
}

std::string SCPTPIP_Tesmorin_M_QX51_Dlg::FormatSerial(DWORD serial) const
{
    return StrFormat("%04lX", static_cast<unsigned long>(serial & 0xFFFF));
}

void SCPTPIP_Tesmorin_M_QX51_Dlg::Refresh()
{
    const bool bound = RefreshBound();
    if (m_dwPending == PendingRefresh || !m_Record.device)
        return;
    // A record with a device but no binding still gets its graph reset; the reads need the
    // binding.
    ResetAnalogGraph("Сигнал", m_Graph);
    if (!bound)
        return;
    StartReadParams();
    StartReadBounds();
    StartReadAnalog();
}

void SCPTPIP_Tesmorin_M_QX51_Dlg::Unbind()
{
    SCDevicePTPIPDlg::Unbind();
    m_Graph.SetCapacity(0);
}

bool SCPTPIP_Tesmorin_M_QX51_Dlg::StartReadParams()
{
    m_RdPar.m_nChanel = GetChanel();
    m_RdPar.SetFlags(LCPTPIPCommand::FlagCyclic);
    return RunCommand(m_RdPar, PriorityCommand, true);
}

bool SCPTPIP_Tesmorin_M_QX51_Dlg::StartReadBounds()
{
    m_RdBound.m_nChanel = GetChanel();
    m_RdBound.SetFlags(LCPTPIPCommand::FlagCyclic);
    return RunCommand(m_RdBound, PriorityCommand, true);
}

bool SCPTPIP_Tesmorin_M_QX51_Dlg::StartReadAnalog()
{
    m_RdAnalog.SetChanel(GetChanel());
    m_RdAnalog.SetFlags(LCPTPIPCommand::FlagCyclic);
    return RunCommand(m_RdAnalog, PriorityAnalog, true);
}

unsigned SCPTPIP_Tesmorin_M_QX51_Dlg::CorridorCode(const SCPTPIP_Tesmorin_M_QX51_CmdRdBound& read)
{
    const BYTE lo = read.GetLower(), hi = read.GetUpper(), s = read.GetSignal();
    // The inverted corridor is tested first, because with bounds 150 and 100 a signal of 120 would
    // otherwise count as below. For bounds 100 and 132, a signal of 90 gives 1 and 140 gives 13;
    // the bounds themselves count as inside.
    if (lo > hi)
        return 255;
    if (s < lo)
        return 1;
    if (s > hi)
        return 13;
    return 4u + read.GetSignalPosition();
}

std::string SCPTPIP_Tesmorin_M_QX51_Dlg::CorridorText(BYTE lower, BYTE upper, BYTE signal)
{
    struct Line {
        const char* name;
        unsigned value;
    };
    const Line up{"Верхний порог", upper}, control{"Сигнал контроля", signal}, low{"Нижний порог", lower};
    Line lines[3] = {up, control, low};
    // The lines run from the highest value to the lowest: with bounds 100 and 132 a signal of 140
    // comes first and one of 90 comes last. A signal equal to a bound stays in the middle.
    if (signal > upper)
        lines[0] = control, lines[1] = up;
    else if (signal < lower)
        lines[1] = low, lines[2] = control;
    return StrFormat("%s:\t%u\r\n%s:\t%u\r\n%s:\t%u", lines[0].name, lines[0].value, lines[1].name, lines[1].value,
                     lines[2].name, lines[2].value);
}

void SCPTPIP_Tesmorin_M_QX51_Dlg::ShowCorridorText(const std::string& text)
{
    // The multi-line edit gives its lines back ended by "\n" alone.
    std::string shown;
    for (char c : text)
        if (c != '\r')
            shown += c;
    // Comparing with the unstripped text would find a difference on every cyclic read and rewrite
    // the field each time.
    if (GetItemText(IdText) != shown)
        SetItemText(IdText, text.c_str());
}

void SCPTPIP_Tesmorin_M_QX51_Dlg::OnParamsRead(WPARAM code, LCPTPIPCommand* command)
{
    // The failure codes are tested as a range, so this relies on their numeric order. The level
    // becomes undefined when the device is lost; other failures keep the last value.
    if (code == LCPTPIPCommand::CodeDone)
        TakeReadValue(*m_pLevel, m_RdPar.GetLevel());
    else if (code >= LCPTPIPCommand::CodeSendError && code <= LCPTPIPCommand::CodeUndefined && IsDeviceLost(command))
        m_pLevel->SetUndefined();
    OnCommandMessage(code, command);
}

void SCPTPIP_Tesmorin_M_QX51_Dlg::OnBoundsRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone) {
        TakeReadValue(*m_pBound, m_RdBound.GetLower());
        m_Indicator.SetModeCode(CorridorCode(m_RdBound));
        ShowCorridorText(CorridorText(m_RdBound.GetLower(), m_RdBound.GetUpper(), m_RdBound.GetSignal()));
    } else if (code >= LCPTPIPCommand::CodeAborted && code <= LCPTPIPCommand::CodeUndefined) {
        // Every failure in this range, an abort included, resets the indicator and the text, but
        // the centre keeps its last value unless the device is lost.
        if (code >= LCPTPIPCommand::CodeSendError && IsDeviceLost(command))
            m_pBound->SetUndefined();
        m_Indicator.SetPosition0();
        ShowCorridorText(std::string());
    }
    OnCommandMessage(code, command);
}

void SCPTPIP_Tesmorin_M_QX51_Dlg::OnAnalogRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone)
        SCDevFeedAnalogGraph(m_RdAnalog, m_Graph, m_pHost);
    OnCommandMessage(code, command);
}

void SCPTPIP_Tesmorin_M_QX51_Dlg::OnWriteResult(SCDevParamRow& row, WPARAM code, LCPTPIPCommand* command)
{
    // The corridor write leaves its value undefined after every failure, an abort included.
    if (&row == m_pBound && code >= LCPTPIPCommand::CodeAborted && code <= LCPTPIPCommand::CodeUndefined)
        row.SetUndefined();
    SCDevicePTPIPDlg::OnWriteResult(row, code, command);
}

void SCPTPIP_Tesmorin_M_QX23_Dlg::InitControls()
{
    SCPTPIP_Tesmorin_M_QX51_Dlg::InitControls();
    // The lock follows the base call, which has by then bound the parameter and attached its
    // controls.
    m_Bound.SetFlag(SCDevParT<unsigned char>::FlagDisabled, true);
    m_Bound.UpdateEnabled();
}
