#include "workstation/WSDeviceArrivalWatch.h"

#include <QDir>
#include <QFileSystemWatcher>

namespace {

std::string& FolderOverride()
{
    static std::string folder;
    return folder;
}

// Node names are plain ASCII on Linux; anything else is never a converter.
std::set<std::string> ListNodes(const QString& folder)
{
    std::set<std::string> nodes;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        nodes.insert(name.toLatin1().toStdString());
    return nodes;
}

}  // namespace

WSDeviceArrivalWatch::WSDeviceArrivalWatch() = default;

WSDeviceArrivalWatch::~WSDeviceArrivalWatch()
{
    Stop();
}

bool WSDeviceArrivalWatch::Start(const std::string& folder, Handler handler)
{
    Stop();
    const QString path = QString::fromLatin1(folder.c_str());
    auto watcher = std::make_unique<QFileSystemWatcher>();
    if (!QDir(path).exists() || !watcher->addPath(path))
        return false;
    m_strFolder = folder;
    m_Handler = std::move(handler);
    m_Nodes = ListNodes(path);
    // The watcher lives on this (the user-interface) thread, so its signal arrives there too.
    QObject::connect(watcher.get(), &QFileSystemWatcher::directoryChanged, [this](const QString&) { Rescan(); });
    m_pWatcher = std::move(watcher);
    return true;
}

void WSDeviceArrivalWatch::Stop()
{
    m_pWatcher.reset();
    m_Nodes.clear();
    m_Handler = nullptr;
}

void WSDeviceArrivalWatch::Rescan()
{
    std::set<std::string> now = ListNodes(QString::fromLatin1(m_strFolder.c_str()));
    std::set<std::string> added;
    for (const std::string& node : now)
        if (!m_Nodes.count(node))
            added.insert(node);
    // Removed nodes drop out, so a converter plugged in again is a new arrival.
    m_Nodes = std::move(now);
    const Handler handler = m_Handler;
    for (const std::string& node : added)
        if (handler)
            handler(ClassOf(node), node);
}

WSDeviceArrivalWatch::Class WSDeviceArrivalWatch::ClassOf(const std::string& node)
{
    return node.rfind("hidraw", 0) == 0 ? ClassHid : ClassOther;
}

void WSDeviceArrivalWatch::SetDeviceFolder(const std::string& folder)
{
    FolderOverride() = folder;
}

std::string WSDeviceArrivalWatch::GetDeviceFolder()
{
    return FolderOverride().empty() ? std::string("/dev") : FolderOverride();
}
