// The dialog of the four-channel detector module "Тесморин-М QX32" (template 712): besides the
// shared fields of the QX31 and QX32 dialogs, the channel type ("ДИ" or "ДВИ") that the operator
// can write and that shapes the channel block (modes L., H, H. and auto-tune only on "ДВИ", the
// attention time in seconds on "ДИ", gain only on the first two channels), and the channel test.
#pragma once

#include "bus/devices/SCPTPIP_CmdTest.h"
#include "bus/devices/SCPTPIP_Tesmorin_M_QX32.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX3x_Dlg.h"

class SCPTPIP_Tesmorin_M_QX32_Dlg : public SCPTPIP_Tesmorin_M_QX3x_Dlg {
    DECLARE_DYNAMIC(SCPTPIP_Tesmorin_M_QX32_Dlg)
public:
    static constexpr WORD kTemplate = 712;
    enum : UINT { IdType = 1598, IdModeLPLabel = 1599, IdModeHLabel = 1600, IdModeHPLabel = 1601, IdTest = 1602 };
    enum : UINT {
        MsgRdPar = 0x2404, MsgRdMod, MsgRdAuto, MsgWrPorog = 0x2407, MsgWrModeL, MsgWrModeLP, MsgWrModeH, MsgWrModeHP,
        MsgWrPorogCut = 0x240d, MsgWrResetTime, MsgWrState = 0x2410, MsgWrType, MsgWrAuto, MsgTest,
    };
    // Posted by a poll answer whose channel type differs, so that the refresh runs after the
    // poll's notice rather than inside it.
    static constexpr UINT MsgTypeChanged = WM_APP + 0x32;
    static const SCDevParItemTable kSeconds;
    static const SCDevParItemTable kTypes;
    static const SCDevParItemTable kModeTexts;

    SCPTPIP_Tesmorin_M_QX32_Dlg();

    WORD GetTemplateID() const override { return kTemplate; }
    const char* GetDeviceTypeName() const override { return "Тесморин-М QX32"; }
    void InitControls() override;
    void Refresh() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool StartReadParams();
    bool StartReadModes();
    bool StartReadAutoTune() override;
    bool StartChannelTest();
    bool StartAutoTune() override;

    // The selected channel's type bit in the device (set: "ДВИ").
    bool IsDviChanel() const;

    SCPTPIP_Tesmorin_M_QX32_CmdRdPar m_RdPar;
    SCPTPIP_Tesmorin_M_QX32_CmdRdMod m_RdMod;
    SCPTPIP_Tesmorin_M_QX32_CmdRdAuto m_RdAuto;
    SCPTPIP_CmdTest m_Test;
    SCPTPIP_Tesmorin_M_QX32_CmdWrPorog m_WrPorog;
    SCPTPIP_Tesmorin_M_QX32_CmdWrModeL m_WrModeL;
    SCPTPIP_Tesmorin_M_QX32_CmdWrModeLP m_WrModeLP;
    SCPTPIP_Tesmorin_M_QX32_CmdWrModeH m_WrModeH;
    SCPTPIP_Tesmorin_M_QX32_CmdWrModeHP m_WrModeHP;
    SCPTPIP_Tesmorin_M_QX32_CmdWrPorogCut m_WrPorogCut;
    SCPTPIP_Tesmorin_M_QX32_CmdWrResetTime m_WrResetTime;
    SCPTPIP_Tesmorin_M_QX32_CmdWrState m_WrState;
    SCPTPIP_Tesmorin_M_QX32_CmdWrType m_WrType;
    SCPTPIP_Tesmorin_M_QX32_CmdWrAuto m_WrAuto;

    SCDevParT<unsigned char> m_Type{0, 1, 1, 0, 1, 0};
    CComboBox m_TypeList;

protected:
    bool DetailedHeating() const override { return true; }
    LCPTPIPCommand& AutoTuneRead() override { return m_RdAuto; }
    const SCDevParItemTable& ResetTimeTable() const override { return IsDviChanel() ? kMinutes : kSeconds; }
    void OnChanelStatus(BYTE status) override;
    void OnWriteResult(SCDevParamRow& row, WPARAM code, LCPTPIPCommand* command) override;

private:
    void ShowChanelBlock();
    void OnAutoTuneRead(WPARAM code, LCPTPIPCommand* command);

    SCDevParamRow* m_pType = nullptr;
    bool m_bRefreshPosted = false;
};
