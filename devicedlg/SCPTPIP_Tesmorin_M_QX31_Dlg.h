// The dialog of the two-channel detector module "Тесморин-М QX31" (template 709): besides the
// shared fields of the QX31 and QX32 dialogs, mode U, the reset of the attention counter, and the
// auto-tune progress with its counts ("изм. шум(5)").
#pragma once

#include "bus/devices/SCPTPIP_Tesmorin_M_QX31.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX3x_Dlg.h"

// Supplies the shared QX3x dialog with the commands and mode texts of one module and adds mode U
// and the attention reset. The base class reaches the module's own commands through the overridden
// hooks, so shared code needs no knowledge of their types. The commands are members and live as
// long as the dialog whose handlers they call.
class SCPTPIP_Tesmorin_M_QX31_Dlg : public SCPTPIP_Tesmorin_M_QX3x_Dlg {
    DECLARE_DYNAMIC(SCPTPIP_Tesmorin_M_QX31_Dlg)
public:
    static constexpr WORD kTemplate = 709;
    // Compared with the upper 16 bits of the serial number, not with the whole of it.
    static constexpr DWORD kDetailedHeatingSerial = 0xA1B3;
    enum : UINT { IdModeU = 1522, IdReset = 1536 };
    // The codes run on from 0x2404 and must stay distinct within this dialog; the QX21 dialog
    // starts at the same number for its own commands.
    enum : UINT {
        MsgRdPar = 0x2404, MsgRdMod, MsgRdAuto, MsgWrPorog, MsgWrModeL, MsgWrModeLP, MsgWrModeH, MsgWrModeHP,
        MsgWrModeU, MsgWrPorogCut, MsgWrResetTime, MsgWrResetCut, MsgWrState, MsgWrAuto,
    };
    static const SCDevParItemTable kModeTexts;

    SCPTPIP_Tesmorin_M_QX31_Dlg();

    WORD GetTemplateID() const override { return kTemplate; }
    const char* GetDeviceTypeName() const override { return "Тесморин-М QX31"; }
    void InitControls() override;
    void Refresh() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool StartReadParams();
    bool StartReadModes();
    bool StartReadAutoTune() override;
    // Returns false without sending anything while an earlier reset is still queued.
    bool StartResetAttention();
    bool StartAutoTune() override;

    SCPTPIP_Tesmorin_M_QX31_CmdRdPar m_RdPar;
    SCPTPIP_Tesmorin_M_QX31_CmdRdMod m_RdMod;
    SCPTPIP_Tesmorin_M_QX31_CmdRdAuto m_RdAuto;
    SCPTPIP_Tesmorin_M_QX31_CmdWrPorog m_WrPorog;
    SCPTPIP_Tesmorin_M_QX31_CmdWrModeL m_WrModeL;
    SCPTPIP_Tesmorin_M_QX31_CmdWrModeLP m_WrModeLP;
    SCPTPIP_Tesmorin_M_QX31_CmdWrModeH m_WrModeH;
    SCPTPIP_Tesmorin_M_QX31_CmdWrModeHP m_WrModeHP;
    SCPTPIP_Tesmorin_M_QX31_CmdWrModeU m_WrModeU;
    SCPTPIP_Tesmorin_M_QX31_CmdWrPorogCut m_WrPorogCut;
    SCPTPIP_Tesmorin_M_QX31_CmdWrResetTime m_WrResetTime;
    SCPTPIP_Tesmorin_M_QX31_CmdWrResetCut m_WrResetCut;
    SCPTPIP_Tesmorin_M_QX31_CmdWrState m_WrState;
    SCPTPIP_Tesmorin_M_QX31_CmdWrAuto m_WrAuto;

    SCDevParT<unsigned char> m_ModeU{0, 99, 9, 0, 99, 0};
    LCEditEx m_ModeUEdit;
    CSpinButtonCtrl m_ModeUSpin;

protected:
    bool DetailedHeating() const override;
    // Hands the base the same object that StartReadAutoTune runs.
    LCPTPIPCommand& AutoTuneRead() override { return m_RdAuto; }

private:
    void OnAutoTuneRead(WPARAM code, LCPTPIPCommand* command);
    void OnResetDone(WPARAM code, LCPTPIPCommand* command);
};
