/*
 * Lays out the scheme's surroundings in the MDI client area and keeps that layout when the area is
 * resized. CreateSidePanels makes the panel windows and then installs an event filter on the
 * client widget; a later resize reaches PlaceSidePanels through that filter. The child frame joins
 * the layout only after LockPosition. From then on PlaceLocked is the way to move it, and its
 * WindowProc refuses or undoes other moves.
 */
#include "workstation/VESKSysDoc.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QWidget>

#include "ui/CMDIFrameWnd.h"
#include "workstation/panels/PCPanelTemplates.h"

IMPLEMENT_DYNAMIC(CChildFrame, CMDIChildWnd)

namespace {
// Places the panels again whenever the client area is resized.
class ClientAreaWatch : public QObject {
public:
    explicit ClientAreaWatch(CVESKSysDoc* doc) : m_doc(doc) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_doc->PlaceSidePanels();
        // False passes the resize on, so the client area still does its own layout.
        return false;
    }

private:
    CVESKSysDoc* m_doc;
};
}  // namespace

CVESKSysDoc::CVESKSysDoc() = default;

CVESKSysDoc::~CVESKSysDoc()
{
    // The filter holds a plain pointer to this document, so it goes first: a resize during the
    // teardown must not reach PlaceSidePanels.
    m_pClientWatch.reset();
    DestroySidePanels();
    if (m_ClientWnd.GetSafeHwnd())
        m_ClientWnd.Detach();
}

void CVESKSysDoc::SetTitle(const char*)
{
    CDocument::SetTitle(kTitle);
}

BOOL CVESKSysDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

BOOL CVESKSysDoc::OnOpenDocument(const char*)
{
    // CVESKSysView::OnDraw draws nothing until this flag is set; OnNewDocument leaves it alone.
    m_bOpened = true;
    return TRUE;
}

bool CVESKSysDoc::CreateSidePanels(QWidget* mdiClient, PCPanelHost* host)
{
    if (!mdiClient)
        return false;
    CWndWidget* client = CWndWidget::FromWidget(mdiClient);
    if (!client) {
        if (!m_ClientWnd.Attach(mdiClient, 0, false))
            return false;
        client = &m_ClientWnd;
    }
    PCRegisterPanelTemplates();
    m_CurrentDateTime.m_pHost = host;
    m_CurrentDateTime.m_dwState |= LCDAB_MODELESS;
    // The window checks make a repeated call harmless: an existing panel is kept and only gets the
    // new host.
    if (!m_CurrentDateTime.GetSafeHwnd()) {
        if (!m_CurrentDateTime.Create(IDD_CURRENT_DATE_TIME, client))
            return false;
        // The clock's fade completes at its next tick, on the dialog face.
        m_CurrentDateTime.m_nMinAlpha = 1;
        m_CurrentDateTime.m_nMaxAlpha = 255;
        m_CurrentDateTime.m_nStep = 255;
        m_CurrentDateTime.m_nPeriod = 1;
        m_CurrentDateTime.m_crBack = RGB(240, 240, 240);
        m_CurrentDateTime.m_dwOptions |= LCDAB_OPT_BACKBRUSH;
    }
    m_AlarmMsgDlg.m_pHost = host;
    if (!m_AlarmMsgDlg.GetSafeHwnd() && !m_AlarmMsgDlg.Create(IDD_ALARM_MSG, client))
        return false;
    m_ActionBar.m_pHost = host;
    if (!m_ActionBar.GetSafeHwnd() && !m_ActionBar.Create(IDD_ACTION_BAR, client))
        return false;
    // Set only when all three panels exist; until then PlaceSidePanels returns at once.
    m_pClient = mdiClient;
    PlaceSidePanels();
    if (!m_pClientWatch) {
        m_pClientWatch = std::make_unique<ClientAreaWatch>(this);
        mdiClient->installEventFilter(m_pClientWatch.get());
    }
    return true;
}

