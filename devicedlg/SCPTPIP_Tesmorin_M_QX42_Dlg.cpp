/*
 * Hides the output-control rows of template 702 and formats the module number for the QX42 panel,
 * while the QX71 class inherits all of this unchanged.
 */
#include "devicedlg/SCPTPIP_Tesmorin_M_QX42_Dlg.h"

#include "devicedlg/SCTesmorinQX3xTemplates.h"
#include "platform/Format.h"

IMPLEMENT_DYNAMIC(SCPTPIP_Tesmorin_M_QX42_Dlg, SCDevicePTPIPDlg)
IMPLEMENT_DYNAMIC(SCPTPIP_Tesmorin_M_QX71_Dlg, SCPTPIP_Tesmorin_M_QX42_Dlg)

SCPTPIP_Tesmorin_M_QX42_Dlg::SCPTPIP_Tesmorin_M_QX42_Dlg() : SCDevicePTPIPDlg(kTemplate) { SCRegisterTemplate702(); }

void SCPTPIP_Tesmorin_M_QX42_Dlg::InitControls()
{
    // The group box, then each row's label and its two buttons.
    for (UINT id = IdFirstOutputRow; id <= IdOutputs; ++id)
        if (CWndWidget* w = FindItem(id))
            w->ShowWindow(SW_HIDE);
}

std::string SCPTPIP_Tesmorin_M_QX42_Dlg::FormatSerial(DWORD serial) const
{
    // The upper word chooses the width: 0xA1B80012 prints as A1B80012, while 0x00010012 prints as
    // 0012.
    if ((serial >> 16) == kLongNumberSerial)
        return StrFormat("%08X", static_cast<unsigned>(serial));
    return StrFormat("%04lX", static_cast<unsigned long>(serial & 0xFFFF));
}
