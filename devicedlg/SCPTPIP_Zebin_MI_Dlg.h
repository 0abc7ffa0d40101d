// The dialog of the device "Зебин-МИ" (template 704): the three thresholds П (positive), М (small)
// and Б (big) set by the central station, the thresholds the device itself uses, who owns them,
// the firmware version, the supply voltage and the signal graph with the thresholds in use as its
// three level lines. The three thresholds are written together by one command.
#pragma once

#include <string>

#include "bus/devices/SCPTPIP_Zebin_MI.h"
#include "devicedlg/SCDevicePTPIPDlg.h"
#include "devicedlg/SCStaticGraphLevels.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/LCEditEx.h"
#include "ui/LCSliderCtrl.h"

class SCPTPIP_Zebin_MI_Dlg : public SCDevicePTPIPDlg {
    DECLARE_DYNAMIC(SCPTPIP_Zebin_MI_Dlg)
public:
    static constexpr WORD kTemplate = 704;
    enum : UINT {
        IdSmall = 1142, IdSmallSpin, IdSmallSlider, IdSmallMin, IdSmallMax,
        IdBig = 1147, IdBigSpin, IdBigSlider, IdBigMin, IdBigMax,
        IdPositive = 1152, IdPositiveSpin, IdPositiveSlider, IdPositiveMin, IdPositiveMax,
        IdDevPositive = 1157, IdDevSmall = 1158, IdDevBig = 1159,
        IdOwnerStation = 1160, IdOwnerDevice = 1161, IdVersion = 1162, IdVoltage = 1177, IdGraph = 1141,
    };
    enum : UINT { MsgRdPar = 0x2404, MsgWrLevel, MsgWrOwner, MsgRdAnalog };
    // The owner value of the central station; any other is the device.
    static constexpr BYTE kStationOwner = 1;

    SCPTPIP_Zebin_MI_Dlg();

    WORD GetTemplateID() const override { return kTemplate; }
    const char* GetDeviceTypeName() const override { return "Зебин-МИ"; }
    void InitControls() override;
    void Refresh() override;
    void Unbind() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool StartReadParams();
    bool StartReadAnalog();
    // The graph's level lines: the station's wanted thresholds while it owns them, else the device's.
    void UpdateLevels();
    // "регулировка (ЦС:П=..,М=..,Б=..)" or "регулировка (У-во:П=..)" by the owner in the device.
    std::string ThresholdLogText() const;

    SCPTPIP_Zebin_MI_CmdRdPar m_RdPar;
    SCPTPIP_Zebin_MI_CmdWrLevel m_WrLevel;
    SCPTPIP_Zebin_MI_CmdWrLevelOwner m_WrOwner;
    SCPTPIP_Zebin_MI_CmdRdAnalog m_RdAnalog;

    // П, М, Б set by the station (ids 1, 2, 3) and in use by the device (id 0), then the owner.
    SCDevParT<unsigned char> m_Positive{212, 227, 1, 212, 227, 212};
    SCDevParT<unsigned char> m_Small{157, 181, 2, 157, 181, 157};
    SCDevParT<unsigned char> m_Big{129, 168, 3, 129, 168, 129};
    SCDevParT<unsigned char> m_DevPositive{212, 227, 0, 212, 227, 212};
    SCDevParT<unsigned char> m_DevSmall{157, 181, 0, 157, 181, 157};
    SCDevParT<unsigned char> m_DevBig{129, 168, 0, 129, 168, 129};
    SCDevParT<unsigned char> m_Owner{0, 1, 4, 0, 1, 0};
    SCDevParT<unsigned char>* const m_apLevel[3] = {&m_Positive, &m_Small, &m_Big};
    SCDevParT<unsigned char>* const m_apDevLevel[3] = {&m_DevPositive, &m_DevSmall, &m_DevBig};

    LCEditEx m_LevelEdit[3], m_DevLevelEdit[3];
    CSpinButtonCtrl m_LevelSpin[3];
    LCSliderCtrl m_LevelSlider[3];
    SCStaticGraphZebinMI m_Graph;

protected:
    void StartWrite(SCDevParamRow& row) override;
    void OnWriteResult(SCDevParamRow& row, WPARAM code, LCPTPIPCommand* command) override;

private:
    bool IsLevelRow(const SCDevParamRow& row) const;
    // The one threshold write of an apply-timer message.
    void StartWriteLevels();
    void OnParamsRead(WPARAM code, LCPTPIPCommand* command);
    void OnLevelsWritten(WPARAM code, LCPTPIPCommand* command);
    void OnAnalogRead(WPARAM code, LCPTPIPCommand* command);

    SCDevParamRow* m_pLevel[3] = {};
    SCDevParamRow* m_pDevLevel[3] = {};
    SCDevParamRow* m_pOwner = nullptr;
    // Set by the threshold rows that became due during one timer message.
    bool m_bLevelsDue = false;
    SCDevParamRow* m_pDue[3] = {};
};
