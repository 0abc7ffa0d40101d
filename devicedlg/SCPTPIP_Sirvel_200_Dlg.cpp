/*
 * Runs the Sirvel-200 settings dialog and serves as the base of the Sirvel-600 and Kadmor ones.
 * Refresh subscribes the listeners, resets the graph and starts two cyclic reads, one for the
 * parameters and one for the analog samples. Parameter replies fill the rows; analog replies feed
 * the graph and switch its scale when the kind of sample changes. Threshold notices return as
 * window messages and move the level line on the graph. The 600 dialog swaps in its own read and
 * mode write and also hides that line by mode, through virtual methods and the m_pRead pointer.
 */
#include "devicedlg/SCPTPIP_Sirvel_200_Dlg.h"

#include "devicedlg/SCDetectorTemplates.h"
#include "devicedlg/SCDevAnalogFeed.h"
#include "devicedlg/SCDevDetector.h"
#include "devicedlg/SCDevDlgCommon710.h"

IMPLEMENT_DYNAMIC(SCPTPIP_Sirvel_200_Dlg, SCDevicePTPIPDlg)
IMPLEMENT_DYNAMIC(SCPTPIP_Sirvel_600_Dlg, SCPTPIP_Sirvel_200_Dlg)
IMPLEMENT_DYNAMIC(SCPTPIP_Kadmor_200_Dlg, SCPTPIP_Sirvel_200_Dlg)
IMPLEMENT_DYNAMIC(SCPTPIP_Kadmor_600_Dlg, SCPTPIP_Sirvel_600_Dlg)

namespace {
using Dlg = SCPTPIP_Sirvel_200_Dlg;

// A binding's listener list changes in the phase of that list, so that the added and removed
// notices read the value the way a change notice does.
template <class T>
void AddListener(SCDevParT<T>& binding, LCHWNDMessages& list, BYTE phase, LCHWNDMessage& record)
{
    binding.m_btPhase = phase;
    // FindElem returns 0xFFFFFFFF when the record is absent. The test keeps a repeated
    // subscription from listing it twice, which would deliver each notice twice.
    if (list.FindElem(&record) == 0xFFFFFFFF)
        list.AddElem(&record);
    binding.m_btPhase = SCDevParT<T>::PhaseIdle;
}

template <class T>
void RemoveListener(SCDevParT<T>& binding, LCHWNDMessages& list, BYTE phase, LCHWNDMessage& record)
{
    binding.m_btPhase = phase;
    // The search makes removal harmless when the record was never added or is already gone.
    const DWORD i = list.FindElem(&record);
    if (i != 0xFFFFFFFF)
        list.DelElem(i, 1);
    binding.m_btPhase = SCDevParT<T>::PhaseIdle;
}

// Each binding has two lists, one for changes of the wanted value and one for changes of the
// device value, and each needs a record with its own message number.
template <class T>
void AddListeners(SCDevParT<T>& binding, LCHWNDMessage& wanted, LCHWNDMessage& device)
{
    AddListener(binding, binding.GetWantedListeners(), SCDevParT<T>::PhaseWanted, wanted);
    AddListener(binding, binding.GetDeviceListeners(), SCDevParT<T>::PhaseDevice, device);
}

template <class T>
void RemoveListeners(SCDevParT<T>& binding, LCHWNDMessage& wanted, LCHWNDMessage& device)
{
    RemoveListener(binding, binding.GetWantedListeners(), SCDevParT<T>::PhaseWanted, wanted);
    RemoveListener(binding, binding.GetDeviceListeners(), SCDevParT<T>::PhaseDevice, device);
}

// The value a listener looks at: the candidate while the binding asks its listeners.
template <class T>
T NoticeValue(const SCDevParT<T>& binding)
{
    // Outside the idle phase a change is still under way and GetWanted would return the old value.
    return binding.GetPhase() != SCDevParT<T>::PhaseIdle ? binding.GetCandidate() : binding.GetWanted();
}
}  // namespace

