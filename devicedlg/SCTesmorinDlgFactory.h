// The Tesmorin module dialogs by the class names of the frame's dialog table: QX51, QX23, QX21 and
// QX22. The program's dialog table makes each of its rows from here.
#pragma once

#include <memory>
#include <string>

class SCDeviceDlg;

inline constexpr const char* kSCTesmorinDlgClasses[] = {"SCPTPIP_Tesmorin_M_QX51_Dlg", "SCPTPIP_Tesmorin_M_QX23_Dlg",
                                                        "SCPTPIP_Tesmorin_M_QX21_Dlg", "SCPTPIP_Tesmorin_M_QX22_Dlg"};

// A new dialog of the class; null for a name that is not one of these.
std::unique_ptr<SCDeviceDlg> SCCreateTesmorinDlg(const std::string& className);
