// The workstation program.
#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "app/WSAdjustDlgAdapter.h"
#include "app/WSDeviceDlgTable.h"
#include "platform/Cp1251.h"
#include "platform/StopSignals.h"
#include "resources/VeskResources.h"
#include "ui/QtMessageBox.h"
#include "workstation/VESKSys.h"

namespace {

// SIGTERM, SIGHUP and SIGINT end the workstation as a confirmed close does; a second one at once.
std::unique_ptr<StopSignalWatch> WatchStopSignals(CVESKSysApp& app)
{
    return std::make_unique<StopSignalWatch>([&app](int) { app.CloseOnStopSignal(); });
}

}  // namespace

int main(int argc, char** argv)
{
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
    const std::unique_ptr<StopSignalWatch> stopSignals = WatchStopSignals(app);
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    return app.Run();
}
