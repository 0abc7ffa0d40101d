// The information panels of the input modules "Тесморин-М QX41" (template 711) and "Тесморин-М
// QX61" (template 708): the common fields of every device dialog and nothing the workstation sets.
// The framework's refresh, poll and statistics serve them unchanged; they never wait for a command.
#pragma once

#include "devicedlg/SCDevicePTPIPDlg.h"

class SCPTPIP_Tesmorin_M_QX41_Dlg : public SCDevicePTPIPDlg {
    DECLARE_DYNAMIC(SCPTPIP_Tesmorin_M_QX41_Dlg)
public:
    static constexpr WORD kTemplate = 711;

    SCPTPIP_Tesmorin_M_QX41_Dlg();

    WORD GetTemplateID() const override { return kTemplate; }
    const char* GetDeviceTypeName() const override { return "Тесморин-М QX41"; }
    std::string FormatSerial(DWORD serial) const override;
};

class SCPTPIP_Tesmorin_M_QX61_Dlg : public SCDevicePTPIPDlg {
    DECLARE_DYNAMIC(SCPTPIP_Tesmorin_M_QX61_Dlg)
public:
    static constexpr WORD kTemplate = 708;

    SCPTPIP_Tesmorin_M_QX61_Dlg();

    WORD GetTemplateID() const override { return kTemplate; }
    const char* GetDeviceTypeName() const override { return "Тесморин-М QX61"; }
};

// Templates 711 and 708: the head and foot rows of template 710 and nothing between.
void SCRegisterTemplates711And708();
