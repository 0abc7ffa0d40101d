#include "workstation/VESKSysDoc.h"

#include <QWidget>

#include "workstation/panels/PCPanelTemplates.h"

IMPLEMENT_DYNAMIC(CChildFrame, CMDIChildWnd)

CVESKSysDoc::CVESKSysDoc() = default;

CVESKSysDoc::~CVESKSysDoc()
{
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
    const int width = mdiClient->width();
    const int height = mdiClient->height();
    const UINT flags = SWP_NOOWNERZORDER | SWP_SHOWWINDOW | SWP_NOZORDER;

    // The clock: a fade that completes at its next tick, on the dialog face.
    m_CurrentDateTime.m_pHost = host;
    m_CurrentDateTime.m_dwState |= LCDAB_MODELESS;
    if (!m_CurrentDateTime.GetSafeHwnd() && !m_CurrentDateTime.Create(IDD_CURRENT_DATE_TIME, client))
        return false;
    m_CurrentDateTime.m_nMinAlpha = 1;
    m_CurrentDateTime.m_nMaxAlpha = 255;
    m_CurrentDateTime.m_nStep = 255;
    m_CurrentDateTime.m_nPeriod = 1;
    m_CurrentDateTime.m_crBack = RGB(240, 240, 240);
    m_CurrentDateTime.m_dwOptions |= LCDAB_OPT_BACKBRUSH;
    RECT clock;
    m_CurrentDateTime.GetWindowRect(&clock);
    const int clockWidth = RectWidth(clock);
    m_CurrentDateTime.SetWindowPos(nullptr, width - clockWidth, height - VESK_STRIP_HEIGHT, clockWidth,
                                   VESK_STRIP_HEIGHT, flags);

    m_AlarmMsgDlg.m_pHost = host;
    if (!m_AlarmMsgDlg.GetSafeHwnd() && !m_AlarmMsgDlg.Create(IDD_ALARM_MSG, client))
        return false;
    m_AlarmMsgDlg.SetWindowPos(nullptr, 0, height - VESK_STRIP_HEIGHT, width - clockWidth, VESK_STRIP_HEIGHT, flags);

    m_ActionBar.m_pHost = host;
    if (!m_ActionBar.GetSafeHwnd() && !m_ActionBar.Create(IDD_ACTION_BAR, client))
        return false;
    m_ActionBar.SetWindowPos(nullptr, 0, 0, VESK_ACTION_BAR_WIDTH, height - VESK_STRIP_HEIGHT, flags);
    return true;
}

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

void CChildFrame::LockPosition()
{
    QWidget* w = GetWidget();
    if (!w)
        return;
    // A maximized child would be resized with the client area: it keeps its place as a normal one.
    const QRect g = w->geometry();
    if (w->windowState() & Qt::WindowMaximized) {
        w->setWindowState(Qt::WindowNoState);
        w->setGeometry(g);
    }
    m_rcLocked = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    m_bPositionLock = true;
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
        if (w && w->geometry() != locked)
            w->setGeometry(locked);
    }
    return result;
}