SCPTPIP_Sirvel_200_Dlg::SCPTPIP_Sirvel_200_Dlg(UINT templateId) : SCDevicePTPIPDlg(templateId), m_nTemplate(templateId)
{
    SCRegisterSirvelTemplates();
    AddCommand(m_RdPar, MsgRdPar, [this](WPARAM code, LCPTPIPCommand* c) { OnParamsRead(code, c); });
    m_pLitera = &AddParameter(m_Litera, SCDevRegisterWrite(m_WrLitera, 0x00, MsgWrLitera, SCDevLogFormat("%s (Л=%u)")));
    m_pMode = &AddParameter(m_Mode, SCDevRegisterWrite(m_WrMode, 0x13, MsgWrMode,
                                                       SCDevLogChoice("%s (Р=Забор)", "%s (Р=Козырек)")));
    m_pBound = &AddParameter(m_Bound, SCDevRegisterWrite(m_WrBound, 0x40, MsgWrBound, SCDevLogFormat("%s (П=%i)")));
    m_pJustify = &AddParameter(m_Justify, SCDevRegisterWrite(m_WrJustify, 0x46, MsgWrJustify,
                                                             SCDevLogChoice("%s (Ю=Выкл)", "%s (Ю=Вкл)")));
    AddCommand(m_WrSave, MsgSave, [this](WPARAM code, LCPTPIPCommand* c) { SCDevOnSaved(*this, code, c); });
    AddCommand(m_RdAnalog, MsgRdAnalog, [this](WPARAM code, LCPTPIPCommand* c) { OnAnalogRead(code, c); });
    // Signal and level are added without a write: they are only displayed.
    m_pSignal = &AddParameter(m_Signal);
    m_pLevel = &AddParameter(m_Level);
}

void SCPTPIP_Sirvel_200_Dlg::InitControls()
{
    SCDevColourWarningText(*this);
    struct Display {
        SCDevParT<char>& binding;
        LCEditEx& edit;
        UINT id;
    };
    // Both readouts are set up alike: bound, attached to an edit, then made read-only, as the user
    // has nothing to set there.
    for (const Display& d : {Display{m_Signal, m_SignalEdit, IdSignal}, Display{m_Level, m_LevelEdit, IdLevel}}) {
        d.binding.Bind(this);
        d.edit.SubclassDlgItem(d.id, this);
        // For a Windows edit control a limit of 0 means the default maximum length, not an empty
        // field.
        d.edit.SetLimitText(0);
        d.binding.AttachEdit(&d.edit);
        d.binding.m_strUndefined = "неопр.";
        d.binding.UpdateControls();
        d.binding.SetFlag(SCDevParT<char>::FlagReadOnly, true);
        d.binding.UpdateEnabled();
        d.binding.m_strDisplayFormat = "%i Дб.";
    }
    struct Radios {
        SCDevParT<unsigned char>& binding;
        UINT first;
        int count;
        BYTE value;
    };
    // Each group counts its Ids and values up together, so the Ids must be consecutive. For the
    // litera, i = 2 pairs value 3 with IdLitera1 + 2; the other two groups start at value 0.
    for (const Radios& r : {Radios{m_Litera, IdLitera1, 3, 1}, Radios{m_Mode, IdMode0, 2, 0},
                            Radios{m_Justify, IdJustify0, 2, 0}}) {
        r.binding.Bind(this);
        for (int i = 0; i < r.count; ++i)
            r.binding.AddRadioButton(static_cast<BYTE>(r.value + i), FindItem(r.first + static_cast<UINT>(i)));
        r.binding.UpdateControls();
    }
    m_BoundEdit.SubclassDlgItem(IdBound, this);
    m_BoundEdit.SetAllowedChars("0123456789-");
    m_Bound.Bind(this);
    m_Bound.AttachEdit(&m_BoundEdit);
    m_BoundEdit.SetLimitText(3);
    m_BoundSpin.SubclassDlgItem(IdBoundSpin, this);
    m_Bound.AttachSpin(&m_BoundSpin);
    m_BoundSlider.SubclassDlgItem(IdBoundSlider, this);
    m_Bound.AttachSlider(&m_BoundSlider);
    m_Bound.AttachMinMaxLabels(FindItem(IdBoundMin), FindItem(IdBoundMax));
    m_Bound.UpdateControls();

    SCDevEnableItems(*this, {IdLitera3}, OffersThirdLitera());
    SubscribeBindingNotices();

    // The unknown mode makes the first SetGraphMode call take effect; otherwise its test for an
    // equal mode could skip the set-up.
    m_btGraphMode = GraphUnknown;
    m_Graph.SubclassDlgItem(IdGraph, this);
    // The low seven bits hold the sample kind; the mask keeps the change flag out of the
    // comparison.
    const bool level = (m_RdAnalog.m_btKindMarker & 0x7F) == GraphLevel;
    SetupAnalogGraph(m_Graph, 7, level ? 0 : -10, level ? 70 : 3);
    m_Graph.m_strYName = "дБ";
    m_Graph.m_nXMajorStep = 140;
}

