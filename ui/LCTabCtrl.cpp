/*
 * Keeps a list of page windows in step with the tabs of a tab control and lays the pages out on
 * its display area. List changes come back through the element hooks, which insert or delete the
 * matching tab and call Relayout; a resize arrives through WindowProc and the layout part and ends
 * in ArrangeControls. Both paths meet in AdjustPages, which turns the display area's change since
 * m_rcPage into growth for the registered records.
 */
#include "ui/LCTabCtrl.h"

#include <QWidget>

IMPLEMENT_DYNAMIC(LCTabCtrl, CTabCtrl)

namespace {
CWndWidget* WidgetOf(HWND h) { return dynamic_cast<CWndWidget*>(CWnd::FromHandle(h)); }
bool IsNoRect(const RECT& r) { return r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1; }
}  // namespace

LCTabCtrl::LCTabCtrl() : LCAHWND(FALSE, TRUE)
{
    ResetPages();
}

LCTabCtrl::~LCTabCtrl()
{
    // The pages leave through this class's hooks while it is whole.
    if (m_hWnd)
        DestroyWindow();
    else
        ResetPages();
}

void LCTabCtrl::ResetPages()
{
    if (LCAHWND::GetCount())
        LCAHWND::DelElem(0, LCAHWND::GetCount());
    if (m_hWnd)
        DeleteAllItems();
    // Set last, because removing a page runs Relayout, which stores the area again.
    m_rcPage = RECT{-1, -1, -1, -1};
}

void LCTabCtrl::PreSubclassWindow()
{
    GetClientRect(&m_rcPage);
    AdjustRect(FALSE, &m_rcPage);
    // The layout's reference is the size at binding, so that pages added before the first resize
    // are laid out from a known base.
    if (GetSizeState() == 0) {
        RECT c;
        GetClientRect(&c);
        // This first call takes the reference and sets the growth totals from -1 to 0; it moves
        // nothing.
        OnWndSize(SIZE_RESTORED, RectWidth(c), RectHeight(c));
    }
}

void LCTabCtrl::ReportError(LCErrRecord& rec)
{
    rec.m_pszHandlerClass = "LCTabCtrl";
    rec.Show();
}

CWndWidget* LCTabCtrl::PageWnd(int index) const
{
    if (index < 0 || static_cast<DWORD>(index) >= LCAHWND::GetCount())
        return nullptr;
    CWndWidget* w = WidgetOf((*this)[static_cast<DWORD>(index)]);
    return w && w->GetWidget() ? w : nullptr;
}

void LCTabCtrl::AdjustPages(int& dx, int& dy, DWORD& changes)
{
    RECT now;
    GetClientRect(&now);
    AdjustRect(FALSE, &now);
    // OnWndSize has already added the client's growth; it is taken out again because the pages
    // follow the display area instead. Relayout passes zeros, so there is nothing to undo.
    m_nTotalDX -= dx;
    m_nTotalDY -= dy;
    changes = 0;
    if (IsNoRect(m_rcPage)) {
        dx = dy = 0;
        m_rcPage = now;
        return;
    }
    dx = now.left - m_rcPage.left;
    dy = now.top - m_rcPage.top;
    // A moved corner shifts the design rectangles, a changed size counts as growth. When a second
    // tab row moves the top from 24 to 44, the height drops by 20, so a vertically stretched page
    // starts 20 lower and keeps its bottom edge.
    OffsetControls(dx, dy);
    dx = RectWidth(now) - RectWidth(m_rcPage);
    dy = RectHeight(now) - RectHeight(m_rcPage);
    if (dx)
        changes |= LCWNDEX_CHANGED_CX;
    if (dy)
        changes |= LCWNDEX_CHANGED_CY;
    m_nTotalDX += dx;
    m_nTotalDY += dy;
    m_rcPage = now;
}

void LCTabCtrl::ArrangeControls(int& dx, int& dy, DWORD& changes)
{
    AdjustPages(dx, dy, changes);
    LCWndEx::ArrangeControls(dx, dy, changes);
}

