// The device dialog classes this library offers, by the class names of the frame's dialog table.
// Each device type's dialog adds its row when it is written.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class SCDeviceDlg;

struct SCDeviceDlgClass {
    const char* className;
    std::function<std::unique_ptr<SCDeviceDlg>()> create;
};

const std::vector<SCDeviceDlgClass>& SCDeviceDlgClasses();
