// The dialog of the two-channel module "Тесморин-М QX51" (template 701) and its variant
// "Тесморин-М QX23": the sensitivity and the centre of the serviceability corridor of one channel,
// read continuously, the control signal's place in the corridor on the mode-F indicator and as a
// three-line text, and the analog graph. QX23 shows the corridor but cannot change it.
#pragma once

#include <string>

#include "bus/devices/SCPTPIP_Tesmorin_M_QX51.h"
#include "devicedlg/SCDevicePTPIPDlg.h"
#include "devicedlg/SCLedLine.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/LCEditEx.h"
#include "ui/LCSliderCtrl.h"
#include "ui/LCStaticGraph.h"

// The corridor centre 16..239 as its lower bound 0..223 (raw = centre - 16), converted in int and
// kept in range: a lower bound above 223 from the device shows 239, not a wrapped byte.
class SCDevParCorridor final : public SCDevParT<unsigned char> {
public:
    SCDevParCorridor() : SCDevParT<unsigned char>(16, 239, 2, 0, 223, 112) {}
    int ValueToRaw(unsigned char value) const override;
    unsigned char RawToValue(int raw) const override;
};

class SCPTPIP_Tesmorin_M_QX51_Dlg : public SCDevicePTPIPDlg {
    DECLARE_DYNAMIC(SCPTPIP_Tesmorin_M_QX51_Dlg)
public:
    static constexpr WORD kTemplate = 701;
    enum : UINT {
        IdLevel = 1086, IdLevelSpin = 1087, IdLevelSlider = 1088, IdLevelMin = 1089, IdLevelMax = 1090,
        IdIndicator = 1131,
        IdBound = 1132, IdBoundSpin = 1133, IdBoundSlider = 1134, IdBoundMin = 1135, IdBoundMax = 1136,
        IdText = 1170, IdGraph = 1141,
    };
    enum : UINT { MsgRdPar = 0x2404, MsgWrLevel, MsgRdBound, MsgWrBound, MsgRdAnalog };

    SCPTPIP_Tesmorin_M_QX51_Dlg();

    WORD GetTemplateID() const override { return kTemplate; }
    const char* GetDeviceTypeName() const override { return "Тесморин-М QX51"; }
    void InitControls() override;
    void Refresh() override;
    void Unbind() override;
    std::string FormatSerial(DWORD serial) const override;

    bool StartReadParams();
    bool StartReadBounds();
    bool StartReadAnalog();

    // The indicator's mode code of a read: 255 invalid corridor, 1 below, 13 above, 4..10 inside.
    static unsigned CorridorCode(const SCPTPIP_Tesmorin_M_QX51_CmdRdBound& read);
    // The three lines of field 1170, the control signal in its place.
    static std::string CorridorText(BYTE lower, BYTE upper, BYTE signal);

    SCPTPIP_Tesmorin_M_QX51_CmdRdPar m_RdPar;
    SCPTPIP_Tesmorin_M_QX51_CmdWrLevel m_WrLevel;
    SCPTPIP_Tesmorin_M_QX51_CmdRdBound m_RdBound;
    SCPTPIP_Tesmorin_M_QX51_CmdWrBound m_WrBound;
    SCPTPIP_Tesmorin_M_QX51_CmdRdAnalog m_RdAnalog;

    SCDevParT<unsigned char> m_Level{0, 99, 1, 0, 99, 0};
    SCDevParCorridor m_Bound;

    LCEditEx m_LevelEdit, m_BoundEdit;
    CSpinButtonCtrl m_LevelSpin, m_BoundSpin;
    LCSliderCtrl m_LevelSlider, m_BoundSlider;
    SCLedLineQX21ModeF m_Indicator;
    LCStaticGraph m_Graph;

protected:
    void OnWriteResult(SCDevParamRow& row, WPARAM code, LCPTPIPCommand* command) override;

private:
    void OnParamsRead(WPARAM code, LCPTPIPCommand* command);
    void OnBoundsRead(WPARAM code, LCPTPIPCommand* command);
    void OnAnalogRead(WPARAM code, LCPTPIPCommand* command);
    // Field 1170 is rewritten only when its text differs.
    void ShowCorridorText(const std::string& text);

    SCDevParamRow* m_pLevel = nullptr;
    SCDevParamRow* m_pBound = nullptr;
};

// "Тесморин-М QX23": the corridor controls are locked from the start.
class SCPTPIP_Tesmorin_M_QX23_Dlg : public SCPTPIP_Tesmorin_M_QX51_Dlg {
    DECLARE_DYNAMIC(SCPTPIP_Tesmorin_M_QX23_Dlg)
public:
    const char* GetDeviceTypeName() const override { return "Тесморин-М QX23"; }
    void InitControls() override;
};
