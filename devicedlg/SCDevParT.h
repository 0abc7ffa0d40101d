// The binding of one device parameter to the controls of a device dialog: the value range and the
// device's raw range, the value the operator wants and the value last known in the device, the
// attached controls (edit, spin, slider, minimum and maximum labels, combo box, radio buttons), two
// listener lists that may adjust or refuse a change, the undefined state, and the apply timer that
// makes an operator change due only once the operator has stopped changing the value. The binding
// never talks to the bus: the dialog writes when OnApplyTimer says so and feeds read and written
// values back through SetDeviceValue.
//
// SCDevParT<unsigned long> (32-bit values) has no control handlers; its SetValue takes no source
// and no delay and never starts the apply timer. User-interface thread only.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>

#include "devicedlg/SCDevCheck.h"
#include "devicedlg/SCDevParItems.h"
#include "foundation/LCCollectCSE.h"
#include "foundation/LCHWNDMessages.h"
#include "foundation/LCWndTimer.h"
#include "platform/Format.h"
#include "ui/CComboBox.h"
#include "ui/CDialogEx.h"
#include "ui/CEdit.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/LCSliderCtrl.h"

template <class T>
class SCDevParT {
    static constexpr bool kWide = std::is_same_v<T, unsigned long>;

public:
    enum : DWORD {
        FlagDisabled = 0x1,
        FlagReadOnly = 0x2,
        FlagUndefined = 0x4,
        FlagBecomingUndefined = 0x8,
        FlagEditDirty = 0x10,
    };
    enum : BYTE { PhaseIdle = 0, PhaseWanted = 1, PhaseDevice = 2 };

    SCDevParT(T minimum, T maximum, UINT id, int rawMinimum, int rawMaximum, int defaultRaw)
        : m_nId(id), m_Min(minimum), m_Max(maximum), m_nRawMin(rawMinimum), m_nRawMax(rawMaximum),
          m_nDefaultRaw(defaultRaw)
    {
        m_Wanted = m_Device = m_Candidate = Convert(defaultRaw);
    }
    virtual ~SCDevParT() { m_Timer.Stop(); }
    SCDevParT(const SCDevParT&) = delete;
    SCDevParT& operator=(const SCDevParT&) = delete;

    virtual int ValueToRaw(T value) const { return m_nRawMin + ValueToInt(value) - ValueToInt(m_Min); }
    virtual T RawToValue(int raw) const { return Convert(raw); }
    virtual int ValueToInt(T value) const
    {
        if constexpr (std::is_same_v<T, char>)
            return static_cast<signed char>(value);
        else
            return static_cast<int>(value);
    }
    virtual void IntToValue(T& value, int i) const { value = static_cast<T>(i); }
    virtual void FormatValue(std::string& text, T value) const
    {
        text = StrFormat(m_strDisplayFormat.c_str(), ValueToInt(value));
    }
    // Unparsable text gives 0. The default format reads decimal, so "08" is 8, not octal.
    virtual void ParseValue(T& value, const std::string& text) const
    {
        int i = 0;
        if (std::sscanf(text.c_str(), m_strInputFormat.c_str(), &i) != 1)
            i = 0;
        IntToValue(value, i);
    }

    // Limits and default of a dialog variant; the value fields follow the new default.
    void SetLimits(T minimum, T maximum, int rawMinimum, int rawMaximum, int defaultRaw)
    {
        m_Min = minimum;
        m_Max = maximum;
        m_nRawMin = rawMinimum;
        m_nRawMax = rawMaximum;
        m_nDefaultRaw = defaultRaw;
        m_Wanted = m_Device = m_Candidate = RawToValue(defaultRaw);
    }

    // ---- set-up

