// A window object over a Qt widget: the geometry, visibility, text and style operations the dialogs
// and controls call, and the widget's events turned into the window messages their handlers expect
// (WM_SIZE, WM_MOVE, WM_WINDOWPOSCHANGED, WM_SHOWWINDOW, WM_ACTIVATE, WM_CLOSE).
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "platform/Window.h"
#include "ui/WinUI.h"

class QWidget;
class QObject;
class CWndWidgetFilter;

class CWndWidget : public CWnd {
    DECLARE_DYNAMIC(CWndWidget)
public:
    CWndWidget();
    ~CWndWidget() override;

    // Binds the object to a widget and gives it a handle (one it has already is kept); with `owns`
    // the widget is deleted when the window is destroyed. False when the object already has a
    // widget or the widget is null.
    BOOL Attach(QWidget* widget, UINT id = 0, bool owns = false);
    // Unbinds the widget (kept alive) and drops the handle without WM_DESTROY.
    QWidget* Detach();
    // WM_DESTROY, the handle dropped; an owned widget is deleted afterwards.
    BOOL DestroyWindow() override;

    QWidget* GetWidget() const { return m_widget.data(); }
    // The window object bound to a widget, or null.
    static CWndWidget* FromWidget(const QWidget* widget);

    UINT GetDlgCtrlID() const { return m_id; }
    void SetDlgCtrlID(UINT id) { m_id = id; }
    // The window object of the parent widget, or null.
    CWndWidget* GetParent() const;
    HWND GetParentHwnd() const;

    // Rectangles: the window in screen coordinates (as SetWindowPos places it), the client area from
    // (0, 0).
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    void ScreenToClient(RECT* rect) const;
    void ScreenToClient(POINT* pt) const;
    void ClientToScreen(POINT* pt) const;

    // Position and size: a child in its parent's client coordinates, a top-level window in screen
    // coordinates. A window's size is its client area's; the position of a framed top-level window
    // is its frame's top-left, kept within the work area and below the main frame's menu bar
    // (WindowPlacement.h). WM_WINDOWPOSCHANGING is sent first and may change the values.
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    BOOL MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable);
    BOOL IsWindowEnabled() const;
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();
    void SetFocus();

    // The control's font (the dialog's font until set); children without a font of their own follow it.
    void SetFont(const QFont& font, BOOL redraw = TRUE);

    // CP1251 text.
    void SetWindowText(const char* text);
    std::string GetWindowText() const;

    DWORD GetStyle() const { return m_style; }
    DWORD GetExStyle() const { return m_exStyle; }
    BOOL ModifyStyle(DWORD remove, DWORD add);
    BOOL ModifyStyleEx(DWORD remove, DWORD add);

    // Window transparency of a layered window: alpha through the widget's window opacity; false when the
    // window is not layered or the platform cannot make it translucent. A colour key is accepted and
    // not drawn.
    BOOL SetLayeredWindowAttributes(COLORREF key, BYTE alpha, DWORD flags);
    BYTE GetLayeredAlpha() const { return m_alpha; }
    // Test hook: make every window refuse layered attributes (a platform without translucency).
    static void SetLayeringAvailable(bool available);

    // Mouse messages of the widget: moves (tracked without a button too), the left, right and middle
    // button messages, WM_MOUSEWHEEL and WM_MOUSEHWHEEL, and WM_SETCURSOR before each move; leaving
    // the widget arrives as a move to the cursor's position outside it.
    void EnableMouseMessages();
    // The cursor shown over the window: an IDC_ id (0 or an unknown id: the arrow).
    void SetCursor(UINT cursorId);
    UINT GetCursorId() const { return m_cursor; }

    // WM_CLOSE destroys the window; everything else is left to the derived handlers.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The widget's geometry changed: sends WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE as needed.
    void SyncGeometry();

protected:
    // Called before the widget is deleted or released; derived classes drop their widget pointers.
    virtual void OnWidgetGone() {}

private:
    friend class CWndWidgetFilter;
    bool HandleEvent(QObject* obj, class QEvent* event);
    bool HandleMouseEvent(class QEvent* event);
    void ReleaseWidget(bool deleteIt);
    static void DeleteWidgetLater(QWidget* w);

    QPointer<QWidget> m_widget;
    CWndWidgetFilter* m_filter = nullptr;
    bool m_owns = false;
    UINT m_id = 0;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    BYTE m_alpha = 255;
    bool m_geometryKnown = false;
    RECT m_lastRect{0, 0, 0, 0};  // parent-client (child) or screen (top-level) coordinates
    UINT m_lastSizeType = SIZE_RESTORED;
    bool m_mouseMessages = false;
    UINT m_cursor = 0;
};