// Renews the dialog for its current device. RefreshBound comes first and its result is kept,
// because the display is reset even when the dialog turns out not to be bound; only the reads are
// then left out.
void SCPTPIP_Sirvel_200_Dlg::Refresh()
{
    const bool bound = RefreshBound();
    if (m_dwPending == PendingRefresh || !m_Record.device)
        return;
    // Removing and adding the records again gives them the current window handle. The added notice
    // is handled like a change, so it also puts the threshold line at the present value.
    UnsubscribeBindingNotices();
    SetItemText(IdWarning, "");
    SubscribeBindingNotices();
    SetGraphMode(GraphSignal);
    SCDevEnableItems(*this, {IdSave}, false);
    if (!bound)
        return;
    StartReadParams();
    StartReadAnalog();
}

// The listeners go first, while the binding still belongs to this dialog; the call is virtual, so
// the 600 dialog drops its mode listeners here too.
void SCPTPIP_Sirvel_200_Dlg::Unbind()
{
    UnsubscribeBindingNotices();
    SCDevicePTPIPDlg::Unbind();
}

// Goes through m_pRead, so the 600 dialog starts its own read command without overriding this.
bool SCPTPIP_Sirvel_200_Dlg::StartReadParams() { return SCDevStartCyclicRead(*this, *m_pRead, PriorityCommand); }

bool SCPTPIP_Sirvel_200_Dlg::StartReadAnalog() { return SCDevStartCyclicRead(*this, m_RdAnalog, PriorityAnalog); }

bool SCPTPIP_Sirvel_200_Dlg::StartSave() { return SCDevStartSave(*this, m_WrSave, IdSave); }

void SCPTPIP_Sirvel_200_Dlg::SubscribeBindingNotices()
{
    // The handles are set before the records are added, so that notices sent on adding already
    // reach this window.
    m_BoundWantedSub.m_hWnd = m_BoundDeviceSub.m_hWnd = m_hWnd;
    AddListeners(m_Bound, m_BoundWantedSub, m_BoundDeviceSub);
}

void SCPTPIP_Sirvel_200_Dlg::UnsubscribeBindingNotices()
{
    RemoveListeners(m_Bound, m_BoundWantedSub, m_BoundDeviceSub);
}

// Switches title, scale and threshold line together: 0 to 70 for level, -10 to 3 for anything
// else. A call with the current mode returns at once, so the graph is not reset needlessly.
void SCPTPIP_Sirvel_200_Dlg::SetGraphMode(BYTE mode)
{
    if (mode == m_btGraphMode)
        return;
    m_btGraphMode = mode;
    const bool level = mode == GraphLevel;
    ResetAnalogGraph(level ? "Уровень" : "Сигнал", m_Graph);
    m_Graph.m_nMin = level ? 0 : -10;
    m_Graph.m_nMax = level ? 70 : 3;
    m_Graph.Redraw();
    UpdateThresholdLine();
}