void CVESKSysDoc::PlaceSidePanels()
{
    // A QPointer turns null when the client widget is deleted, so a late call ends here.
    if (!m_pClient)
        return;
    const int width = m_pClient->width();
    const int height = m_pClient->height();
    const UINT flags = SWP_NOOWNERZORDER | SWP_SHOWWINDOW | SWP_NOZORDER;
    // Stays 0 without a clock, and the strip then takes the full width. With a client area of 1280
    // x 800 and a clock 200 wide, the clock stands at (1080, 727), the strip is 1080 wide, the bar
    // is 332 x 727 and the child frame gets 948 x 727 from x = 332.
    int clockWidth = 0;
    if (QWidget* clock = m_CurrentDateTime.GetWidget()) {
        clockWidth = clock->width();
        m_CurrentDateTime.SetWindowPos(nullptr, width - clockWidth, height - VESK_STRIP_HEIGHT, clockWidth,
                                       VESK_STRIP_HEIGHT, flags);
    }
    if (m_AlarmMsgDlg.GetSafeHwnd())
        m_AlarmMsgDlg.SetWindowPos(nullptr, 0, height - VESK_STRIP_HEIGHT, width - clockWidth, VESK_STRIP_HEIGHT, flags);
    if (m_ActionBar.GetSafeHwnd())
        m_ActionBar.SetWindowPos(nullptr, 0, 0, VESK_ACTION_BAR_WIDTH, height - VESK_STRIP_HEIGHT, flags);
    // The scheme's child frame between them, once its view has placed and locked it.
    for (CView* view : GetViews()) {
        QWidget* w = view ? view->GetWidget() : nullptr;
        auto* child = w ? dynamic_cast<CChildFrame*>(CWndWidget::FromWidget(w->parentWidget())) : nullptr;
        if (child && child->IsPositionLocked())
            child->PlaceLocked(VESK_ACTION_BAR_WIDTH, 0, width - VESK_ACTION_BAR_WIDTH, height - VESK_STRIP_HEIGHT);
    }
}

// Called by the view's OnDestroy and again by the destructor; the window checks let the second
// call pass.
void CVESKSysDoc::DestroySidePanels()
{
    // In the order the document destroys its panels: the clock, the strip (with its list), the bar.
    if (m_CurrentDateTime.GetSafeHwnd())
        m_CurrentDateTime.DestroyWindow();
    if (m_AlarmMsgDlg.GetSafeHwnd())
        m_AlarmMsgDlg.DestroyWindow();
    if (m_ActionBar.GetSafeHwnd())
        m_ActionBar.DestroyWindow();
}

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CMDIChildWnd::PreCreateWindow(cs))
        return FALSE;
    // Replaces the whole style, so it must follow the base call, whose own style bits are dropped
    // here.
    cs.style = WS_CHILD | WS_VISIBLE | WS_CAPTION;
    return TRUE;
}

void CChildFrame::LockPosition()
{
    QWidget* w = GetWidget();
    if (!w)
        return;
    // A maximized child would be resized with the client area: it keeps its place as a normal one.
    const QRect g = w->geometry();
    // The geometry was read before this change of state, because leaving the maximized state may
    // bring back an older normal size.
    if (w->windowState() & Qt::WindowMaximized) {
        w->setWindowState(Qt::WindowNoState);
        w->setGeometry(g);
    }
    // RECT edges are exclusive while QRect::right() is left + width - 1, hence the sums.
    m_rcLocked = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    m_bPositionLock = true;
}

void CChildFrame::PlaceLocked(int x, int y, int cx, int cy)
{
    // Stored before the widget moves: the WM_WINDOWPOSCHANGED that follows compares with this
    // rectangle and would otherwise put the old place back.
    m_rcLocked = RECT{x, y, x + cx, y + cy};
    if (QWidget* w = GetWidget())
        w->setGeometry(x, y, cx, cy);
}

LRESULT CChildFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CMDIChildWnd::WindowProc(message, wParam, lParam);
    if (!m_bPositionLock || !lParam)
        return result;
    if (message == WM_WINDOWPOSCHANGING) {
        reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOMOVE | SWP_NOSIZE;
    } else if (message == WM_WINDOWPOSCHANGED) {
        // A change that came past the message (the user, the client area's own tiling) is undone.
        QWidget* w = GetWidget();
        const QRect locked(m_rcLocked.left, m_rcLocked.top, RectWidth(m_rcLocked), RectHeight(m_rcLocked));
        // The comparison also ends the recursion: a change message caused by this setGeometry
        // finds the geometry already right.
        if (w && w->geometry() != locked)
            w->setGeometry(locked);
    }
    return result;
}
