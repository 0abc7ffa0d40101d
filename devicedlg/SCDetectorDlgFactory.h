// The detector dialogs by the class names of the frame's dialog table: Zebin-MI, Tolvek-40, Sirvel
// and Kadmor. The program's dialog table makes each of its rows from here.
#pragma once

#include <memory>
#include <string>

class SCDeviceDlg;

inline constexpr const char* kSCDetectorDlgClasses[] = {"SCPTPIP_Zebin_MI_Dlg",   "SCPTPIP_Tolvek_40_Dlg",
                                                        "SCPTPIP_Sirvel_200_Dlg", "SCPTPIP_Sirvel_600_Dlg",
                                                        "SCPTPIP_Kadmor_200_Dlg", "SCPTPIP_Kadmor_600_Dlg"};

// A new dialog of the class; null for a name that is not one of these.
std::unique_ptr<SCDeviceDlg> SCCreateDetectorDlg(const std::string& className);
