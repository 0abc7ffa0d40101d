// The workstation program.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/WSAdjustDlgAdapter.h"
#include "app/WSDeviceDlgTable.h"
#include "platform/Cp1251.h"
#include "platform/DisplayAwake.h"
#include "platform/StopSignals.h"
#include "resources/VeskResources.h"
#include "ui/QtMessageBox.h"
#include "workstation/VESKSys.h"

namespace {

// Qt's X platform aborts the program when it cannot reach a display; the program says why instead.
// Other platforms (offscreen, Wayland) are left to Qt.
bool HasDisplay(int argc, char** argv)
{
    std::string platform;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platform = argv[i + 1];
    const char* env = std::getenv("QT_QPA_PLATFORM");
    if (platform.empty() && env)
        platform = env;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool x = platform.empty() ? !(wayland && *wayland) : platform.rfind("xcb", 0) == 0;
    if (!x)
        return true;
    if (!display || !*display) {
        std::fprintf(stderr, "VESKSys: no display: DISPLAY is not set (the workstation needs an X display)\n");
        return false;
    }
    if (!XDisplayOpens(display)) {
        std::fprintf(stderr, "VESKSys: cannot connect to the X display DISPLAY=%s\n", display);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!HasDisplay(argc, argv))
        return 1;
    LoadVeskResources();
    // The frame's dialog table comes from the device dialog library.
    WSRegisterDeviceDialogs();
    WSRegisterAdjustDlg();
    CVESKSysApp app;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8ToCp1251(argv[i]));
    app.SetCommandLine(args);
    // Until the application object exists the message boxes print; from here on they are dialogs.
    QApplication qt(argc, argv);
    InstallQtPlatformServices();
    // SIGTERM, SIGHUP and SIGINT end the workstation as a confirmed close does; a second one at once.
    const StopSignalWatch stopSignals([&app](int) { app.CloseOnStopSignal(); });
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    return app.Run();
}