void LCTabCtrl::Relayout()
{
    int dx = 0, dy = 0;
    DWORD changes = 0;
    AdjustPages(dx, dy, changes);
    LCWndEx::ArrangeControls(dx, dy, changes);
}

void LCTabCtrl::OnElemCreated(void* elem, DWORD index)
{
    const HWND page = *static_cast<HWND*>(elem);
    CWndWidget* w = WidgetOf(page);
    CWndWidget* parent = w && w->GetWidget() ? w->GetParent() : nullptr;
    if (!parent || !m_hWnd)
        return;
    // The tab goes in before the page is placed, since a new tab can change the display area.
    InsertItem(static_cast<int>(index), w->GetWindowText().c_str());
    Relayout();
    if (IsNoRect(m_rcPage) || !IsWindow(page))
        return;
    // The display area in the page's parent's client coordinates.
    POINT a{m_rcPage.left, m_rcPage.top};
    POINT b{m_rcPage.right, m_rcPage.bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    parent->ScreenToClient(&a);
    parent->ScreenToClient(&b);
    // In a mirrored parent client x runs leftwards, so the left screen edge has the larger x.
    if (parent->GetExStyle() & WS_EX_LAYOUTRTL) {
        const LONG t = a.x;
        a.x = b.x;
        b.x = t;
    }
    const int left = a.x < b.x ? a.x : b.x;
    w->SetWindowPos(nullptr, left, a.y, (a.x < b.x ? b.x - a.x : a.x - b.x), b.y - a.y,
                    SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

bool LCTabCtrl::OnDelElem(DWORD index, DWORD count, DWORD bytes)
{
    // Kept for OnElemDeleted: deleting two pages at 3 removes tab 3 twice, as tab 4 has become tab
    // 3 by then.
    m_groupFirst = index;
    return LCAHWND::OnDelElem(index, count, bytes);
}

bool LCTabCtrl::OnRepElem(DWORD index, DWORD newElemSize, DWORD count, DWORD oldBytes)
{
    m_groupFirst = index;
    return LCAHWND::OnRepElem(index, newElemSize, count, oldBytes);
}

void LCTabCtrl::OnElemDeleted(void*, DWORD)
{
    // The elements of a group leave in order; the tabs before them are already gone, so each one's
    // tab is at the group's first index.
    if (!m_hWnd)
        return;
    DeleteItem(static_cast<int>(m_groupFirst));
    Relayout();
}

void LCTabCtrl::SelectTab(int index)
{
    if (!m_hWnd || !GetParentHwnd())
        return;
    // A handler may destroy the window during the notification, so the check afterwards uses this
    // copy.
    const HWND self = m_hWnd;
    if (index != GetCurSel()) {
        Notify(TCN_SELCHANGING);
        if (!IsWindow(self))
            return;
    }
    SetCurSel(index);
    Notify(TCN_SELCHANGE);
}

BOOL LCTabCtrl::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (message != WM_NOTIFY || !lParam)
        return FALSE;
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // The selection still names the old page here; by TCN_SELCHANGE it names the new one.
    if (hdr->code == TCN_SELCHANGING) {
        if (CWndWidget* page = PageWnd(GetCurSel()))
            page->ShowWindow(SW_HIDE);
        if (result)
            *result = 0;
    } else if (hdr->code == TCN_SELCHANGE) {
        if (CWndWidget* page = PageWnd(GetCurSel()))
            page->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        if (result)
            *result = 0;
    }
    // The parent hears of the change as well.
    return FALSE;
}

LRESULT LCTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        // The layout drops its records first, so the relayouts set off by ResetPages move no
        // control. The size state is 0 again, so a later binding takes a new reference.
        OnWndDestroy();
        const LRESULT r = CTabCtrl::WindowProc(message, wParam, lParam);
        ResetPages();
        return r;
    }
    LRESULT result = 0;
    if (OnLayoutMessage(message, wParam, lParam, result))
        return result;
    return CTabCtrl::WindowProc(message, wParam, lParam);
}
