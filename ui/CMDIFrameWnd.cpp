/*
 * Builds the Qt main window behind a multiple-document frame and turns what Qt reports, such as
 * menu choices, popups about to open and application state changes, into messages sent to the
 * frame's own window handle. WindowProc takes those messages and calls the virtual handlers, so
 * derived frames react by overriding them. The menu data in m_menu is the master copy, and the Qt
 * menu bar is rebuilt from it. LoadFrame has to succeed before the window, the client area or the
 * menu bar exist, and DestroyWindow ends the frame, by default deleting the object too.
 */
#include "ui/CMDIFrameWnd.h"

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

#include "foundation/LCStringTable.h"
#include "ui/CDocument.h"
#include "ui/CWinApp.h"
#include "ui/QtText.h"

IMPLEMENT_DYNAMIC(CMDIFrameWnd, CWndWidget)

CMDIFrameWnd::CMDIFrameWnd() = default;

CMDIFrameWnd::~CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CMDIFrameWnd::LoadFrame(UINT resourceId, DWORD style)
{
    if (GetWidget())
        return FALSE;
    CREATESTRUCT cs;
    cs.style = style;
    // cs is passed by reference, so an override can change the style. The changed value sets the
    // window flags below and is kept for UpdateTitle.
    if (!PreCreateWindow(cs))
        return FALSE;
    m_dwCreateStyle = cs.style;
    auto* window = new QMainWindow();
    // Buttons are added one by one from the style bits: WS_SYSMENU with WS_MINIMIZEBOX gives a
    // close and a minimize button but no maximize button.
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint;
    if (cs.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (cs.style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (cs.style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    window->setWindowFlags(flags);
    // Until Attach succeeds the window still belongs to this method, hence the delete on failure.
    if (!Attach(window, resourceId, true)) {
        delete window;
        return FALSE;
    }
    m_strTitle = LCLoadString(resourceId);
    UpdateTitle();
    CMenu menu;
    if (menu.LoadMenu(resourceId))
        m_menu = menu;
    // Runs before the menu bar is drawn, so an override of OnCreate can still alter m_menu. On -1,
    // DestroyWindow also deletes the frame when m_bAutoDelete is set, so a caller must not use the
    // pointer after FALSE.
    if (OnCreate() == -1) {
        DestroyWindow();
        return FALSE;
    }
    DrawMenuBar();
    // The application's activation and deactivation reach the frame as WM_ACTIVATEAPP.
    const HWND hwnd = GetSafeHwnd();
    // With window as context the connection ends when the window goes. Hidden and suspended states
    // send nothing.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, window, [hwnd](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive || state == Qt::ApplicationInactive)
            ::SendMessage(hwnd, WM_ACTIVATEAPP, state == Qt::ApplicationActive ? TRUE : FALSE, 0);
    });
    return TRUE;
}

int CMDIFrameWnd::OnCreate()
{
    QMainWindow* window = GetMainWindow();
    if (!window)
        return -1;
    m_pArea = new QMdiArea(window);
    m_pArea->setViewMode(QMdiArea::SubWindowView);
    window->setCentralWidget(m_pArea);
    return 0;
}

QMainWindow* CMDIFrameWnd::GetMainWindow() const
{
    return qobject_cast<QMainWindow*>(GetWidget());
}

void CMDIFrameWnd::OnClose()
{
    DestroyWindow();
}

void CMDIFrameWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) {}

BOOL CMDIFrameWnd::OnCommand(UINT id)
{
    // Goes through WM_CLOSE rather than DestroyWindow so that an override of OnClose decides. The
    // frame may be deleted when the call returns, so no member is touched afterwards.
    if (id == ID_APP_EXIT) {
        ::SendMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
        return TRUE;
    }
    return FALSE;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id)
{
    // The first handler to return TRUE ends the search. The document is reached only through the
    // active view; a child without a view is asked directly.
    if (CMDIChildWnd* child = MDIGetActive()) {
        if (CView* view = child->GetActiveView()) {
            if (view->OnCommand(id))
                return TRUE;
            if (CDocument* doc = view->GetDocument(); doc && doc->OnCommand(id))
                return TRUE;
        }
        if (child->OnCommand(id))
            return TRUE;
    }
    if (OnCommand(id))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCommand(id);
}

void CMDIFrameWnd::SetMenu(const CMenu& menu)
{
    m_menu = menu;
    DrawMenuBar();
}

// Every entry, separators and submenus included, adds exactly one action, which keeps action
// positions equal to item positions as DrawMenuBar needs.
void CMDIFrameWnd::BuildMenu(QMenu* target, const CMenu& menu, UINT popupIndex)
{
    const HWND hwnd = GetSafeHwnd();
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        const MenuItem& item = menu.Items()[i];
        if (item.separator) {
            target->addSeparator();
        } else if (item.popup) {
            BuildMenu(target->addMenu(QtFromCp1251(item.text)), *item.popup, popupIndex);
        } else {
            QAction* action = target->addAction(QtFromCp1251(item.text));
            action->setEnabled(!item.grayed);
            const std::string prompt = LCLoadString(item.id);
            // Only the part before the line break is shown: "Open a file\nOpen" gives "Open a
            // file". Without a break, find returns npos and the whole text is used.
            action->setStatusTip(QtFromCp1251(prompt.substr(0, prompt.find('\n'))));
            const UINT id = item.id;
            QObject::connect(action, &QAction::triggered, target, [hwnd, id] { ::SendMessage(hwnd, WM_COMMAND, id, 0); });
        }
    }
}

