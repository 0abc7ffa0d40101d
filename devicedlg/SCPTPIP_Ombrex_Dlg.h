// The dialog of the Ombrex microwave detectors (template 710), one class per model: speed (or
// movement), range, anti-bird filter, signal, threshold (even values only), sabotage and microwave
// fault reporting, the interference warning, the lock of the controls and the range-zone LED line
// from the state poll. The models differ only in their data (SCOmbrexModel).
#pragma once

#include <string>

#include "bus/devices/SCPTPIP_Ombrex.h"
#include "devicedlg/SCDevicePTPIPDlg.h"
#include "devicedlg/SCLedLine.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/LCEditEx.h"
#include "ui/LCSliderCtrl.h"

// What sets one model apart: its type name, its range items, the two values of the speed switch
// and how its range and speed read in the archive.
struct SCOmbrexModel {
    const char* typeName;
    SCDevParItemTable ranges;
    BYTE speedLow, speedHigh;
    bool movement;     // the switch chooses the movement ("1 м", "2 м") rather than the speed
    bool rangeTenths;  // range values count tenths of a metre
};

class SCPTPIP_Ombrex_Dlg : public SCDevicePTPIPDlg {
    DECLARE_DYNAMIC(SCPTPIP_Ombrex_Dlg)
public:
    static constexpr WORD kTemplate = 710;
    enum : UINT {
        IdSpeedLow = 1549, IdSpeedHigh = 1550, IdRange = 1551, IdSignal = 1553,
        IdBoundSlider = 1558, IdBound = 1559, IdBoundSpin = 1560, IdAntibird = 1561,
        IdBoundMin = 1562, IdBoundCaption = 1563, IdBoundMax = 1564,
        IdSabotageOff = 1565, IdSabotageOn = 1566, IdHFFaultOff = 1567, IdHFFaultOn = 1568,
        IdSpeedCaption = 1569, IdLeds = 1570,
    };
    enum : UINT {
        MsgBoundNotice = 0x2404, MsgRdPar = 0x2406, MsgWrSpeed, MsgWrRange, MsgWrAntibird,
        MsgWrBound = 0x240B, MsgWrSabotage, MsgWrHFFault,
    };
    // The controls the device's lock disables.
    static constexpr UINT kLockedControls[] = {IdSpeedLow, IdSpeedHigh, IdRange,     IdAntibird,    IdSignal,     IdBoundSlider,
                                               IdBound,    IdBoundSpin, IdSabotageOff, IdSabotageOn, IdHFFaultOff, IdHFFaultOn};
    static const SCDevParItemTable kAntibirdItems;

    explicit SCPTPIP_Ombrex_Dlg(const SCOmbrexModel& model);
    ~SCPTPIP_Ombrex_Dlg() override;

    WORD GetTemplateID() const override { return kTemplate; }
    const char* GetDeviceTypeName() const override { return m_Model.typeName; }
    void InitControls() override;
    void Unbind() override;
    void OnDeviceStateOK(LCPTPIPCommand* command) override;
    void OnDeviceStateLost(LCPTPIPCommand* command) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void SubscribeThresholdNotice();
    void UnsubscribeThresholdNotice();
    bool StartReadParams();
    const SCOmbrexModel& GetModel() const { return m_Model; }

    // The archive texts of the model's range and speed writes.
    std::string RangeLogText(int value) const;
    std::string SpeedLogText(int value) const;
    // The cells of the LED line the range item at index `selected` covers (none for -1).
    static DWORD RangeMask(int selected);

    SCPTPIP_Ombrex_CmdRdPar m_RdPar;
    SCPTPIP_Ombrex_CmdWrSpeed m_WrSpeed;
    SCPTPIP_Ombrex_CmdWrRange m_WrRange;
    SCPTPIP_Ombrex_CmdWrAntibird m_WrAntibird;
    SCPTPIP_Ombrex_CmdWrBound m_WrBound;
    SCPTPIP_Ombrex_CmdWrSabotage m_WrSabotage;
    SCPTPIP_Ombrex_CmdWrHFFault m_WrHFFault;

    SCDevParTNew<unsigned char> m_Speed{4, 8, 1, 4, 8, 4};
    SCDevParTNew<unsigned char> m_Range{10, 40, 2, 10, 40, 10};
    SCDevParT<unsigned char> m_Antibird{0, 3, 3, 0, 3, 0};
    SCDevParT<char> m_Signal{-15, 15, 4, -15, 15, -15};
    SCDevParT<char> m_Bound{-12, 12, 5, -12, 12, -12};
    SCDevParT<unsigned char> m_Sabotage{0, 1, 6, 0, 1, 0};
    SCDevParT<unsigned char> m_HFFault{0, 1, 7, 0, 1, 0};

    CComboBox m_RangeList, m_AntibirdList;
    LCEditEx m_SignalEdit, m_BoundEdit;
    CSpinButtonCtrl m_BoundSpin;
    LCSliderCtrl m_BoundSlider;
    SCLedLineOmbrex m_Leds;

protected:
    void StartCommands() override;

private:
    // The model's speed values and range limits, the default of each its lowest value.
    void SetModelLimits();
    void OnParamsRead(WPARAM code, LCPTPIPCommand* command);
    LRESULT OnBoundNotice(WPARAM code, LPARAM binding);

    const SCOmbrexModel& m_Model;
    LCHWNDMessage m_BoundNotice{nullptr, MsgBoundNotice, 0};
    SCDevParamRow* m_pRows[7] = {};  // speed, range, anti-bird, signal, threshold, sabotage, HF fault
};

class SCPTPIP_Ombrex2440_Dlg : public SCPTPIP_Ombrex_Dlg {
    DECLARE_DYNAMIC(SCPTPIP_Ombrex2440_Dlg)
public:
    SCPTPIP_Ombrex2440_Dlg();
};

class SCPTPIP_Ombrex2480_Dlg : public SCPTPIP_Ombrex_Dlg {
    DECLARE_DYNAMIC(SCPTPIP_Ombrex2480_Dlg)
public:
    SCPTPIP_Ombrex2480_Dlg();
};

class SCPTPIP_Ombrex5820_Dlg : public SCPTPIP_Ombrex_Dlg {
    DECLARE_DYNAMIC(SCPTPIP_Ombrex5820_Dlg)
public:
    SCPTPIP_Ombrex5820_Dlg();
};

class SCPTPIP_Ombrex5840_Dlg : public SCPTPIP_Ombrex_Dlg {
    DECLARE_DYNAMIC(SCPTPIP_Ombrex5840_Dlg)
public:
    SCPTPIP_Ombrex5840_Dlg();
};
