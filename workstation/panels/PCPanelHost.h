// What the side panels ask of the main frame and the application; the frame implements it, tests
// give their own.
#pragma once

#include <string>

class PCAlarmMsgData;
class PCSchemeBase;
class QFont;

class PCPanelHost {
public:
    virtual ~PCPanelHost() = default;
    // The program's folder with its trailing backslash.
    virtual std::string GetPanelAppFolder() = 0;
    // The application's rights check: a refusal is shown there and gives false.
    virtual bool CheckPanelRight(int right) = 0;
    // Scrolls to and highlights the record's scheme object (mode 1 or 2).
    virtual void ShowSchemeObject(const PCAlarmMsgData& rec, int mode) = 0;
    // Rewrites the status bar's port panes (once a second, from the clock).
    virtual void UpdatePortPanes() = 0;
    // The scheme of the active scheme view; null while no view is active.
    virtual PCSchemeBase* GetActiveScheme() = 0;
    // Brings the main window back to the foreground (the active view's frame activated).
    virtual void ActivateMainWindow() = 0;
    // The application's font; null before it exists.
    virtual const QFont* GetPanelFont() = 0;
};
