// The installation document and its child frame. The document reads nothing from its file (the
// installation comes from its own files); it owns the three side panels around the scheme (action
// bar, alarm strip, clock) and gives the window a fixed title. The child frame holds the scheme view
// and, once placed between the panels, stays where it was put.
#pragma once

#include <QPointer>
#include <memory>

#include "ui/CDocument.h"
#include "workstation/panels/PCActionBarDlg.h"
#include "workstation/panels/PCAlarmMsgDlg.h"
#include "workstation/panels/PCCurrentDateTimeDlg.h"

class PCPanelHost;
class QObject;
class QWidget;

// The height of the alarm strip and the clock, the width of the action bar.
constexpr int VESK_STRIP_HEIGHT = 73;
constexpr int VESK_ACTION_BAR_WIDTH = 332;

class CVESKSysDoc : public CDocument {
public:
    CVESKSysDoc();
    ~CVESKSysDoc() override;

    // Whatever the title given, it is the fixed one.
    void SetTitle(const char* title) override;
    BOOL OnNewDocument() override;
    // Reads nothing: any file opens; the document counts as opened.
    BOOL OnOpenDocument(const char* path) override;

    // Creates the clock, the alarm strip and the action bar as children of the frame's client area
    // and places them: the clock at the bottom right, the strip beside it along the bottom, the bar
    // down the left side. They keep those places when the client area changes its size (the window
    // manager sizes the frame after it was made), and so does a locked child frame of the document
    // between them. False when a panel could not be made.
    bool CreateSidePanels(QWidget* mdiClient, PCPanelHost* host);
    void PlaceSidePanels();
    // Destroys the panel windows (the view does, before the document goes).
    void DestroySidePanels();

    bool IsOpened() const { return m_bOpened; }

    static constexpr const char* kTitle = "Тест для Darvel-Devices";

private:
    CWndWidget m_ClientWnd;  // the client area as the panels' parent, unless it has a window object
    QPointer<QWidget> m_pClient;
    std::unique_ptr<QObject> m_pClientWatch;

public:
    bool m_bOpened = false;
    PCActionBarDlg m_ActionBar;
    PCAlarmMsgDlg m_AlarmMsgDlg;
    PCCurrentDateTimeDlg m_CurrentDateTime;
};

// The frame of the scheme view: locked in place once the view has placed it.
class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNAMIC(CChildFrame)
public:
    // From now on moves and size changes are refused (order and showing still take effect).
    void LockPosition();
    // A captioned child window: no system menu, sizing border, minimise or maximise box.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The program's own placing of a locked frame (the client area changed its size).
    void PlaceLocked(int x, int y, int cx, int cy);
    bool IsPositionLocked() const { return m_bPositionLock; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool m_bPositionLock = false;
    RECT m_rcLocked{0, 0, 0, 0};
};