    void Bind(CWnd* owner)
    {
        m_strDisplayFormat = kDefaultDisplayFormat;
        m_strInputFormat = kDefaultInputFormat;
        m_pEdit = nullptr;
        m_pSpin = nullptr;
        m_pSlider = nullptr;
        m_pMinLabel = m_pMaxLabel = nullptr;
        m_pCombo = nullptr;
        m_bComboOpen = false;
        // The buttons of an earlier window went with it; the dialog adds the new ones.
        if (m_RadioItems.GetCount())
            m_RadioItems.DelElem(0, m_RadioItems.GetCount());
        m_dwFlags = FlagUndefined;
        m_bInEdit = m_bInCloseUp = m_bInSelChange = m_bInRadio = false;
        m_btPhase = PhaseIdle;
        m_pOwner = owner;
        m_Timer.Configure(owner, m_nId, 100, 1);
    }
    void AttachEdit(CEdit* edit) { m_pEdit = edit; }
    void AttachSpin(CSpinButtonCtrl* spin)
    {
        if (!Exists(m_pEdit))
            return;
        m_pSpin = spin;
        if (!Exists(spin))
            return;
        spin->SetBuddy(m_pEdit);
        spin->SetRange32(ValueToInt(m_Min), ValueToInt(m_Max));
    }
    void AttachSlider(LCSliderCtrl* slider)
    {
        m_pSlider = slider;
        if (!Exists(slider))
            return;
        const int lo = ValueToInt(m_Min), hi = ValueToInt(m_Max);
        slider->m_bInverted = lo > hi;
        if (slider->m_bInverted) {
            slider->SetRange(-lo, -hi, FALSE);
            if (slider->GetStyle() & TBS_TOOLTIPS)
                slider->EnableValueTip();
        } else {
            slider->SetRange(lo, hi, FALSE);
            slider->DisableValueTip();
        }
    }
    void AttachMinMaxLabels(CWndWidget* minimum, CWndWidget* maximum)
    {
        m_pMinLabel = minimum;
        m_pMaxLabel = maximum;
        std::string text;
        if (Exists(minimum)) {
            FormatValue(text, m_Min);
            minimum->SetWindowText(text.c_str());
        }
        if (Exists(maximum)) {
            FormatValue(text, m_Max);
            maximum->SetWindowText(text.c_str());
        }
    }
    void AttachComboBox(CComboBox* combo)
    {
        m_pCombo = combo;
        if (Exists(combo)) {
            combo->ResetContent();
            m_bComboOpen = combo->GetDroppedState() != FALSE;
        }
        if (m_ComboItems.GetCount())
            m_ComboItems.DelElem(0, m_ComboItems.GetCount());
    }
    void AddComboItem(T value, const char* text)
    {
        if (!Exists(m_pCombo))
            return;
        const int i = FindComboValue(value);
        if (i >= 0) {
            m_ComboItems[static_cast<DWORD>(i)] = SCDevParComboBoxItemT<T>{text, value};
            m_pCombo->DeleteString(i);
            m_pCombo->InsertString(i, text);
        } else {
            m_ComboItems.AddElem(SCDevParComboBoxItemT<T>{text, value});
            m_pCombo->AddString(text);
        }
    }
    void BindComboBox(const SCDevParItemTable& table, CWnd* owner, CComboBox* combo)
    {
        Bind(owner);
        AttachComboBox(combo);
        for (DWORD i = 0; i < table.count; ++i) {
            T v{};
            IntToValue(v, static_cast<int>(table.items[i].value));
            AddComboItem(v, table.items[i].text);
        }
        UpdateControls(0, 0);
    }
    void AddRadioButton(T value, CWndWidget* button)
    {
        const int i = FindRadioButton(button);
        if (i >= 0) {
            m_RadioItems[static_cast<DWORD>(i)] = SCDevParRadioButtonItemT<T>{button, value};
            return;
        }
        m_RadioItems.AddElem(SCDevParRadioButtonItemT<T>{button, value});
        if (Exists(button))
            SCDevSetChecked(button, false);
    }
    int FindComboValue(T value) const
    {
        for (DWORD i = 0; i < m_ComboItems.GetCount(); ++i)
            if (m_ComboItems[i].value == value)
                return static_cast<int>(i);
        return -1;
    }
    int FindRadioButton(const CWndWidget* button) const
    {
        for (DWORD i = 0; i < m_RadioItems.GetCount(); ++i)
            if (m_RadioItems[i].button == button)
                return static_cast<int>(i);
        return -1;
    }
    void SetFlag(DWORD flag, bool on) { m_dwFlags = on ? (m_dwFlags | flag) : (m_dwFlags & ~flag); }
    void UpdateEnabled()
    {
        const bool disabled = (m_dwFlags & FlagDisabled) != 0;
        const bool active = !(m_dwFlags & (FlagDisabled | FlagReadOnly));
        if (Exists(m_pEdit)) {
            m_pEdit->SetReadOnly((m_dwFlags & FlagReadOnly) != 0);
            m_pEdit->EnableWindow(!disabled);
        }
        for (CWndWidget* label : {m_pMinLabel, m_pMaxLabel})
            if (Exists(label))
                label->EnableWindow(!disabled);
        for (CWndWidget* c : {static_cast<CWndWidget*>(m_pSpin), static_cast<CWndWidget*>(m_pSlider),
                              static_cast<CWndWidget*>(m_pCombo)})
            if (Exists(c))
                c->EnableWindow(active);
        for (DWORD i = 0; i < m_RadioItems.GetCount(); ++i)
            if (Exists(m_RadioItems[i].button))
                m_RadioItems[i].button->EnableWindow(active);
    }

