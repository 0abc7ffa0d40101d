// The workstation program.
#include <QApplication>

#include <string>
#include <vector>

#include "app/WSAdjustDlgAdapter.h"
#include "app/WSDeviceDlgTable.h"
#include "platform/Cp1251.h"
#include "resources/VeskResources.h"
#include "ui/QtMessageBox.h"
#include "workstation/VESKSys.h"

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
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    return app.Run();
}
