/*
 * Shows tooltips for registered tools, drawing the current one in a frameless Qt label. RelayEvent
 * hit-tests mouse messages against the tool list; a new hit arms a timer, whose WM_TIMER returns
 * through WindowProc to Popup and Show. Show fetches the text, notifies the tool's window and
 * starts the timer that ends in Pop. Tracking tools bypass the mouse and come through
 * TrackActivate. m_armedTool and m_shownTool are indices into m_tools, so removing a tool must
 * correct them, and after a notice returns the window or the list may have changed.
 */
#include "ui/CToolTipCtrl.h"
#include "ui/QtText.h"

#include <QLabel>


IMPLEMENT_DYNAMIC(CToolTipCtrl, CWndWidget)

namespace {
// Both timers run on the tip's own window; WindowProc tells them apart by these ids in wParam.
constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kAutoPopTimer = 2;
constexpr int kMarginX = 4;  // border and padding around the text, each side
constexpr int kMarginY = 2;


// Null for a window that is not a CWndWidget; RelayEvent then keeps the message's coordinates as
// they are.
CWndWidget* WidgetOf(HWND h) { return dynamic_cast<CWndWidget*>(CWnd::FromHandle(h)); }
}  // namespace

CToolTipCtrl::CToolTipCtrl() = default;
CToolTipCtrl::~CToolTipCtrl()
{
    // Destroyed here and not left to the base destructor, where virtual calls would no longer
    // reach this class's OnWidgetGone.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CToolTipCtrl::Create(CWndWidget* parent, DWORD style)
{
    if (m_hWnd)
        return FALSE;
    auto* label = new QLabel(parent ? parent->GetWidget() : nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    // Showing the tip must not take activation from the window the user is working in.
    label->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Plain text keeps characters such as < and & from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setMargin(0);
    label->setContentsMargins(kMarginX, kMarginY, kMarginX, kMarginY);
    // Attach takes ownership only when it succeeds, so a refused label is deleted here.
    if (!Attach(label, 0, true)) {
        delete label;
        return FALSE;
    }
    m_tipStyle = style;
    m_active = true;
    return TRUE;
}

QLabel* CToolTipCtrl::GetLabel() const { return qobject_cast<QLabel*>(GetWidget()); }

void CToolTipCtrl::OnWidgetGone()
{
    // The indices and the text describe a tip on a widget that is going, and no Pop runs on this
    // path to reset them.
    m_shownTool = -1;
    m_armedTool = -1;
    m_shownText.clear();
}

// The two passes give a rectangle tool that matches window and id precedence over a window tool
// with the same id. The result is an index, valid until m_tools changes.
int CToolTipCtrl::Find(HWND hwnd, UINT_PTR id) const
{
    // A rectangle tool is known by its window and id, a window tool by its window id alone.
    for (size_t i = 0; i < m_tools.size(); ++i)
        if (!(m_tools[i].flags & TTF_IDISHWND) && m_tools[i].hwnd == hwnd && m_tools[i].id == id)
            return static_cast<int>(i);
    for (size_t i = 0; i < m_tools.size(); ++i)
        if ((m_tools[i].flags & TTF_IDISHWND) && m_tools[i].id == id)
            return static_cast<int>(i);
    return -1;
}

void CToolTipCtrl::Fill(Tool& t, const TOOLINFOA* info)
{
    t.flags = info->uFlags;
    t.hwnd = info->hwnd;
    t.id = info->uId;
    t.rect = info->rect;
    t.lParam = info->lParam;
    // The callback marker is a pointer value of -1, not a string, so it must be recognised before
    // a std::string is built from it. A null text becomes empty, which Show treats as no tip.
    t.callback = info->lpszText == LPSTR_TEXTCALLBACKA;
    t.text = (!t.callback && info->lpszText) ? std::string(info->lpszText) : std::string();
}

BOOL CToolTipCtrl::AddTool(const TOOLINFOA* info)
{
    // A tool that Find already knows is refused, which keeps the lookup unambiguous; SetToolInfo
    // is the way to change one.
    if (!info || !m_hWnd || Find(info->hwnd, info->uId) >= 0)
        return FALSE;
    m_tools.emplace_back();
    Fill(m_tools.back(), info);
    return TRUE;
}

void CToolTipCtrl::DelTool(HWND hwnd, UINT_PTR id)
{
    const int i = Find(hwnd, id);
    if (i < 0)
        return;
    // Pop reads the shown tool from m_tools, so it must run before the erase.
    if (m_shownTool == i)
        Pop();
    m_tools.erase(m_tools.begin() + i);
    // Erasing shifts the later indices down. With tool 3 on show, deleting tool 1 makes it tool 2;
    // an armed tool is simply forgotten and armed again by the next mouse move over it.
    m_armedTool = -1;
    if (m_shownTool > i)
        --m_shownTool;
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFOA* info) const
{
    if (!info)
        return FALSE;
    const int i = Find(info->hwnd, info->uId);
    if (i < 0)
        return FALSE;
    const Tool& t = m_tools[static_cast<size_t>(i)];
    info->uFlags = t.flags;
    info->hwnd = t.hwnd;
    info->rect = t.rect;
    info->lParam = t.lParam;
    info->lpszText = t.callback ? LPSTR_TEXTCALLBACKA : const_cast<LPSTR>(t.text.c_str());
    return TRUE;
}

void CToolTipCtrl::SetToolInfo(const TOOLINFOA* info)
{
    if (!info)
        return;
    const int i = Find(info->hwnd, info->uId);
    if (i < 0)
        return;
    Fill(m_tools[static_cast<size_t>(i)], info);
    // Refreshes the tip on show in place: Show sees that the tool is already up and changes only
    // the text, or takes the tip down if the text is now empty.
    if (m_shownTool == i)
        Show(i, false);
}

void CToolTipCtrl::UpdateTipText(const char* text, HWND hwnd, UINT_PTR id)
{
    const int i = Find(hwnd, id);
    if (i < 0)
        return;
    Tool& t = m_tools[static_cast<size_t>(i)];
    t.callback = text == LPSTR_TEXTCALLBACKA;
    t.text = (!t.callback && text) ? std::string(text) : std::string();
    if (m_shownTool == i)
        Show(i, false);
}

void CToolTipCtrl::Activate(BOOL activate)
{
    m_active = activate != FALSE;
    if (!m_active)
        Pop();
}

int CToolTipCtrl::SetMaxTipWidth(int width)
{
    const int old = m_maxWidth;
    m_maxWidth = width;
    if (QLabel* l = GetLabel()) {
        // A positive width wraps the text at that limit; zero or less removes both the wrapping
        // and the limit.
        l->setWordWrap(width > 0);
        l->setMaximumWidth(width > 0 ? width : QWIDGETSIZE_MAX);
    }
    return old;
}

void CToolTipCtrl::SetDelayTime(DWORD kind, int ms)
{
    switch (kind) {
    case TTDT_AUTOMATIC:
        // The automatic kind derives the other two delays from the initial one: 200 ms gives an
        // auto-pop of 2000 and a reshow of 40. A negative value restores the defaults 500, 5000
        // and 100.
        m_initialDelay = ms < 0 ? 500 : ms;
        m_autoPop = m_initialDelay * 10;
        m_reshow = m_initialDelay / 5;
        break;
    case TTDT_RESHOW: m_reshow = ms < 0 ? 100 : ms; break;
    case TTDT_AUTOPOP: m_autoPop = ms < 0 ? 5000 : ms; break;
    case TTDT_INITIAL: m_initialDelay = ms < 0 ? 500 : ms; break;
    default: break;
    }
}

int CToolTipCtrl::GetDelayTime(DWORD kind) const
{
    switch (kind) {
    case TTDT_RESHOW: return m_reshow;
    case TTDT_AUTOPOP: return m_autoPop;
    case TTDT_INITIAL: return m_initialDelay;
    default: return m_initialDelay;
    }
}

// The first match in order of addition wins where tools overlap. Tracking tools are skipped
// because their owner shows them, not the mouse.
int CToolTipCtrl::HitTool(HWND hwnd, POINT pt) const
{
    for (size_t i = 0; i < m_tools.size(); ++i) {
        const Tool& t = m_tools[i];
        if (t.flags & TTF_TRACK)
            continue;
        if (t.flags & TTF_IDISHWND) {
            // For a window tool the id is itself the window handle, so the point does not matter.
            if (reinterpret_cast<HWND>(t.id) == hwnd)
                return static_cast<int>(i);
        } else if (t.hwnd == hwnd && PtInRect(t.rect, pt)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CToolTipCtrl::Arm(int tool)
{
    m_armedTool = tool;
    if (m_hWnd)
        ::SetTimer(m_hWnd, kInitialTimer, static_cast<UINT>(m_initialDelay > 0 ? m_initialDelay : 1), nullptr);
}

void CToolTipCtrl::RelayEvent(const MSG* msg)
{
    if (!msg || !m_hWnd)
        return;
    switch (msg->message) {
    case WM_MOUSEMOVE: {
        const POINT pt{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        POINT screen = pt;
        if (CWndWidget* w = WidgetOf(msg->hwnd))
            w->ClientToScreen(&screen);
        // Kept for when the delay has run out: Popup repeats the hit test with the client point,
        // and Show places the tip by the screen point.
        m_lastScreenPt = screen;
        m_lastHwnd = msg->hwnd;
        m_lastPt = pt;
        const int hit = HitTool(msg->hwnd, pt);
        // The old tip comes down before the next tool is armed, so moving between adjacent tools
        // still waits for the initial delay.
        if (m_shownTool >= 0 && hit != m_shownTool)
            Pop();
        if (hit >= 0 && m_active) {
            // A tool already armed is left alone; otherwise each small move inside it would
            // restart the delay.
            if (hit != m_shownTool && hit != m_armedTool)
                Arm(hit);
        } else if (m_armedTool >= 0) {
            m_armedTool = -1;
            ::KillTimer(m_hWnd, kInitialTimer);
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
        m_armedTool = -1;
        ::KillTimer(m_hWnd, kInitialTimer);
        Pop();
        break;
    default: break;
    }
}

void CToolTipCtrl::Popup()
{
    if (m_hWnd)
        ::KillTimer(m_hWnd, kInitialTimer);
    // The tool under the last mouse message (its rectangle may have changed since it was armed).
    int tool = HitTool(m_lastHwnd, m_lastPt);
    if (tool < 0)
        tool = m_armedTool;
    m_armedTool = -1;
    // The fallback index was taken when the timer was armed, so it is checked against the present
    // size of the list.
    if (tool >= 0 && tool < static_cast<int>(m_tools.size()) && m_active)
        Show(tool, true);
}

void CToolTipCtrl::Pop()
{
    if (m_shownTool < 0)
        return;
    // A copy, because the notice below runs the tool window's code, which may change m_tools. The
    // shown state is reset before the notice, so a nested Pop returns at once.
    const Tool t = m_tools[static_cast<size_t>(m_shownTool)];
    m_shownTool = -1;
    m_shownText.clear();
    if (m_hWnd)
        ::KillTimer(m_hWnd, kAutoPopTimer);
    if (QWidget* w = GetWidget())
        w->hide();
    NMHDR hdr{m_hWnd, t.id, TTN_POP};
    NotifyTool(t, hdr);
}

// Returns the answer of the tool's window, or 0 when that window is gone, which Show takes as "not
// placed".
LRESULT CToolTipCtrl::NotifyTool(const Tool& t, NMHDR& hdr)
{
    const HWND to = t.hwnd;
    return IsWindow(to) ? ::SendMessage(to, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

void CToolTipCtrl::Show(int tool, bool placeAtCursor)
{
    QLabel* label = GetLabel();
    if (!label || tool < 0 || tool >= static_cast<int>(m_tools.size()))
        return;
    std::string text;
    {
        const Tool& t = m_tools[static_cast<size_t>(tool)];
        if (t.callback) {
            NMTTDISPINFOA info{};
            info.hdr = NMHDR{m_hWnd, t.id, TTN_NEEDTEXTA};
            info.uFlags = t.flags;
            info.lParam = t.lParam;
            // The handler may write into szText or point lpszText at its own string; both end up
            // in lpszText. The last byte is then forced to zero in case the buffer was filled
            // completely.
            info.lpszText = info.szText;
            NotifyTool(t, info.hdr);
            info.szText[sizeof(info.szText) - 1] = '\0';
            if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKA)
                text = info.lpszText;
        } else {
            text = t.text;
        }
    }
    // The text request may have destroyed the tip or removed tools, so both are checked again
    // before the index is used.
    if (!m_hWnd || tool >= static_cast<int>(m_tools.size()))
        return;
    if (text.empty()) {
        if (m_shownTool == tool)
            Pop();
        return;
    }
    const Tool t = m_tools[static_cast<size_t>(tool)];
    const bool wasShown = m_shownTool == tool;
    m_shownTool = tool;
    m_shownText = text;
    label->setText(QtFromCp1251(text));
    label->adjustSize();
    // A tip already up keeps its place and its running auto-pop timer, and sends no second
    // TTN_SHOW.
    if (wasShown)
        return;
    NMHDR hdr{m_hWnd, t.id, TTN_SHOW};
    const LRESULT placed = NotifyTool(t, hdr);
    if (!m_hWnd || m_shownTool != tool)
        return;
    // A non-zero answer to TTN_SHOW means the tool's window has positioned the tip itself.
    // Otherwise a tracking tip goes to m_trackPt, and a mouse tip 20 pixels below the cursor: a
    // cursor at (100, 200) puts it at (100, 220).
    if (!placed) {
        const POINT at = (t.flags & TTF_TRACK) ? m_trackPt
                         : placeAtCursor     ? POINT{m_lastScreenPt.x, m_lastScreenPt.y + 20}
                                             : POINT{label->x(), label->y()};
        label->move(at.x, at.y);
    }
    label->show();
    // A tip under the mouse goes away by itself after a while; a tracking tip stays with its owner.
    if (!(t.flags & TTF_TRACK) && m_autoPop > 0)
        ::SetTimer(m_hWnd, kAutoPopTimer, static_cast<UINT>(m_autoPop), nullptr);
}

void CToolTipCtrl::TrackActivate(BOOL activate, const TOOLINFOA* info)
{
    if (!info)
        return;
    const int i = Find(info->hwnd, info->uId);
    if (i < 0)
        return;
    if (activate) {
        if (m_active)
            Show(i, false);
    } else if (m_shownTool == i) {
        Pop();
    }
}

void CToolTipCtrl::TrackPosition(int x, int y)
{
    // Remembered even when nothing is shown, so an owner can set the position before
    // TrackActivate.
    m_trackPt = POINT{x, y};
    if (m_shownTool >= 0 && (m_tools[static_cast<size_t>(m_shownTool)].flags & TTF_TRACK))
        if (QWidget* w = GetWidget())
            w->move(x, y);
}

void CToolTipCtrl::AdjustRect(RECT* rect, BOOL larger) const
{
    if (!rect)
        return;
    // Larger turns {10, 10, 50, 20} into {6, 8, 54, 22}; the reverse takes the same margins off
    // again.
    const int dx = larger ? kMarginX : -kMarginX;
    const int dy = larger ? kMarginY : -kMarginY;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
}

LRESULT CToolTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kInitialTimer) {
        Popup();
        return 0;
    }
    // The timer is stopped here as well as in Pop, because Pop returns early when no tip is shown.
    if (message == WM_TIMER && wParam == kAutoPopTimer) {
        ::KillTimer(m_hWnd, kAutoPopTimer);
        Pop();
        return 0;
    }
    return CWndWidget::WindowProc(message, wParam, lParam);
}