    // ---- values

    void SetValue(T value, UINT source = 0, UINT delay = 0)
    {
        m_Candidate = value;
        // Clamped to the span between the two ends, also when the minimum lies above the maximum.
        const T lo = Below(m_Max, m_Min) ? m_Max : m_Min;
        const T hi = Below(m_Max, m_Min) ? m_Min : m_Max;
        bool clamped = false;
        if (Below(m_Candidate, lo)) {
            m_Candidate = lo;
            clamped = true;
        } else if (Below(hi, m_Candidate)) {
            m_Candidate = hi;
            clamped = true;
        }
        if (m_Candidate == m_Wanted && !clamped)
            return;
        if (Ask(m_WantedListeners, PhaseWanted))
            return;
        m_Wanted = m_Candidate;
        UpdateControls(source, delay);
    }
    void SetDeviceValue(int raw)
    {
        if (!(m_dwFlags & FlagBecomingUndefined)) {
            if (m_dwFlags & FlagUndefined)
                m_dwFlags |= FlagEditDirty;
            m_dwFlags &= ~FlagUndefined;
        }
        m_Candidate = RawToValue(raw);
        if (m_Candidate != m_Device || m_Candidate != m_Wanted) {
            if (!Ask(m_DeviceListeners, PhaseDevice)) {
                m_Device = m_Candidate;
                if (!m_Timer.IsRunning())
                    SetValue(m_Device);
            }
        }
        if (m_dwFlags & FlagEditDirty) {
            // Read or no longer read: every control shows it (or shows nothing).
            UpdateControls(0, 0);
            m_dwFlags &= ~FlagEditDirty;
        }
    }
    void SetUndefined()
    {
        if (!(m_dwFlags & FlagUndefined))
            m_dwFlags |= FlagEditDirty;
        m_dwFlags |= FlagUndefined | FlagBecomingUndefined;
        SetDeviceValue(m_nDefaultRaw);
        m_dwFlags &= ~FlagBecomingUndefined;
    }
    // A pending operator change is dropped: the timer stops and the controls show the device value
    // again (a refresh or an unbind, so that no old value reaches another channel or device).
    void DropPending()
    {
        m_Timer.Stop();
        if (m_Wanted != m_Device) {
            m_Wanted = m_Device;
            UpdateControls(0, 0);
        }
    }
    // A change that could not be written yet becomes due again after `delay` periods.
    void RetryLater(UINT delay)
    {
        m_Timer.m_nPeriods = delay ? delay : 1;
        m_Timer.Start();
    }
    bool IsPending() const { return m_Timer.IsRunning(); }

    void UpdateControls(UINT source = 0, UINT delay = 0)
    {
        UpdateEditText(source);
        if constexpr (kWide) {
            (void)delay;
            if (Exists(m_pSlider) && m_pSlider->GetDlgCtrlID())
                m_pSlider->SetValue(ValueToInt(m_Wanted));
            if (Exists(m_pCombo) && m_pCombo->GetDlgCtrlID() && !m_bComboOpen)
                m_pCombo->SetCurSel(ShowsNoValue() ? -1 : FindComboValue(m_Wanted));
            UpdateRadios();
        } else {
            if (Exists(m_pSlider) && (!source || m_pSlider->GetDlgCtrlID() != source))
                m_pSlider->SetValue(ValueToInt(m_Wanted));
            if (Exists(m_pCombo) && (!source || m_pCombo->GetDlgCtrlID() != source) && !m_bComboOpen)
                m_pCombo->SetCurSel(ShowsNoValue() ? -1 : FindComboValue(m_Wanted));
            UpdateRadios();
            if ((m_Wanted != m_Device || source) && delay) {
                m_Timer.m_nPeriods = delay;
                m_Timer.Start();
            }
        }
    }
    void UpdateEditText(UINT source)
    {
        if (!Exists(m_pEdit) || (source && m_pEdit->GetDlgCtrlID() == source))
            return;
        std::string text;
        if ((m_dwFlags & FlagUndefined) && !m_strUndefined.empty())
            text = m_strUndefined;
        else if (!ShowsNoValue())
            FormatValue(text, m_Wanted);
        if (m_pEdit->GetWindowText() != text) {
            m_pEdit->SetWindowText(text.c_str());
            m_dwFlags &= ~FlagEditDirty;
        }
    }

