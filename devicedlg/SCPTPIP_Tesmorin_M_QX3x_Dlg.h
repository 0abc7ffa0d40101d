// What the dialogs of the detector modules "Тесморин-М QX31" (two channels) and "Тесморин-М QX32"
// (four channels) share: the channel mode buttons, the attention counter, the sensing-element
// resistance, the threshold and the modes L, L., H and H. with their up-downs, the attention
// threshold and time, temperature and operating hours; from the state poll the heating line, the
// intensity LED line, the attention counter and the channel mode; and the auto-tune button with
// its question, its running flag and its cyclic state read.
#pragma once

#include <string>
#include <vector>

#include "devicedlg/SCDevicePTPIPDlg.h"
#include "devicedlg/SCLedLine.h"
#include "ui/CComboBox.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/LCEditEx.h"

class LCPTPIPPacket;

class SCPTPIP_Tesmorin_M_QX3x_Dlg : public SCDevicePTPIPDlg {
    DECLARE_DYNAMIC(SCPTPIP_Tesmorin_M_QX3x_Dlg)
public:
    enum : UINT {
        IdModeOff = 1537, IdModeOn = 1538, IdModeGain = 1539, IdModeOnFilter = 1577, IdModeGainFilter = 1578,
        IdAttention = 1530, IdResistance = 1529, IdPorog = 1524, IdModeL = 1518, IdModeLP = 1540, IdModeH = 1520,
        IdModeHP = 1542, IdPorogCut = 1532, IdResetTime = 1535, IdIntensity = 1131, IdAutoTune = 1544,
        IdHeating = 1534, IdTemperature = 1130, IdHours = 1531,
    };
    static constexpr const char* kUndefined = "неопределено";
    // The attention time in tenths of a minute.
    static const SCDevParItemTable kMinutes;

    void OnDeviceStateOK(LCPTPIPCommand* command) override;
    void OnDeviceStateLost(LCPTPIPCommand* command) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual bool StartReadAutoTune() = 0;
    // Starts the measurement, or cancels it while it runs.
    virtual bool StartAutoTune() = 0;

    // The heating line: detailed "Активирован [Включен]" and the like, else "Включен"/"Выключен".
    static std::string HeatingText(bool detailed, BYTE r11, BYTE r12);
    // Status, attention and intensity of channel c in a poll reply: r[3 + 2c], r[4 + 2c] and the
    // low (even c) or high (odd c) nibble of r[13 + c / 2].
    struct ChanelBytes {
        BYTE status, attention, intensity;
    };
    static ChanelBytes ChanelBytesOf(const LCPTPIPPacket& reply, LONG chanel);
    bool IsAutoTuneRunning() const { return m_bAutoTune; }

    // Binding ids: channel mode first + 0, attention counter + 1, resistance + 2, threshold + 3,
    // modes L, L., H, H. + 4 .. + 7; attention threshold 10, time 11, temperature 12, hours 13.
    SCDevParT<unsigned char> m_Mode, m_Attention, m_Resistance, m_Porog, m_ModeL, m_ModeLP, m_ModeH, m_ModeHP;
    SCDevParT<unsigned char> m_PorogCut{2, 9, 10, 2, 9, 2};
    SCDevParT<unsigned char> m_ResetTime{5, 100, 11, 5, 100, 5};
    SCDevParT<char> m_Temperature{-128, 127, 12, -128, 127, 0};
    SCDevParTU32 m_Hours;

    LCEditEx m_AttentionEdit, m_ResistanceEdit, m_PorogEdit, m_ModeLEdit, m_ModeLPEdit, m_ModeHEdit, m_ModeHPEdit,
        m_PorogCutEdit, m_TemperatureEdit, m_HoursEdit;
    CSpinButtonCtrl m_PorogSpin, m_ModeLSpin, m_ModeLPSpin, m_ModeHSpin, m_ModeHPSpin, m_PorogCutSpin;
    CComboBox m_ResetTimeList;
    SCLedLineQX31 m_Intensity;

protected:
    struct Limits {
        UINT firstId;
        unsigned char modeMax, porogMin, porogMax;
    };
    SCPTPIP_Tesmorin_M_QX3x_Dlg(UINT templateId, const Limits& limits);

