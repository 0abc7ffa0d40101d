/*
 * Builds a new dialog, owned by the caller, from an exact, case-sensitive match of its class name
 * against fixed literals tried in turn. The same names stand in kSCDetectorDlgClasses, so a new
 * dialog class has to be entered both here and there.
 */
#include "devicedlg/SCDetectorDlgFactory.h"

#include "devicedlg/SCPTPIP_Sirvel_200_Dlg.h"
#include "devicedlg/SCPTPIP_Tolvek_40_Dlg.h"
#include "devicedlg/SCPTPIP_Zebin_MI_Dlg.h"

std::unique_ptr<SCDeviceDlg> SCCreateDetectorDlg(const std::string& className)
{
    if (className == "SCPTPIP_Zebin_MI_Dlg")
        return std::make_unique<SCPTPIP_Zebin_MI_Dlg>();
    if (className == "SCPTPIP_Tolvek_40_Dlg")
        return std::make_unique<SCPTPIP_Tolvek_40_Dlg>();
    if (className == "SCPTPIP_Sirvel_200_Dlg")
        return std::make_unique<SCPTPIP_Sirvel_200_Dlg>();
    if (className == "SCPTPIP_Sirvel_600_Dlg")
        return std::make_unique<SCPTPIP_Sirvel_600_Dlg>();
    if (className == "SCPTPIP_Kadmor_200_Dlg")
        return std::make_unique<SCPTPIP_Kadmor_200_Dlg>();
    if (className == "SCPTPIP_Kadmor_600_Dlg")
        return std::make_unique<SCPTPIP_Kadmor_600_Dlg>();
    return nullptr;
}