// The threshold belongs to the signal scale, so the line is hidden in level mode and also while
// the mode is unknown.
bool SCPTPIP_Sirvel_200_Dlg::IsThresholdLineHidden() const { return m_btGraphMode != GraphSignal; }

void SCPTPIP_Sirvel_200_Dlg::UpdateThresholdLine()
{
    // The virtual call lets the 600 dialog add its own condition.
    m_Graph.m_aLevels[0].m_bHidden = IsThresholdLineHidden();
    m_Graph.Redraw();
}

LRESULT SCPTPIP_Sirvel_200_Dlg::OnBoundNotice(WPARAM code)
{
    // Added and changed notices both move the line; a removed one carries nothing to show.
    if (!(code & LCHWNDMSGS_REMOVED)) {
        // The graph level takes the raw value, so the binding's value is converted first.
        m_Graph.m_aLevels[0].m_nValue = m_Bound.ValueToRaw(NoticeValue(m_Bound));
        m_Graph.RedrawLevels();
    }
    return 0;
}

void SCPTPIP_Sirvel_200_Dlg::OnDeviceStateOK(LCPTPIPCommand* command)
{
    std::vector<UINT> controls{IdLitera1, IdLitera2, IdMode0,     IdMode1,   IdBoundSlider,
                               IdBound,   IdBoundSpin, IdJustify0, IdJustify1};
    // The third litera is passed on only where the model offers it, so that the state handling
    // does not touch a button InitControls has disabled.
    if (OffersThirdLitera())
        controls.push_back(IdLitera3);
    SCDevShowDetectorState(*this, command, controls, IdSave);
}

void SCPTPIP_Sirvel_200_Dlg::OnDeviceStateLost(LCPTPIPCommand*) { SCDevClearDetectorState(*this, IdSave); }

void SCPTPIP_Sirvel_200_Dlg::OnParamsRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone) {
        const SCPTPIP_Sirvel_200_CmdRdPar& read = *m_pRead;
        // The two readouts take the raw value straight from the device, while the settings below
        // go through TakeReadValue.
        m_pSignal->SetDeviceRaw(read.GetSignal());
        m_pLevel->SetDeviceRaw(read.GetLevel());
        TakeReadValue(*m_pLitera, read.GetLitera());
        TakeReadValue(*m_pMode, read.GetMode());
        TakeReadValue(*m_pBound, read.GetBound());
        TakeReadValue(*m_pJustify, read.GetJustify());
    } else if (SCDevIsLostFailure(*this, code, command)) {
        // Only a failure that means a lost device clears the values; after other failures the last
        // ones stay.
        SetAllUndefined();
    }
    OnCommandMessage(code, command);
}

void SCPTPIP_Sirvel_200_Dlg::OnAnalogRead(WPARAM code, LCPTPIPCommand* command)
{
    if (code == LCPTPIPCommand::CodeDone) {
        // A change of sample kind has emptied the command's buffer already.
        if (m_RdAnalog.m_btKindMarker & SCPTPIP_Sirvel_200_CmdRdAnalog::KindChanged) {
            // Samples of the old kind would be drawn on the wrong scale, so they are cleared and
            // the mode switched before the new ones are fed in.
            m_Graph.ClearValues();
            SetGraphMode(m_RdAnalog.m_btKindMarker & 0x7F);
            // Clearing the flag marks the change as handled; left set, it would empty the graph
            // again on the next reply.
            m_RdAnalog.m_btKindMarker &= 0x7F;
        }
        SCDevFeedAnalogGraph(m_RdAnalog, m_Graph, m_pHost);
    }
    OnCommandMessage(code, command);
}

LRESULT SCPTPIP_Sirvel_200_Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MsgBoundWanted: return OnBoundNotice(wParam);
    // The device list is subscribed too, but a change of the device's threshold does not move the
    // line, so its notice ends here.
    case MsgBoundDevice: return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IdSave && HIWORD(wParam) == BN_CLICKED) {
            StartSave();
            return 0;
        }
        break;
    default: break;
    }
    return SCDevicePTPIPDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- Sirvel-600