void CMDIFrameWnd::DrawMenuBar()
{
    QMainWindow* window = GetMainWindow();
    if (!window)
        return;
    QMenuBar* bar = window->menuBar();
    bar->clear();
    const HWND hwnd = GetSafeHwnd();
    for (int i = 0; i < m_menu.GetMenuItemCount(); ++i) {
        const MenuItem& item = m_menu.Items()[i];
        if (!item.popup)
            continue;
        QMenu* popup = bar->addMenu(QtFromCp1251(item.text));
        BuildMenu(popup, *item.popup, static_cast<UINT>(i));
        // The position in m_menu, not the count of popups shown: with a plain item between two
        // popups, the indexes are 0 and 2.
        const UINT index = static_cast<UINT>(i);
        // The frame may change the popup's items before it opens; the shown menu follows.
        QObject::connect(popup, &QMenu::aboutToShow, popup, [this, hwnd, popup, index] {
            if (!IsWindow(hwnd))
                return;
            ::SendMessage(hwnd, WM_INITMENUPOPUP, index, 0);
            // Looked up after the message so that the handler's changes are seen. Only enabled
            // states are copied, up to the shorter of the two lists; changed texts or added items
            // need DrawMenuBar.
            CMenu* data = m_menu.GetSubMenu(static_cast<int>(index));
            if (!data)
                return;
            const QList<QAction*> actions = popup->actions();
            for (int k = 0; k < actions.size() && k < data->GetMenuItemCount(); ++k)
                actions[k]->setEnabled(data->IsItemEnabled(k));
        });
    }
}

LRESULT CMDIFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The answer is 0 for a handled command and 1 otherwise. Only the low 16 bits carry the id.
    case WM_COMMAND: return OnCmdMsg(static_cast<UINT>(wParam & 0xFFFF)) ? 0 : 1;
    case WM_CLOSE: OnClose(); return 0;
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
    case WM_INITMENUPOPUP: OnInitMenuPopup(m_menu.GetSubMenu(static_cast<int>(wParam)), static_cast<UINT>(wParam), FALSE); return 0;
    case WM_ACTIVATEAPP: OnActivateApp(static_cast<BOOL>(wParam), static_cast<DWORD>(lParam)); return 0;
    default: return CWndWidget::WindowProc(message, wParam, lParam);
    }
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const
{
    if (!m_pArea)
        return nullptr;
    if (QMdiSubWindow* sub = m_pArea->activeSubWindow())
        for (CMDIChildWnd* child : m_children)
            if (child->GetWidget() == sub)
                return child;
    // With no matching active subwindow the child registered last stands in, so commands and the
    // title still find a document.
    return m_children.empty() ? nullptr : m_children.back();
}

CView* CMDIFrameWnd::GetActiveView() const
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

void CMDIFrameWnd::AddChild(CMDIChildWnd* child)
{
    // A child registered twice is kept once.
    if (std::find(m_children.begin(), m_children.end(), child) == m_children.end())
        m_children.push_back(child);
    UpdateTitle();
}

void CMDIFrameWnd::RemoveChild(CMDIChildWnd* child)
{
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
    UpdateTitle();
}

void CMDIFrameWnd::UpdateTitle()
{
    QMainWindow* window = GetMainWindow();
    if (!window)
        return;
    std::string title = m_strTitle;
    if (m_dwCreateStyle & FWS_ADDTOTITLE) {
        if (CMDIChildWnd* child = MDIGetActive())
            if (CDocument* doc = child->GetActiveDocument(); doc && !doc->GetTitle().empty())
                title += " - " + doc->GetTitle();
    }
    window->setWindowTitle(QtFromCp1251(title));
}

void CMDIFrameWnd::OnWidgetGone()
{
    // The area is a child of the main window and dies with it; clearing the pointer keeps
    // MDIGetActive off a deleted object.
    m_pArea = nullptr;
}

BOOL CMDIFrameWnd::DestroyWindow()
{
    if (!GetSafeHwnd())
        return FALSE;
    // The children go with their frame; their documents stay with the templates.
    for (CMDIChildWnd* child : std::vector<CMDIChildWnd*>(m_children))
        child->DestroyWindow();
    m_children.clear();
    CWinApp* app = AfxGetApp();
    const BOOL done = CWndWidget::DestroyWindow();
    // The application is told while the frame object still exists, since PostNcDestroy may delete
    // it. The result is held in a local for the same reason.
    if (app)
        app->OnMainWindowGone(this);
    if (m_bAutoDelete)
        PostNcDestroy();
    return done;
}

void CMDIFrameWnd::PostNcDestroy()
{
    // Requires a frame made with new; one owned elsewhere must have m_bAutoDelete cleared before
    // its window is destroyed.
    delete this;
}