    // ---- control handlers

    void OnEditChange()
    {
        if (m_bInEdit || !Exists(m_pEdit))
            return;
        m_bInEdit = true;
        if ((m_dwFlags & FlagUndefined) && !m_strUndefined.empty()) {
            m_pEdit->SetWindowText(m_strUndefined.c_str());
        } else if (ShowsNoValue() && m_pEdit->GetWindowText().empty()) {
            // The empty edit of a value not read: nothing to set.
        } else {
            T v{};
            ParseValue(v, m_pEdit->GetWindowText());
            SetValue(v, m_pEdit->GetDlgCtrlID(), kEditDelay);
        }
        m_bInEdit = false;
    }
    void OnHScroll(UINT code, HWND bar)
    {
        if (!Exists(m_pSlider) || !bar || bar != m_pSlider->GetSafeHwnd() || code > TB_ENDTRACK)
            return;
        T v{};
        IntToValue(v, m_pSlider->GetValue());
        SetValue(v, m_pSlider->GetDlgCtrlID(), kSliderDelay);
    }
    void OnComboDropDown() { m_bComboOpen = true; }
    void OnComboSelChange()
    {
        if (m_bInSelChange || !Exists(m_pCombo))
            return;
        m_bInSelChange = true;
        T v = RawToValue(m_nDefaultRaw);
        const int sel = m_pCombo->GetCurSel();
        if (sel >= 0 && sel < m_pCombo->GetCount() && static_cast<DWORD>(sel) < m_ComboItems.GetCount())
            v = m_ComboItems[static_cast<DWORD>(sel)].value;
        SetValue(v, m_pCombo->GetDlgCtrlID(), kComboDelay);
        m_bInSelChange = false;
    }
    void OnComboCloseUp()
    {
        if (m_bInCloseUp || !Exists(m_pCombo))
            return;
        m_bInCloseUp = true;
        UpdateControls(m_pCombo->GetDlgCtrlID(), kComboDelay);
        m_bComboOpen = false;
        m_bInCloseUp = false;
    }
    void OnRadioClicked(CWndWidget* button)
    {
        if (m_bInRadio)
            return;
        m_bInRadio = true;
        const int i = FindRadioButton(button);
        if (i >= 0 && SCDevIsChecked(button))
            SetValue(m_RadioItems[static_cast<DWORD>(i)].value, button->GetDlgCtrlID(), kRadioDelay);
        m_bInRadio = false;
    }
    // The dialog's WM_TIMER: true when the wanted value must be written now.
    bool OnApplyTimer(UINT_PTR id)
    {
        if (!m_Timer.IsRunning() || id != m_nId)
            return false;
        if (!m_Timer.Tick(id))
            return false;
        m_Timer.Stop();
        UpdateControls(0, 0);
        return m_Wanted != m_Device;
    }
    // Routes a WM_COMMAND of the dialog to the handler of an attached control; true when the
    // control is one of this binding's.
    bool RouteCommand(UINT id, WORD code)
    {
        if (!id)
            return false;
        if (Exists(m_pEdit) && m_pEdit->GetDlgCtrlID() == id) {
            if (code == EN_CHANGE)
                OnEditChange();
            return true;
        }
        if (Exists(m_pCombo) && m_pCombo->GetDlgCtrlID() == id) {
            if (code == CBN_DROPDOWN)
                OnComboDropDown();
            else if (code == CBN_SELCHANGE)
                OnComboSelChange();
            else if (code == CBN_CLOSEUP)
                OnComboCloseUp();
            return true;
        }
        for (DWORD i = 0; i < m_RadioItems.GetCount(); ++i) {
            CWndWidget* b = m_RadioItems[i].button;
            if (Exists(b) && b->GetDlgCtrlID() == id) {
                if (code == BN_CLICKED)
                    OnRadioClicked(b);
                return true;
            }
        }
        return false;
    }

