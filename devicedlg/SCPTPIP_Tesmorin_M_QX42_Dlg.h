// The information panel of the input/output module "Тесморин-М QX42" (template 702) and of
// "Тесморин-М QX71", which differs only in its type name: the segment, the module number, the
// module's and the selected input's states, the last command and the traffic counters. It sends
// no command of its own; the template's output-control rows stay hidden, since the outputs are
// switched from the scheme.
#pragma once

#include <string>

#include "devicedlg/SCDevicePTPIPDlg.h"

class SCPTPIP_Tesmorin_M_QX42_Dlg : public SCDevicePTPIPDlg {
    DECLARE_DYNAMIC(SCPTPIP_Tesmorin_M_QX42_Dlg)
public:
    static constexpr WORD kTemplate = 702;
    // Modules of this serial word show all eight digits of their number.
    static constexpr DWORD kLongNumberSerial = 0xA1B8;
    enum : UINT { IdOutputs = 1597, IdFirstOutputRow = 1585, IdLastOutputRow = 1596 };

    SCPTPIP_Tesmorin_M_QX42_Dlg();

    WORD GetTemplateID() const override { return kTemplate; }
    const char* GetDeviceTypeName() const override { return "Тесморин-М QX42"; }
    void InitControls() override;
    std::string FormatSerial(DWORD serial) const override;
};

class SCPTPIP_Tesmorin_M_QX71_Dlg : public SCPTPIP_Tesmorin_M_QX42_Dlg {
    DECLARE_DYNAMIC(SCPTPIP_Tesmorin_M_QX71_Dlg)
public:
    const char* GetDeviceTypeName() const override { return "Тесморин-М QX71"; }
};
