#include "devicedlg/SCDeviceDlgClasses.h"

#include "devicedlg/SCDeviceDlg.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX31_Dlg.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX32_Dlg.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX42_Dlg.h"
#include "devicedlg/SCTesmorinDlgFactory.h"

const std::vector<SCDeviceDlgClass>& SCDeviceDlgClasses()
{
    static const std::vector<SCDeviceDlgClass> classes = [] {
        std::vector<SCDeviceDlgClass> rows;
        for (const char* name : kSCTesmorinDlgClasses)
            rows.push_back({name, [name] { return SCCreateTesmorinDlg(name); }});
        rows.push_back({"SCPTPIP_Tesmorin_M_QX42_Dlg", [] { return std::make_unique<SCPTPIP_Tesmorin_M_QX42_Dlg>(); }});
        rows.push_back({"SCPTPIP_Tesmorin_M_QX71_Dlg", [] { return std::make_unique<SCPTPIP_Tesmorin_M_QX71_Dlg>(); }});
        rows.push_back({"SCPTPIP_Tesmorin_M_QX31_Dlg", [] { return std::make_unique<SCPTPIP_Tesmorin_M_QX31_Dlg>(); }});
        rows.push_back({"SCPTPIP_Tesmorin_M_QX32_Dlg", [] { return std::make_unique<SCPTPIP_Tesmorin_M_QX32_Dlg>(); }});
        return rows;
    }();
    return classes;
}
