/*
 * Keeps a process-wide table of dialog factories by class name; registering a name again replaces
 * its factory.
 */
#include "workstation/WSFrameParts.h"

#include <map>

namespace {
std::map<std::string, WSDeviceDlgFactory>& DlgFactories()
{
    static std::map<std::string, WSDeviceDlgFactory> factories;
    return factories;
}
}  // namespace

void WSRegisterDeviceDlgFactory(const std::string& className, WSDeviceDlgFactory factory)
{
    DlgFactories()[className] = std::move(factory);
}

// An unknown name gives an empty function, so test it before calling.
WSDeviceDlgFactory WSFindDeviceDlgFactory(const std::string& className)
{
    const auto it = DlgFactories().find(className);
    return it == DlgFactories().end() ? WSDeviceDlgFactory() : it->second;
}
