#include "devicedlg/SCDeviceDlgClasses.h"

#include "devicedlg/SCDeviceDlg.h"
#include "devicedlg/SCTesmorinDlgFactory.h"

const std::vector<SCDeviceDlgClass>& SCDeviceDlgClasses()
{
    static const std::vector<SCDeviceDlgClass> classes = [] {
        std::vector<SCDeviceDlgClass> rows;
        for (const char* name : kSCTesmorinDlgClasses)
            rows.push_back({name, [name] { return SCCreateTesmorinDlg(name); }});
        return rows;
    }();
    return classes;
}
