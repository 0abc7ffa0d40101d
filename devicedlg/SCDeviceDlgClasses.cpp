/*
 * Builds, once, the table that pairs a dialog class name with a function making that dialog, so a
 * caller can create one from its name alone. Rows from the Tesmorin name list come first and pass
 * their name on to that factory; the rest construct their class directly through Row. Callers
 * share one read-only vector and receive each new dialog as a unique_ptr they own.
 */
#include "devicedlg/SCDeviceDlgClasses.h"

#include "devicedlg/SCDeviceDlg.h"
#include "devicedlg/SCPTPIP_Ombrex_Dlg.h"
#include "devicedlg/SCPTPIP_Sirvel_200_Dlg.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX31_Dlg.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX32_Dlg.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX41_Dlg.h"
#include "devicedlg/SCPTPIP_Tesmorin_M_QX42_Dlg.h"
#include "devicedlg/SCPTPIP_Tolvek_40_Dlg.h"
#include "devicedlg/SCPTPIP_Zebin_MI_Dlg.h"
#include "devicedlg/SCTesmorinDlgFactory.h"

namespace {
template <class Dlg>
SCDeviceDlgClass Row(const char* name)
{
    // Only the pointer is stored, so the name must outlive the table; the literals passed below
    // do. The explicit base pointer gives the lambda the return type of create.
    return {name, [] { return std::unique_ptr<SCDeviceDlg>(std::make_unique<Dlg>()); }};
}
}  // namespace

const std::vector<SCDeviceDlgClass>& SCDeviceDlgClasses()
{
    static const std::vector<SCDeviceDlgClass> classes = [] {
        std::vector<SCDeviceDlgClass> rows;
        // The name is captured by value, so each function keeps its own pointer after the loop
        // variable is gone.
        for (const char* name : kSCTesmorinDlgClasses)
            rows.push_back({name, [name] { return SCCreateTesmorinDlg(name); }});
        // Text and template argument are written separately and the compiler does not compare
        // them, so keep the two equal in each row.
        rows.push_back(Row<SCPTPIP_Ombrex2440_Dlg>("SCPTPIP_Ombrex2440_Dlg"));
        rows.push_back(Row<SCPTPIP_Ombrex2480_Dlg>("SCPTPIP_Ombrex2480_Dlg"));
        rows.push_back(Row<SCPTPIP_Ombrex5820_Dlg>("SCPTPIP_Ombrex5820_Dlg"));
        rows.push_back(Row<SCPTPIP_Ombrex5840_Dlg>("SCPTPIP_Ombrex5840_Dlg"));
        rows.push_back(Row<SCPTPIP_Tesmorin_M_QX41_Dlg>("SCPTPIP_Tesmorin_M_QX41_Dlg"));
        rows.push_back(Row<SCPTPIP_Tesmorin_M_QX61_Dlg>("SCPTPIP_Tesmorin_M_QX61_Dlg"));
        rows.push_back(Row<SCPTPIP_Tesmorin_M_QX42_Dlg>("SCPTPIP_Tesmorin_M_QX42_Dlg"));
        rows.push_back(Row<SCPTPIP_Tesmorin_M_QX71_Dlg>("SCPTPIP_Tesmorin_M_QX71_Dlg"));
        rows.push_back(Row<SCPTPIP_Tesmorin_M_QX31_Dlg>("SCPTPIP_Tesmorin_M_QX31_Dlg"));
        rows.push_back(Row<SCPTPIP_Tesmorin_M_QX32_Dlg>("SCPTPIP_Tesmorin_M_QX32_Dlg"));
        rows.push_back(Row<SCPTPIP_Zebin_MI_Dlg>("SCPTPIP_Zebin_MI_Dlg"));
        rows.push_back(Row<SCPTPIP_Tolvek_40_Dlg>("SCPTPIP_Tolvek_40_Dlg"));
        rows.push_back(Row<SCPTPIP_Sirvel_200_Dlg>("SCPTPIP_Sirvel_200_Dlg"));
        rows.push_back(Row<SCPTPIP_Sirvel_600_Dlg>("SCPTPIP_Sirvel_600_Dlg"));
        rows.push_back(Row<SCPTPIP_Kadmor_200_Dlg>("SCPTPIP_Kadmor_200_Dlg"));
        rows.push_back(Row<SCPTPIP_Kadmor_600_Dlg>("SCPTPIP_Kadmor_600_Dlg"));
        return rows;
    }();
    return classes;
}
