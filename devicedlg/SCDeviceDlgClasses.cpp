#include "devicedlg/SCDeviceDlgClasses.h"

#include "devicedlg/SCDeviceDlg.h"

const std::vector<SCDeviceDlgClass>& SCDeviceDlgClasses()
{
    // No device type has a dialog of its own yet.
    static const std::vector<SCDeviceDlgClass> classes;
    return classes;
}
