/*
 * Registers the dialog templates of two information panels and ties each panel to its own; refresh
 * and polling are left entirely to the base class.
 */
#include "devicedlg/SCPTPIP_Tesmorin_M_QX41_Dlg.h"

#include "devicedlg/SCDevDlgCommon710.h"
#include "platform/Format.h"

IMPLEMENT_DYNAMIC(SCPTPIP_Tesmorin_M_QX41_Dlg, SCDevicePTPIPDlg)
IMPLEMENT_DYNAMIC(SCPTPIP_Tesmorin_M_QX61_Dlg, SCDevicePTPIPDlg)

void SCRegisterTemplates711And708()
{
    // Either constructor registers both templates, so it does not matter which panel is created
    // first.
    for (UINT id : {SCPTPIP_Tesmorin_M_QX41_Dlg::kTemplate, SCPTPIP_Tesmorin_M_QX61_Dlg::kTemplate}) {
        DlgTemplate t;
        t.id = id;
        t.cx = 216;
        t.cy = 370;
        SCAddTemplate710Head(t, false);
        SCAddTemplate710Foot(t);
        RegisterDlgTemplate(t);
    }
}

SCPTPIP_Tesmorin_M_QX41_Dlg::SCPTPIP_Tesmorin_M_QX41_Dlg() : SCDevicePTPIPDlg(kTemplate) { SCRegisterTemplates711And708(); }

std::string SCPTPIP_Tesmorin_M_QX41_Dlg::FormatSerial(DWORD serial) const
{
    // Eight hexadecimal digits with leading zeros: 0x1A2B shows as 00001A2B.
    return StrFormat("%08X", static_cast<unsigned>(serial));
}

SCPTPIP_Tesmorin_M_QX61_Dlg::SCPTPIP_Tesmorin_M_QX61_Dlg() : SCDevicePTPIPDlg(kTemplate) { SCRegisterTemplates711And708(); }