SCPTPIP_Sirvel_600_Dlg::SCPTPIP_Sirvel_600_Dlg() : SCPTPIP_Sirvel_200_Dlg(kTemplate600)
{
    // The 600 read and mode write take the places of the 200 ones, which stay listed unstarted.
    // Their completions carry the 200 numbers, whose handlers serve the active commands.
    AddCommand(m_RdPar600, MsgRdPar, nullptr);
    AddCommand(m_WrMode600, MsgWrMode, nullptr);
    // The read start and OnParamsRead both go through this pointer, so one assignment redirects
    // them to the 600 command.
    m_pRead = &m_RdPar600;
    // Only the write of the existing mode row is replaced; its binding and radio buttons remain
    // those of the base.
    m_pMode->m_Write = SCDevChanelWrite(m_WrMode600, MsgWrMode, SCDevLogChoice("%s (Р=Ручной)", "%s (Р=Автоматический)"));
}

bool SCPTPIP_Sirvel_600_Dlg::IsThresholdLineHidden() const
{
    // During a device notice the incoming mode is still the candidate and GetDevice returns the
    // previous one.
    const BYTE mode = m_Mode.GetPhase() == SCDevParT<unsigned char>::PhaseDevice ? m_Mode.GetCandidate() : m_Mode.GetDevice();
    // The line shows only on the signal graph and only while the device reports mode 0.
    return SCPTPIP_Sirvel_200_Dlg::IsThresholdLineHidden() || mode != 0;
}

void SCPTPIP_Sirvel_600_Dlg::SubscribeBindingNotices()
{
    SCPTPIP_Sirvel_200_Dlg::SubscribeBindingNotices();
    m_ModeWantedSub.m_hWnd = m_ModeDeviceSub.m_hWnd = m_hWnd;
    // The base part handles the threshold; this adds the same pair of listeners for the mode,
    // which decides whether the line is visible.
    AddListeners(m_Mode, m_ModeWantedSub, m_ModeDeviceSub);
}

void SCPTPIP_Sirvel_600_Dlg::UnsubscribeBindingNotices()
{
    SCPTPIP_Sirvel_200_Dlg::UnsubscribeBindingNotices();
    RemoveListeners(m_Mode, m_ModeWantedSub, m_ModeDeviceSub);
}

LRESULT SCPTPIP_Sirvel_600_Dlg::OnModeNotice(WPARAM code)
{
    using B = SCDevParT<unsigned char>;
    // The low two bits tell the kind of notice; a removed one matches neither branch and is
    // ignored.
    const WPARAM c = code & 3;
    if (c == LCHWNDMSGS_ADDED) {
        // A newly added listener has no earlier value to compare with, so the line is updated
        // unconditionally.
        UpdateThresholdLine();
    } else if (c == LCHWNDMSGS_NOTIFY) {
        // Compares the new value with the one it replaces: the candidate against the wanted or
        // device value of the current phase, or those two with each other when idle. An unchanged
        // mode then causes no redraw on each cyclic read.
        bool changes = m_Mode.GetWanted() != m_Mode.GetDevice();
        if (m_Mode.GetPhase() == B::PhaseWanted)
            changes = m_Mode.GetCandidate() != m_Mode.GetWanted();
        else if (m_Mode.GetPhase() == B::PhaseDevice)
            changes = m_Mode.GetCandidate() != m_Mode.GetDevice();
        if (changes)
            UpdateThresholdLine();
    }
    return 0;
}

LRESULT SCPTPIP_Sirvel_600_Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The line follows the mode the device reports, so a mode merely chosen by the user changes
    // nothing yet.
    if (message == MsgModeWanted)
        return 0;
    if (message == MsgModeDevice)
        return OnModeNotice(wParam);
    return SCPTPIP_Sirvel_200_Dlg::WindowProc(message, wParam, lParam);
}
