// The dialog of the detector "Толвек-40" (template 705): the application mode (curtain or area),
// the threshold in dB and the range, the received signal as a number and on the analog graph, the
// interference warning and the lock from the state poll, and the save of the parameters into the
// detector's memory.
#pragma once

#include "bus/devices/SCPTPIP_Tolvek_40.h"
#include "devicedlg/SCDevicePTPIPDlg.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/LCEditEx.h"
#include "ui/LCSliderCtrl.h"
#include "ui/LCStaticGraph.h"

class SCPTPIP_Tolvek_40_Dlg : public SCDevicePTPIPDlg {
    DECLARE_DYNAMIC(SCPTPIP_Tolvek_40_Dlg)
public:
    static constexpr WORD kTemplate = 705;
    enum : UINT {
        IdCurtain = 1168, IdArea = 1169, IdBound = 1170, IdBoundSlider = 1171, IdBoundSpin = 1172,
        IdBoundMax = 1173, IdBoundMin = 1174, IdLength = 1175, IdSave = 1176, IdSignal = 1572,
        IdWarning = 1513, IdGraph = 1141,
    };
    enum : UINT { MsgRdPar = 0x2404, MsgWrMode, MsgWrBound, MsgWrLength, MsgSave, MsgRdAnalog };

    SCPTPIP_Tolvek_40_Dlg();

    WORD GetTemplateID() const override { return kTemplate; }
    const char* GetDeviceTypeName() const override { return "Толвек-40"; }
    void InitControls() override;
    void Refresh() override;
    void Unbind() override;
    void OnDeviceStateOK(LCPTPIPCommand* command) override;
    void OnDeviceStateLost(LCPTPIPCommand* command) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool StartReadParams();
    bool StartReadAnalog();
    bool StartSave();

    // Range items in metres: steps of 2 up to 28, then of 4.
    static const SCDevParItemTable kLengths;

    SCPTPIP_Tolvek_40_CmdRdPar m_RdPar;
    SCPTPIP_Tolvek_40_CmdWrMode m_WrMode;
    SCPTPIP_Tolvek_40_CmdWrBound m_WrBound;
    SCPTPIP_Tolvek_40_CmdWrLength m_WrLength;
    SCPTPIP_Tolvek_40_CmdWrSavePar m_WrSave;
    SCPTPIP_Tolvek_40_CmdRdAnalog m_RdAnalog;

    SCDevParT<unsigned char> m_Mode{0, 1, 1, 0, 1, 0};
    SCDevParT<char> m_Bound{-6, 6, 2, -6, 6, -6};
    SCDevParT<char> m_Signal{-10, 10, 0, -10, 10, -10};
    SCDevParT<char> m_Length{10, 40, 3, 10, 40, 10};

    LCEditEx m_BoundEdit, m_SignalEdit;
    CSpinButtonCtrl m_BoundSpin;
    LCSliderCtrl m_BoundSlider;
    CComboBox m_LengthList;
    LCStaticGraph m_Graph;

private:
    void OnParamsRead(WPARAM code, LCPTPIPCommand* command);
    void OnAnalogRead(WPARAM code, LCPTPIPCommand* command);

    SCDevParamRow* m_pMode = nullptr;
    SCDevParamRow* m_pBound = nullptr;
    SCDevParamRow* m_pLength = nullptr;
    SCDevParamRow* m_pSignal = nullptr;
};