    // The shared controls; the mode buttons 1537, 1538, 1539, 1577, 1578 carry these values.
    void InitShared(const BYTE (&modes)[5], const SCDevParItemTable& resetTimes);
    // An edit with its up-down: accepted characters, text limit, range of the binding.
    void InitNumber(SCDevParT<unsigned char>& binding, LCEditEx& edit, CSpinButtonCtrl& spin, UINT editId,
                    const char* chars, UINT limit);
    // The refresh up to the dialog's own reads; false when it stopped (not idle, no channel). An
    // input at or above `offered` is never shown: such a binding returns to input 0.
    bool RefreshModule(LONG offered);
    DWORD OfferedInputs(DWORD inputs) const override { return inputs ? inputs - 1 : 0; }

    // Starts a quiet cyclic read on the selected channel; nothing while it is still queued.
    template <class Read, class SetChanel>
    bool StartRead(Read& read, SetChanel setChanel)
    {
        if (SCDevIsQueued(read))
            return false;
        setChanel(read, GetChanel());
        read.SetFlags(LCPTPIPCommand::FlagCyclic);
        return RunCommand(read, PriorityCommand, true);
    }
    template <class Read>
    void OnParamsRead(WPARAM code, LCPTPIPCommand* command, const Read& read, bool modeToo)
    {
        if (code == LCPTPIPCommand::CodeDone) {
            m_pResistance->SetDeviceRaw(read.GetResistance());
            m_pTemperature->SetDeviceRaw(read.GetTemperature());
            m_pHours->SetDeviceRaw(static_cast<int>(read.GetHours()));
            TakeReadValue(*m_pPorog, read.GetPorog());
            TakeReadValue(*m_pPorogCut, read.GetPorogCut());
            TakeReadValue(*m_pResetTime, read.GetResetTime());
        } else if (IsLostFailure(code, command)) {
            for (SCDevParamRow* row : {m_pResistance, m_pPorog, m_pTemperature, m_pHours, m_pPorogCut, m_pResetTime})
                row->SetUndefined();
            if (modeToo)
                m_pMode->SetUndefined();
        }
        OnCommandMessage(code, command);
    }
    template <class Read>
    void OnModesRead(WPARAM code, LCPTPIPCommand* command, const Read& read)
    {
        if (code == LCPTPIPCommand::CodeDone) {
            for (DWORD i = 0; i < m_ModeRows.size(); ++i)
                TakeReadValue(*m_ModeRows[i], read.GetValue(i));
        } else if (IsLostFailure(code, command)) {
            for (SCDevParamRow* row : m_ModeRows)
                row->SetUndefined();
        }
        OnCommandMessage(code, command);
    }
    // The auto-tune write's completion shows nothing; it only lets a waiting close go on.
    void OnAutoTuneWritten(WPARAM code, LCPTPIPCommand* command) { OnCommandMessage(code, command); }

    // The rows of the modes, in the order of the mode read's fields; a failed write of one of
    // them, an abort included, leaves its value undefined.
    SCDevParamRow& AddModeRow(SCDevParT<unsigned char>& binding, SCDevWrite write);
    void OnWriteResult(SCDevParamRow& row, WPARAM code, LCPTPIPCommand* command) override;
    // The archive texts of the attention time ("%s (T=%s)", item text without its leading blanks)
    // and of the channel mode (the text of the mode).
    std::function<std::string(int)> ResetTimeLog();
    static std::function<std::string(int)> ModeLog(const SCDevParItemTable& texts);
    // The table the attention time is shown and logged with.
    virtual const SCDevParItemTable& ResetTimeTable() const { return kMinutes; }
    virtual bool DetailedHeating() const = 0;
    virtual LCPTPIPCommand& AutoTuneRead() = 0;
    // A poll's status byte of the selected channel, after the channel mode has taken it.
    virtual void OnChanelStatus(BYTE /*status*/) {}
    // Field 1084 shows the selected channel's current state again (after a measurement).
    void ShowChanelState();
    bool IsLostFailure(WPARAM code, LCPTPIPCommand* command) const;

    bool m_bAutoTune = false;
    SCDevParamRow* m_pMode = nullptr;
    SCDevParamRow* m_pAttention = nullptr;
    SCDevParamRow* m_pResistance = nullptr;
    SCDevParamRow* m_pPorog = nullptr;
    SCDevParamRow* m_pPorogCut = nullptr;
    SCDevParamRow* m_pResetTime = nullptr;
    SCDevParamRow* m_pTemperature = nullptr;
    SCDevParamRow* m_pHours = nullptr;
    std::vector<SCDevParamRow*> m_ModeRows;

private:
    void UpdateAutoTune(BYTE status);
    void OnAutoTuneClicked();
};