    // ---- accessors

    UINT GetId() const { return m_nId; }
    T GetWanted() const { return m_Wanted; }
    T GetDevice() const { return m_Device; }
    T GetCandidate() const { return m_Candidate; }
    void SetCandidate(T value) { m_Candidate = value; }
    bool IsUndefined() const { return (m_dwFlags & FlagUndefined) != 0; }
    // A value not read from the device, with no text of its own for that, and no operator change
    // waiting: its edit stays empty, its combo box shows no item and none of its radio buttons is
    // set, so that the default does not look read.
    bool ShowsNoValue() const { return (m_dwFlags & FlagUndefined) && m_strUndefined.empty() && m_Wanted == m_Device; }
    BYTE GetPhase() const { return m_btPhase; }
    LCHWNDMessages& GetWantedListeners() { return m_WantedListeners; }
    LCHWNDMessages& GetDeviceListeners() { return m_DeviceListeners; }

    static constexpr UINT kRadioDelay = 1;
    static constexpr UINT kComboDelay = 5;
    static constexpr UINT kSliderDelay = 10;
    static constexpr UINT kEditDelay = 20;
    static constexpr const char* kDefaultDisplayFormat = "%i";
    static constexpr const char* kDefaultInputFormat = "%d";

    UINT m_nId;
    T m_Min, m_Max;
    int m_nRawMin, m_nRawMax;
    int m_nDefaultRaw;
    T m_Wanted{}, m_Device{}, m_Candidate{};
    CWnd* m_pOwner = nullptr;
    LCWndTimer m_Timer;
    CEdit* m_pEdit = nullptr;
    CSpinButtonCtrl* m_pSpin = nullptr;
    LCSliderCtrl* m_pSlider = nullptr;
    CWndWidget* m_pMinLabel = nullptr;
    CWndWidget* m_pMaxLabel = nullptr;
    CComboBox* m_pCombo = nullptr;
    bool m_bComboOpen = false;
    LCCollectCSET<SCDevParComboBoxItemT<T>> m_ComboItems;
    LCCollectCSET<SCDevParRadioButtonItemT<T>> m_RadioItems;
    std::string m_strDisplayFormat = kDefaultDisplayFormat;
    std::string m_strInputFormat = kDefaultInputFormat;
    std::string m_strUndefined;  // empty: none
    DWORD m_dwFlags = FlagUndefined;
    bool m_bInEdit = false, m_bInCloseUp = false, m_bInSelChange = false, m_bInRadio = false;
    BYTE m_btPhase = PhaseIdle;
    LCHWNDMessages m_WantedListeners;
    LCHWNDMessages m_DeviceListeners;

private:
    static bool Exists(const CWndWidget* c) { return c && c->GetSafeHwnd() && IsWindow(c->GetSafeHwnd()); }
    // Order by the integer form, so that signed bytes compare as numbers.
    bool Below(T a, T b) const { return ValueToInt(a) < ValueToInt(b); }
    T Convert(int raw) const
    {
        T v{};
        IntToValue(v, ValueToInt(m_Min) + raw - m_nRawMin);
        return v;
    }
    // Asks a listener list in the phase; true when one refused.
    bool Ask(LCHWNDMessages& list, BYTE phase)
    {
        m_btPhase = phase;
        const bool refused = list.NotifyCommand(0, reinterpret_cast<LPARAM>(this));
        m_btPhase = PhaseIdle;
        return refused;
    }
    void UpdateRadios()
    {
        for (DWORD i = 0; i < m_RadioItems.GetCount(); ++i)
            if (Exists(m_RadioItems[i].button))
                SCDevSetChecked(m_RadioItems[i].button, !ShowsNoValue() && m_RadioItems[i].value == m_Wanted);
    }
};

// The binding class the Ombrex dialog uses for two of its bindings; the same behaviour.
template <class T>
class SCDevParTNew : public SCDevParT<T> {
public:
    using SCDevParT<T>::SCDevParT;
};

// The 32-bit binding of the dialogs: id 13, 0..0xFFFFFF both ways, default 0.
class SCDevParTU32 : public SCDevParT<unsigned long> {
public:
    SCDevParTU32() : SCDevParT<unsigned long>(0, 0xFFFFFF, 13, 0, 0xFFFFFF, 0) {}
};
