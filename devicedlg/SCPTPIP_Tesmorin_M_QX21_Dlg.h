// The dialog of the two-channel detector module "Тесморин-М QX21" (template 703) and its variant
// "Тесморин-М QX22": sensitivity and modes F, A and H of one channel, temperature, heater, the
// level LED line and mode-F indicator from the state poll, the channel test and the analog graph.
#pragma once

#include "bus/devices/SCPTPIP_CmdTest.h"
#include "bus/devices/SCPTPIP_Tesmorin_M_QX21.h"
#include "devicedlg/SCDevicePTPIPDlg.h"
#include "devicedlg/SCLedLine.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/LCEditEx.h"
#include "ui/LCSliderCtrl.h"
#include "ui/LCStaticGraph.h"

class SCPTPIP_Tesmorin_M_QX21_Dlg : public SCDevicePTPIPDlg {
    DECLARE_DYNAMIC(SCPTPIP_Tesmorin_M_QX21_Dlg)
public:
    static constexpr WORD kTemplate = 703;
    enum : UINT {
        IdLevel = 1086, IdLevelSpin = 1087, IdLevelSlider = 1088, IdLevelMin = 1089, IdLevelMax = 1090,
        IdLevelLeds = 1069, IdModeFLeds = 1131,
        IdModeF = 1132, IdModeFSpin = 1133, IdModeFSlider = 1134, IdModeFMin = 1135, IdModeFMax = 1136,
        IdModeA = 1137, IdModeASpin = 1138, IdModeH = 1139, IdModeHSpin = 1140,
        IdTemperature = 1130, IdHeater = 1540, IdTest = 1602, IdGraph = 1141,
    };
    enum : UINT {
        MsgRdHeat = 0x2404, MsgRdPar, MsgWrLevel, MsgRdMod, MsgWrModeF, MsgWrModeA, MsgWrModeH, MsgRdAnalog, MsgTest,
    };
    static constexpr DWORD kHeaterSerial = 0xA1B4;

    SCPTPIP_Tesmorin_M_QX21_Dlg();

    WORD GetTemplateID() const override { return kTemplate; }
    const char* GetDeviceTypeName() const override { return "Тесморин-М QX21"; }
    void InitControls() override;
    void Refresh() override;
    void Unbind() override;
    void OnDeviceStateOK(LCPTPIPCommand* command) override;
    void OnDeviceStateLost(LCPTPIPCommand* command) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool StartReadHeat();
    bool StartReadParams();
    bool StartReadModes();
    bool StartReadAnalog();
    bool StartChannelTest();

    // The lit mask of a poll's level: the n leftmost of eight cells.
    static DWORD LevelMask(unsigned level);

    SCPTPIP_Tesmorin_M_QX21_CmdRdHeat m_RdHeat;
    SCPTPIP_Tesmorin_M_QX21_CmdRdPar m_RdPar;
    SCPTPIP_Tesmorin_M_QX21_CmdWrLevel m_WrLevel;
    SCPTPIP_Tesmorin_M_QX21_CmdRdMod m_RdMod;
    SCPTPIP_Tesmorin_M_QX21_CmdWrModeF m_WrModeF;
    SCPTPIP_Tesmorin_M_QX21_CmdWrModeA m_WrModeA;
    SCPTPIP_Tesmorin_M_QX21_CmdWrModeH m_WrModeH;
    SCPTPIP_Tesmorin_M_QX21_CmdRdAnalog m_RdAnalog;
    SCPTPIP_CmdTest m_Test;

    SCDevParT<unsigned char> m_Level{0, 99, 1, 0, 99, 0};
    SCDevParT<unsigned char> m_ModeF{0, 65, 2, 0, 65, 32};
    SCDevParT<unsigned char> m_ModeA{1, 3, 3, 1, 3, 1};
    SCDevParT<unsigned char> m_ModeH{1, 3, 4, 1, 3, 1};
    SCDevParT<char> m_Temperature{-128, 127, 5, -128, 127, 0};
    BYTE m_btHeater = 0;

    LCEditEx m_LevelEdit, m_ModeFEdit, m_ModeAEdit, m_ModeHEdit, m_TemperatureEdit;
    CSpinButtonCtrl m_LevelSpin, m_ModeFSpin, m_ModeASpin, m_ModeHSpin;
    LCSliderCtrl m_LevelSlider, m_ModeFSlider;
    SCLedLineQX21 m_LevelLeds;
    SCLedLineQX21ModeF m_ModeFLeds;
    LCStaticGraph m_Graph;

protected:
    // The QX21 refresh; false when it stopped before its reads (not idle, no channel).
    bool RefreshModule();
    void OnWriteResult(SCDevParamRow& row, WPARAM code, LCPTPIPCommand* command) override;

private:
    void OnHeatRead(WPARAM code, LCPTPIPCommand* command);
    void OnParamsRead(WPARAM code, LCPTPIPCommand* command);
    void OnModesRead(WPARAM code, LCPTPIPCommand* command);
    void OnAnalogRead(WPARAM code, LCPTPIPCommand* command);
    void OnTestDone(WPARAM code, LCPTPIPCommand* command);
    bool IsLostFailure(WPARAM code, LCPTPIPCommand* command) const;

    SCDevParamRow* m_pLevel = nullptr;
    SCDevParamRow* m_pModeF = nullptr;
    SCDevParamRow* m_pModeA = nullptr;
    SCDevParamRow* m_pModeH = nullptr;
    SCDevParamRow* m_pTemperature = nullptr;
};

// "Тесморин-М QX22": the heater line reads "присутствует" after every completed refresh.
class SCPTPIP_Tesmorin_M_QX22_Dlg : public SCPTPIP_Tesmorin_M_QX21_Dlg {
    DECLARE_DYNAMIC(SCPTPIP_Tesmorin_M_QX22_Dlg)
public:
    const char* GetDeviceTypeName() const override { return "Тесморин-М QX22"; }
    void Refresh() override;
};
