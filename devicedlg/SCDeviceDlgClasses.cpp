#include "devicedlg/SCDeviceDlgClasses.h"

#include "devicedlg/SCDetectorDlgFactory.h"
#include "devicedlg/SCDeviceDlg.h"
#include "devicedlg/SCTesmorinDlgFactory.h"

const std::vector<SCDeviceDlgClass>& SCDeviceDlgClasses()
{
    static const std::vector<SCDeviceDlgClass> classes = [] {
        std::vector<SCDeviceDlgClass> rows;
        for (const char* name : kSCTesmorinDlgClasses)
            rows.push_back({name, [name] { return SCCreateTesmorinDlg(name); }});
        for (const char* name : kSCDetectorDlgClasses)
            rows.push_back({name, [name] { return SCCreateDetectorDlg(name); }});
        return rows;
    }();
    return classes;
}
