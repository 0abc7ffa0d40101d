// The frame's control bars: the status bar with panes by id (pane 0, id 0, is the message pane that
// takes the rest of the width) and the toolbar made from a toolbar resource.
#pragma once

#include <string>
#include <vector>

#include "ui/CWndWidget.h"

class QLabel;
class QMainWindow;
class QStatusBar;
class QToolBar;

constexpr UINT ID_SEPARATOR = 0;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_STRETCH = 0x0800;

class CStatusBar : public CWndWidget {
public:
    // Creates the bar at the bottom of the frame's main window.
    BOOL Create(QMainWindow* frame, UINT id = AFX_IDW_STATUS_BAR);
    // One pane per id; a pane's first text is the string of its id (empty when none).
    BOOL SetIndicators(const UINT* ids, int count);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    // The width pane `index` needs to show the text (CP1251) whole, its frame included; 0 for no pane.
    int FitWidth(int index, const char* text) const;
    BOOL SetPaneText(int index, const char* text);
    std::string GetPaneText(int index) const;
    void EnablePane(int index, bool enable);

private:
    struct Pane {
        UINT id;
        QLabel* label;
    };
    std::vector<Pane> m_panes;
};

class CToolBar : public CWndWidget {
public:
    BOOL CreateEx(QMainWindow* frame, UINT id = AFX_IDW_TOOLBAR);
    // One button per command of the resource, captioned with the command's short prompt; a click
    // sends WM_COMMAND to the frame.
    BOOL LoadToolBar(UINT resourceId);
    int GetButtonCount() const { return static_cast<int>(m_commands.size()); }

private:
    QMainWindow* m_frame = nullptr;
    std::vector<UINT> m_commands;
};
