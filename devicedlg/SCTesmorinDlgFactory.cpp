/*
 * Turns a dialog class name into a new dialog owned by the caller, by exact, case-sensitive
 * comparison; a name added to kSCTesmorinDlgClasses needs its own branch here, or it yields null.
 */
#include "devicedlg/SCTesmorinDlgFactory.h"

#include "devicedlg/SCPTPIP_Tesmorin_M_QX21_Dlg.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX51_Dlg.h"

std::unique_ptr<SCDeviceDlg> SCCreateTesmorinDlg(const std::string& className)
{
    if (className == "SCPTPIP_Tesmorin_M_QX51_Dlg")
        return std::make_unique<SCPTPIP_Tesmorin_M_QX51_Dlg>();
    if (className == "SCPTPIP_Tesmorin_M_QX23_Dlg")
        return std::make_unique<SCPTPIP_Tesmorin_M_QX23_Dlg>();
    if (className == "SCPTPIP_Tesmorin_M_QX21_Dlg")
        return std::make_unique<SCPTPIP_Tesmorin_M_QX21_Dlg>();
    if (className == "SCPTPIP_Tesmorin_M_QX22_Dlg")
        return std::make_unique<SCPTPIP_Tesmorin_M_QX22_Dlg>();
    return nullptr;
}
