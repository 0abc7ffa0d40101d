// The dialogs of the detectors "Сирвел-200" and "Сирвел-600" (templates 706 and 707) and of their
// siblings "Кадмор-200" and "Кадмор-600": signal and signal level, frequency litera, application
// mode (200) or setting mode (600), threshold and justify mode, the save into the detector's
// memory, the interference warning and the lock from the state poll, and the analog graph that
// shows the signal with its threshold line or the signal level. Only the Kadmor models offer the
// third litera.
#pragma once

#include "bus/devices/SCPTPIP_Sirvel_200.h"
#include "bus/devices/SCPTPIP_Tolvek_40.h"
#include "devicedlg/SCDevicePTPIPDlg.h"
#include "devicedlg/SCStaticGraphLevels.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/LCEditEx.h"
#include "ui/LCSliderCtrl.h"

class SCPTPIP_Sirvel_200_Dlg : public SCDevicePTPIPDlg {
    DECLARE_DYNAMIC(SCPTPIP_Sirvel_200_Dlg)
public:
    static constexpr WORD kTemplate200 = 706;
    static constexpr WORD kTemplate600 = 707;
    enum : UINT {
        IdLitera1 = 1500, IdLitera2, IdLitera3, IdMode0, IdMode1, IdBoundSlider, IdBoundMin, IdBoundMax,
        IdBoundCaption, IdBound, IdBoundSpin, IdJustify0, IdJustify1, IdWarning = 1513,
        IdSignal = 1572, IdLevel = 1573, IdSave = 1176, IdGraph = 1141,
    };
    enum : UINT {
        MsgBoundWanted = 0x2404, MsgBoundDevice, MsgRdPar, MsgWrLitera, MsgWrMode, MsgWrBound, MsgWrJustify,
        MsgSave, MsgRdAnalog, MsgModeWanted, MsgModeDevice,
    };
    // The graph's view: 255 not known yet, 0 the signal, 1 the signal level.
    enum : BYTE { GraphSignal = 0, GraphLevel = 1, GraphUnknown = 255 };

    explicit SCPTPIP_Sirvel_200_Dlg(UINT templateId = kTemplate200);

    WORD GetTemplateID() const override { return static_cast<WORD>(m_nTemplate); }
    const char* GetDeviceTypeName() const override { return "Сирвел-200"; }
    void InitControls() override;
    void Refresh() override;
    void Unbind() override;
    void OnDeviceStateOK(LCPTPIPCommand* command) override;
    void OnDeviceStateLost(LCPTPIPCommand* command) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual bool StartReadParams();
    virtual bool IsThresholdLineHidden() const;
    virtual void SubscribeBindingNotices();
    virtual void UnsubscribeBindingNotices();
    // The Kadmor models offer the third litera.
    virtual bool OffersThirdLitera() const { return false; }

    bool StartSave();
    bool StartReadAnalog();
    void SetGraphMode(BYTE mode);
    void UpdateThresholdLine();
    BYTE GetGraphMode() const { return m_btGraphMode; }

    SCPTPIP_Sirvel_200_CmdRdPar m_RdPar;
    SCPTPIP_Sirvel_200_CmdWrLitera m_WrLitera;
    SCPTPIP_Sirvel_200_CmdWrMode m_WrMode;
    SCPTPIP_Sirvel_200_CmdWrBound m_WrBound;
    SCPTPIP_Sirvel_200_CmdWrJustify m_WrJustify;
    SCPTPIP_Tolvek_40_CmdWrSavePar m_WrSave;
    SCPTPIP_Sirvel_200_CmdRdAnalog m_RdAnalog;

    SCDevParT<char> m_Signal{-10, 3, 1, -10, 3, -10};
    SCDevParT<char> m_Level{0, 70, 2, 0, 70, 0};
    SCDevParT<unsigned char> m_Litera{1, 3, 3, 1, 3, 1};
    SCDevParT<unsigned char> m_Mode{0, 1, 4, 0, 1, 0};
    SCDevParT<char> m_Bound{-10, -3, 5, -10, -3, -10};
    SCDevParT<unsigned char> m_Justify{0, 1, 6, 0, 1, 0};

    LCEditEx m_SignalEdit, m_LevelEdit, m_BoundEdit;
    CSpinButtonCtrl m_BoundSpin;
    LCSliderCtrl m_BoundSlider;
    SCStaticGraphSirvel m_Graph;

protected:
    // The threshold notice (wanted value about to change): the line follows the slider and the
    // edit before anything is written.
    LRESULT OnBoundNotice(WPARAM code);
    // The read this model starts (the 600 model's replaces the 200 one).
    SCPTPIP_Sirvel_200_CmdRdPar* m_pRead = &m_RdPar;
    SCDevParamRow* m_pMode = nullptr;
    LCHWNDMessage m_BoundWantedSub{nullptr, MsgBoundWanted, 0};
    LCHWNDMessage m_BoundDeviceSub{nullptr, MsgBoundDevice, 0};

private:
    void OnParamsRead(WPARAM code, LCPTPIPCommand* command);
    void OnAnalogRead(WPARAM code, LCPTPIPCommand* command);

    UINT m_nTemplate;
    BYTE m_btGraphMode = GraphUnknown;
    SCDevParamRow* m_pSignal = nullptr;
    SCDevParamRow* m_pLevel = nullptr;
    SCDevParamRow* m_pLitera = nullptr;
    SCDevParamRow* m_pBound = nullptr;
    SCDevParamRow* m_pJustify = nullptr;
};

// "Сирвел-600": the setting mode (parameter 0x23) in place of the application mode; the threshold
// line shows only while the setting mode is manual.
class SCPTPIP_Sirvel_600_Dlg : public SCPTPIP_Sirvel_200_Dlg {
    DECLARE_DYNAMIC(SCPTPIP_Sirvel_600_Dlg)
public:
    SCPTPIP_Sirvel_600_Dlg();

    const char* GetDeviceTypeName() const override { return "Сирвел-600"; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool IsThresholdLineHidden() const override;
    void SubscribeBindingNotices() override;
    void UnsubscribeBindingNotices() override;

    SCPTPIP_Sirvel_600_CmdRdPar m_RdPar600;
    SCPTPIP_Sirvel_600_CmdWrMode m_WrMode600;

private:
    LRESULT OnModeNotice(WPARAM code);

    LCHWNDMessage m_ModeWantedSub{nullptr, MsgModeWanted, 0};
    LCHWNDMessage m_ModeDeviceSub{nullptr, MsgModeDevice, 0};
};

class SCPTPIP_Kadmor_200_Dlg : public SCPTPIP_Sirvel_200_Dlg {
    DECLARE_DYNAMIC(SCPTPIP_Kadmor_200_Dlg)
public:
    const char* GetDeviceTypeName() const override { return "Кадмор-200"; }
    bool OffersThirdLitera() const override { return true; }
};

class SCPTPIP_Kadmor_600_Dlg : public SCPTPIP_Sirvel_600_Dlg {
    DECLARE_DYNAMIC(SCPTPIP_Kadmor_600_Dlg)
public:
    const char* GetDeviceTypeName() const override { return "Кадмор-600"; }
    bool OffersThirdLitera() const override { return true; }
};
