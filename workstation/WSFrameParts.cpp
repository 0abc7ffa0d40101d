#include "workstation/WSFrameParts.h"

#include <map>

namespace {
std::map<std::string, WSDeviceDlgFactory>& DlgFactories()
{
    static std::map<std::string, WSDeviceDlgFactory> factories;
    return factories;
}
WSArchiveFactory& ArchiveFactory()
{
    static WSArchiveFactory factory;
    return factory;
}
}  // namespace

void WSRegisterDeviceDlgFactory(const std::string& className, WSDeviceDlgFactory factory)
{
    DlgFactories()[className] = std::move(factory);
}

WSDeviceDlgFactory WSFindDeviceDlgFactory(const std::string& className)
{
    const auto it = DlgFactories().find(className);
    return it == DlgFactories().end() ? WSDeviceDlgFactory() : it->second;
}

void WSSetArchiveFactory(WSArchiveFactory factory)
{
    ArchiveFactory() = std::move(factory);
}

WSArchiveFactory WSGetArchiveFactory()
{
    return ArchiveFactory();
}
