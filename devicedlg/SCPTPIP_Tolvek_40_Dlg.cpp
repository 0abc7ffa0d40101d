/*
 * Shows and edits the detector's mode, threshold and range, and plots its signal. Two cyclic reads
 * started by Refresh bring the data in: the parameter read fills the four rows, the analog read
 * feeds the graph. Each editable row writes its own register through the command bound to it in
 * the constructor. Saving to the detector's memory is a separate command, started by the button
 * through WindowProc. The state callbacks pass the ids of the controls they affect to the shared
 * detector helpers.
 */
#include "devicedlg/SCPTPIP_Tolvek_40_Dlg.h"

#include "devicedlg/SCDetectorTemplates.h"
#include "devicedlg/SCDevAnalogFeed.h"
#include "devicedlg/SCDevDetector.h"
#include "devicedlg/SCDevDlgCommon710.h"

IMPLEMENT_DYNAMIC(SCPTPIP_Tolvek_40_Dlg, SCDevicePTPIPDlg)

namespace {
constexpr SCDevParItem kLengthItems[] = {{"10 м.", 10}, {"12 м.", 12}, {"14 м.", 14}, {"16 м.", 16}, {"18 м.", 18},
                                         {"20 м.", 20}, {"22 м.", 22}, {"24 м.", 24}, {"26 м.", 26}, {"28 м.", 28},
                                         {"32 м.", 32}, {"36 м.", 36}, {"40 м.", 40}};
}  // namespace

const SCDevParItemTable SCPTPIP_Tolvek_40_Dlg::kLengths = SCDevParTable(kLengthItems);

SCPTPIP_Tolvek_40_Dlg::SCPTPIP_Tolvek_40_Dlg() : SCDevicePTPIPDlg(kTemplate)
{
    SCRegisterTemplate705();
    AddCommand(m_RdPar, MsgRdPar, [this](WPARAM code, LCPTPIPCommand* c) { OnParamsRead(code, c); });
    m_pMode = &AddParameter(m_Mode, SCDevRegisterWrite(m_WrMode, 0x00, MsgWrMode,
                                                       SCDevLogChoice("%s (Р=Штора)", "%s (Р=Площадь)")));
    m_pBound = &AddParameter(m_Bound, SCDevRegisterWrite(m_WrBound, 0x13, MsgWrBound, SCDevLogFormat("%s (П=%i)")));
    m_pLength = &AddParameter(m_Length, SCDevRegisterWrite(m_WrLength, 0x23, MsgWrLength, SCDevLogFormat("%s (Д=%i)")));
    AddCommand(m_WrSave, MsgSave, [this](WPARAM code, LCPTPIPCommand* c) { SCDevOnSaved(*this, code, c); });
    AddCommand(m_RdAnalog, MsgRdAnalog, [this](WPARAM code, LCPTPIPCommand* c) { OnAnalogRead(code, c); });
    // The signal row gets no write command, so it serves for display alone.
    m_pSignal = &AddParameter(m_Signal);
}

void SCPTPIP_Tolvek_40_Dlg::InitControls()
{
    SCDevColourWarningText(*this);
    m_Mode.Bind(this);
    m_Mode.AddRadioButton(0, FindItem(IdCurtain));
    m_Mode.AddRadioButton(1, FindItem(IdArea));
    m_Mode.UpdateControls();

    m_BoundEdit.SubclassDlgItem(IdBound, this);
    // The minus sign is allowed since the threshold runs from -6 to 6, and two characters are
    // enough for -6.
    m_BoundEdit.SetAllowedChars("0123456789-");
    m_BoundEdit.SetLimitText(2);
    m_Bound.Bind(this);
    m_Bound.AttachEdit(&m_BoundEdit);
    m_BoundSpin.SubclassDlgItem(IdBoundSpin, this);
    m_Bound.AttachSpin(&m_BoundSpin);
    m_BoundSlider.SubclassDlgItem(IdBoundSlider, this);
    m_Bound.AttachSlider(&m_BoundSlider);
    m_Bound.AttachMinMaxLabels(FindItem(IdBoundMin), FindItem(IdBoundMax));
    m_Bound.UpdateControls();

    m_SignalEdit.SubclassDlgItem(IdSignal, this);
    m_Signal.Bind(this);
    m_Signal.AttachEdit(&m_SignalEdit);
    // The text for an unknown value and the display format are set before UpdateControls, so that
    // its update can already use them.
    m_Signal.m_strUndefined = "неопр.";
    m_Signal.SetFlag(SCDevParT<char>::FlagReadOnly, true);
    m_Signal.UpdateEnabled();
    m_Signal.m_strDisplayFormat = "%i Дб.";
    m_Signal.UpdateControls();

    m_LengthList.SubclassDlgItem(IdLength, this);
    m_Length.BindComboBox(kLengths, this, &m_LengthList);

    m_Graph.SubclassDlgItem(IdGraph, this);
    // The value axis covers the same -10 to 10 as the signal row.
    SetupAnalogGraph(m_Graph, 5, -10, 10);
    m_Graph.m_strYName = "дБ";
    m_Graph.m_nXMajorStep = 100;
    m_Graph.m_nXSubdiv = 2;
    m_Graph.m_nLeftMargin = -1;
}

