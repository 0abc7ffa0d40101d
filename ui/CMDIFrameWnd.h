// The multiple-document frame window: a Qt main window with its menu bar (the frame's current menu),
// its control bars and the multiple-document area as client. Commands of the menu, the toolbar and
// the keyboard arrive as WM_COMMAND and are routed: the active view, its document, the active child
// frame, the frame itself, then the application.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/CMenu.h"
#include "ui/CWndWidget.h"

class QMainWindow;
class QMdiArea;
class QMenu;
class CMDIChildWnd;
class CView;

constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_DEVICECHANGE = 0x0219;

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;

struct CREATESTRUCT {
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

class CMDIFrameWnd : public CWndWidget {
    DECLARE_DYNAMIC(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    // Makes the window: its style through PreCreateWindow, the title from the string of the id,
    // the menu of the id (when registered), then OnCreate; FALSE (window gone) when that fails.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // The framework's part of the creation (menu bar and client area); derived frames call it first.
    virtual int OnCreate();
    // WM_CLOSE: the default destroys the window.
    virtual void OnClose();
    virtual void OnTimer(UINT_PTR) {}
    virtual void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    virtual void OnActivateApp(BOOL, DWORD) {}
    // The frame's own command handlers; FALSE when it has none for the id. The default handles
    // ID_APP_EXIT by closing the window.
    virtual BOOL OnCommand(UINT id);
    // Routes a command; FALSE when nobody handled it.
    BOOL OnCmdMsg(UINT id);
    // After the window has gone the frame deletes itself unless told not to.
    BOOL DestroyWindow() override;
    virtual void PostNcDestroy();

    CMenu* GetMenu() { return &m_menu; }
    void SetMenu(const CMenu& menu);
    // Shows the current menu again after it was changed.
    void DrawMenuBar();

    CMDIChildWnd* MDIGetActive() const;
    CView* GetActiveView() const;
    QMainWindow* GetMainWindow() const;
    QMdiArea* GetMDIClient() const { return m_pArea; }
    const std::string& GetTitle() const { return m_strTitle; }
    DWORD GetCreateStyle() const { return m_dwCreateStyle; }

    // The child frames the templates made register here.
    void AddChild(CMDIChildWnd* child);
    void RemoveChild(CMDIChildWnd* child);
    void UpdateTitle();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool m_bAutoDelete = true;

protected:
    void OnWidgetGone() override;

private:
    void BuildMenu(QMenu* target, const CMenu& menu, UINT popupIndex);

    CMenu m_menu;
    std::string m_strTitle;
    DWORD m_dwCreateStyle = 0;
    QMdiArea* m_pArea = nullptr;
    std::vector<CMDIChildWnd*> m_children;
    bool m_bMenuDirty = false;
};
