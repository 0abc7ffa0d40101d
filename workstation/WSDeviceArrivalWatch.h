// Device arrival: watches the device folder (/dev) and tells the frame, on the user-interface
// thread, of every new device node. Nodes named "hidraw..." are HID device interfaces (the kind
// the converters are); any other new node is reported as another kind.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

class QFileSystemWatcher;

class WSDeviceArrivalWatch {
public:
    enum Class { ClassOther = 0, ClassHid = 1 };
    using Handler = std::function<void(Class cls, const std::string& node)>;

    WSDeviceArrivalWatch();
    ~WSDeviceArrivalWatch();
    WSDeviceArrivalWatch(const WSDeviceArrivalWatch&) = delete;
    WSDeviceArrivalWatch& operator=(const WSDeviceArrivalWatch&) = delete;

    // Starts watching the folder; false (and no notices) when it cannot be watched.
    bool Start(const std::string& folder, Handler handler);
    void Stop();
    bool IsWatching() const { return m_pWatcher != nullptr; }

    static Class ClassOf(const std::string& node);
    // The folder the frame watches: "/dev" unless a test points it elsewhere ("" restores it).
    static void SetDeviceFolder(const std::string& folder);
    static std::string GetDeviceFolder();

private:
    void Rescan();

    std::unique_ptr<QFileSystemWatcher> m_pWatcher;
    std::string m_strFolder;
    std::set<std::string> m_Nodes;
    Handler m_Handler;
};

// WM_DEVICECHANGE as the watch delivers it: wParam kDeviceArrival, lParam this notice.
struct WSDeviceNotice {
    static constexpr unsigned kDeviceArrival = 0x8000;
    WSDeviceArrivalWatch::Class interfaceClass = WSDeviceArrivalWatch::ClassOther;
    std::string node;
};