void SCPTPIP_Tolvek_40_Dlg::Refresh()
{
    const bool bound = RefreshBound();
    if (m_dwPending == PendingRefresh || !m_Record.device)
        return;
    // These resets come before the binding test, so a device that is present but not bound shows
    // neither an old warning nor an old curve, and its save button is disabled.
    SetItemText(IdWarning, "");
    ResetAnalogGraph("Сигнал", m_Graph);
    SCDevEnableItems(*this, {IdSave}, false);
    if (!bound)
        return;
    StartReadParams();
    StartReadAnalog();
}

void SCPTPIP_Tolvek_40_Dlg::Unbind()
{
    SCDevicePTPIPDlg::Unbind();
    m_Graph.SetCapacity(0);
}

bool SCPTPIP_Tolvek_40_Dlg::StartReadParams() { return SCDevStartCyclicRead(*this, m_RdPar, PriorityCommand); }

bool SCPTPIP_Tolvek_40_Dlg::StartReadAnalog() { return SCDevStartCyclicRead(*this, m_RdAnalog, PriorityAnalog); }

bool SCPTPIP_Tolvek_40_Dlg::StartSave() { return SCDevStartSave(*this, m_WrSave, IdSave); }

void SCPTPIP_Tolvek_40_Dlg::OnDeviceStateOK(LCPTPIPCommand* command)
{
    SCDevShowDetectorState(*this, command, {IdCurtain, IdArea, IdBoundSlider, IdBound, IdBoundSpin, IdLength}, IdSave);
}

void SCPTPIP_Tolvek_40_Dlg::OnDeviceStateLost(LCPTPIPCommand*) { SCDevClearDetectorState(*this, IdSave); }

void SCPTPIP_Tolvek_40_Dlg::OnParamsRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone) {
        TakeReadValue(*m_pMode, m_RdPar.GetMode());
        TakeReadValue(*m_pBound, m_RdPar.GetBound());
        TakeReadValue(*m_pLength, m_RdPar.GetLength());
        // The signal has no write of its own, so the read value is stored in the row directly.
        m_pSignal->SetDeviceRaw(m_RdPar.GetSignal());
    } else if (SCDevIsLostFailure(*this, code, command)) {
        // One read supplies all four rows, so losing the device leaves none of them known; other
        // failures keep the last values.
        SetAllUndefined();
    }
    OnCommandMessage(code, command);
}

void SCPTPIP_Tolvek_40_Dlg::OnAnalogRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone)
        SCDevFeedAnalogGraph(m_RdAnalog, m_Graph, m_pHost);
    OnCommandMessage(code, command);
}

LRESULT SCPTPIP_Tolvek_40_Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The low word of wParam is the control id and the high word the notification, so other
    // notifications of the same button still reach the base.
    if (message == WM_COMMAND && LOWORD(wParam) == IdSave && HIWORD(wParam) == BN_CLICKED) {
        StartSave();
        return 0;
    }
    return SCDevicePTPIPDlg::WindowProc(message, wParam, lParam);
}
