/*
 * Places a window's child controls from their design rectangles plus the window's total growth,
 * and clamps resizing to size limits. A host feeds its messages to OnLayoutMessage: WM_SIZE
 * updates the totals and leads through ArrangeControls to ArrangeRecords, while
 * WM_WINDOWPOSCHANGING is checked against the effective limits. Those limits merge the window's
 * own with the ones CalcSizeLimits derives from the records, so it has to be called once the
 * controls are registered. Position and state changes gather in m_dwPending and restart a delay
 * timer; OnMoveSizeDone gets them in one report when it runs out or the window is destroyed.
 */
#include "ui/LCWndEx.h"

#include <QWidget>
#include <vector>

#include "platform/Format.h"
#include "ui/CWndWidget.h"

namespace {
CWndWidget* WidgetOf(HWND h)
{
    return dynamic_cast<CWndWidget*>(CWnd::FromHandle(h));
}

// The control's window rectangle in its parent's client coordinates, left and right in order.
bool ControlRect(HWND h, RECT& r)
{
    CWndWidget* w = WidgetOf(h);
    if (!w || !w->GetWidget())
        return false;
    w->GetWindowRect(&r);
    if (CWndWidget* parent = w->GetParent()) {
        parent->ScreenToClient(&r);
        if (parent->GetExStyle() & WS_EX_LAYOUTRTL) {
            const LONG t = r.left;
            r.left = r.right;
            r.right = t;
        }
    }
    // Whatever the mirrored conversion gave, the width handed back is not negative.
    if (r.left > r.right) {
        const LONG t = r.left;
        r.left = r.right;
        r.right = t;
    }
    return true;
}

// Marks a rectangle that has not been set yet.
const RECT kNoRect{-1, -1, -1, -1};
bool IsNoRect(const RECT& r) { return r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1; }

// The stricter minimum is the larger one, and -1 means no limit: 100 and 140 give 140, 100 and -1
// give 100.
int MinOf(int own, int ctl)
{
    if (own < 0 && ctl < 0)
        return -1;
    return own > ctl ? own : ctl;
}

// The stricter maximum is the smaller one, but -1 must not win as the smaller number: 500 and 400
// give 400, 500 and -1 give 500.
int MaxOf(int own, int ctl)
{
    if (own >= 0 && ctl >= 0)
        return own < ctl ? own : ctl;
    if (own >= 0)
        return own;
    return ctl >= 0 ? ctl : -1;
}
}  // namespace

// The design rectangle is read from the control as it stands now, so the record has to be built
// while the control is where the layout's zero growth puts it. After a growth of 60, a
// right-anchored control would be shifted by those 60 again.
LCWndExSDControl::LCWndExSDControl(DWORD style, HWND control, int vDivisor, int vMoveNumerator)
    : m_dwStyle(style), m_hWnd(control)
{
    if (vMoveNumerator < 0)
        vMoveNumerator = 1;
    if (vDivisor < 1)
        vDivisor = 1;
    RECT r;
    if (control && ControlRect(control, r)) {
        m_x = r.left;
        m_cx = r.right - r.left;
        m_y = r.top;
        m_cy = r.bottom - r.top;
    }
    if (style & LCWNDEX_MOVE_X)
        m_nMoveX = 1;
    if (style & LCWNDEX_SIZE_X)
        m_nSizeX = 1;
    m_nDivX = 1;
    // Vertical growth can be shared among stacked controls. With divisor 3 and numerators 0, 1 and
    // 2, a growth of 30 makes three stretched controls 10 taller each and moves them by 0, 10 and
    // 20.
    if (style & LCWNDEX_MOVE_Y)
        m_nMoveY = vMoveNumerator;
    if (style & LCWNDEX_SIZE_Y)
        m_nSizeY = 1;
    m_nDivY = vDivisor;
}

// For a growth g the control starts at p + m*g/n and is s + k*g/n long. Each rule below is solved
// for g, and W + g is the outer window size at which the rule is just met. The results tighten
// minSize and maxSize, which carry over from one control to the next; negative candidates are
// ignored.
void LCWndExSDControl::AccumulateLimits(int axis, int W, int C, int& minSize, int& maxSize) const
{
    const int p = axis == 0 ? m_x : m_y;
    const int s = axis == 0 ? m_cx : m_cy;
    const int m = axis == 0 ? m_nMoveX : m_nMoveY;
    const int k = axis == 0 ? m_nSizeX : m_nSizeY;
    const int n = axis == 0 ? m_nDivX : m_nDivY;
    const int ctlMin = axis == 0 ? m_nMinCX : m_nMinCY;
    const int ctlMax = axis == 0 ? m_nMaxCX : m_nMaxCY;

    auto takeMin = [&](int v) {
        if (v >= 0 && v > minSize)
            minSize = v;
    };
    auto takeMax = [&](int v) {
        if (v >= 0 && (maxSize == -1 || v < maxSize))
            maxSize = v;
    };
    // Keeps the control's far edge inside the client area. The sign of d tells whether shrinking
    // or growing the window brings the two edges together; at 0 their gap is constant. A fixed
    // control with p 10 and s 100 in a client of 200 and a window of 216 has d = -1 and gives a
    // minimum of 216 - 90 = 126.
    const int d = m + k - n;
    if (d != 0) {
        const int L = W + MulDiv(n, C - p - s, d);
        if (d < 0)
            takeMin(L);
        else
            takeMax(L);
    }
    // A moving control must not pass the near edge: at p 110 with m and n both 1, a window of 216
    // may shrink to 106, where the control starts at 0.
    if (m > 0)
        takeMin(W + MulDiv(-p, n, m));
    // The control's own limits are scaled up by its share of the growth. With a share of 1/3, a
    // control 40 high with a minimum of 20 lets the window lose 60.
    if (k > 0) {
        if (ctlMax >= 0)
            takeMax(W + MulDiv(n, ctlMax - s, k));
        if (ctlMin >= 0)
            takeMin(W + MulDiv(n, ctlMin - s, k));
    }
}

void LCWndExASDControls::ReportError(LCErrRecord& rec)
{
    rec.m_pszHandlerClass = "LCWndExASDControls";
    rec.Show();
}

int LCWndExASDControls::FindControl(const LCWndExSDControl& rec) const { return FindHandle(rec.m_hWnd); }

int LCWndExASDControls::FindHandle(HWND hWnd) const
{
    for (DWORD i = 0; i < GetCount(); ++i)
        if ((*this)[i].m_hWnd == hWnd)
            return static_cast<int>(i);
    return -1;
}

// Reset also gives the rectangles, limits and totals their first values, since the class declares
// them without initialisers.
LCWndEx::LCWndEx() { Reset(); }

LCWndEx::~LCWndEx()
{
    m_DelayTimer.Stop();
}

// The pending bits are cleared here, so an override that does not call this version gets the old
// bits again in its next report.
void LCWndEx::OnMoveSizeDone(DWORD, int, int, int, int, DWORD)
{
    m_DelayTimer.Stop();
    m_dwPending = 0;
}

void LCWndEx::OnSizeStateChanged(DWORD, DWORD)
{
    if (!m_DelayTimer.m_pOwner)
        return;
    // Every change starts the count again, so the report waits until the changes have paused.
    m_DelayTimer.m_nCounter = 0;
    if (!m_DelayTimer.IsRunning())
        m_DelayTimer.Start();
    m_dwPending |= LCWNDEX_CHANGED_STATE;
}

void LCWndEx::OnWndPosChanged(int, int, int, int, DWORD changes)
{
    if (!m_DelayTimer.m_pOwner)
        return;
    m_DelayTimer.m_nCounter = 0;
    if (!m_DelayTimer.IsRunning())
        m_DelayTimer.Start();
    m_dwPending |= changes;
}

void LCWndEx::ArrangeControls(int&, int&, DWORD&) { ArrangeRecords(); }

void LCWndEx::ArrangeRecords()
{
    // All records are placed from their design rectangles and the totals, so rounding never adds up.
    struct Move {
        CWndWidget* w;
        int x, y, cx, cy;
    };
    // All targets are computed before the first window moves, so nothing a move sets off can alter
    // the records halfway through.
    std::vector<Move> batch;
    batch.reserve(m_Controls.GetCount());
    for (DWORD i = 0; i < m_Controls.GetCount(); ++i) {
        const LCWndExSDControl& c = m_Controls[i];
        CWndWidget* w = WidgetOf(c.m_hWnd);
        if (!w)
            continue;
        // With a share of 1/3, three separate growths of 1 would each round to 0, while their
        // total of 3 moves the control by 1.
        batch.push_back({w, c.m_x + MulDiv(m_nTotalDX, c.m_nMoveX, c.m_nDivX),
                         c.m_y + MulDiv(m_nTotalDY, c.m_nMoveY, c.m_nDivY),
                         c.m_cx + MulDiv(m_nTotalDX, c.m_nSizeX, c.m_nDivX),
                         c.m_cy + MulDiv(m_nTotalDY, c.m_nSizeY, c.m_nDivY)});
    }
    for (const Move& m : batch)
        m.w->SetWindowPos(nullptr, m.x, m.y, m.cx, m.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool LCWndEx::GetToolTipText(NMTTDISPINFOA*, HWND, UINT) { return false; }
bool LCWndEx::CanClose(int) { return true; }

void LCWndEx::AddControl(DWORD style, HWND control, int vDivisor, int vMoveNumerator)
{
    AddControl(LCWndExSDControl(style, control, vDivisor, vMoveNumerator));
}

// The limits are not recomputed here; CalcSizeLimits takes the new record into account when it is
// next called.
void LCWndEx::AddControl(const LCWndExSDControl& rec)
{
    const int i = m_Controls.FindControl(rec);
    if (i >= 0)
        m_Controls.RepElem(static_cast<DWORD>(i), rec);
    else
        m_Controls.AddElem(rec);
}

void LCWndEx::SetMinWidth(int v)
{
    m_nOwnMinCX = v < 0 ? -1 : v;
    CalcMaxSizeLimits();
}
void LCWndEx::SetMinHeight(int v)
{
    m_nOwnMinCY = v < 0 ? -1 : v;
    CalcMaxSizeLimits();
}
void LCWndEx::SetMaxWidth(int v)
{
    m_nOwnMaxCX = v < 0 ? -1 : v;
    CalcMaxSizeLimits();
}
void LCWndEx::SetMaxHeight(int v)
{
    m_nOwnMaxCY = v < 0 ? -1 : v;
    CalcMaxSizeLimits();
}

// Merges stored values only, so it can run without a host window.
void LCWndEx::CalcMaxSizeLimits()
{
    m_nMinCX = MinOf(m_nOwnMinCX, m_nCtlMinCX);
    m_nMinCY = MinOf(m_nOwnMinCY, m_nCtlMinCY);
    m_nMaxCX = MaxOf(m_nOwnMaxCX, m_nCtlMaxCX);
    m_nMaxCY = MaxOf(m_nOwnMaxCY, m_nCtlMaxCY);
}

// Combines the host's present size with the design rectangles, so the host must have the size
// those rectangles belong to. Without a live host the control limits stay at -1.
void LCWndEx::CalcSizeLimits()
{
    m_nCtlMinCX = m_nCtlMinCY = m_nCtlMaxCX = m_nCtlMaxCY = -1;
    CWndWidget* host = GetWnd();
    if (host && host->GetWidget()) {
        RECT wr, cr;
        host->GetWindowRect(&wr);
        host->GetClientRect(&cr);
        for (DWORD i = 0; i < m_Controls.GetCount(); ++i) {
            const LCWndExSDControl& c = m_Controls[i];
            c.AccumulateLimits(0, RectWidth(wr), RectWidth(cr), m_nCtlMinCX, m_nCtlMaxCX);
            c.AccumulateLimits(1, RectHeight(wr), RectHeight(cr), m_nCtlMinCY, m_nCtlMaxCY);
        }
    }
    CalcMaxSizeLimits();
}

// Moves the design origins but not the sizes. Limits that are set move along, since the shifted
// controls need that much more room: a minimum height of 150 becomes 170 for a dy of 20, while -1
// stays unset.
void LCWndEx::OffsetControls(int dx, int dy)
{
    for (DWORD i = 0; i < m_Controls.GetCount(); ++i) {
        LCWndExSDControl& c = m_Controls[i];
        c.m_x += dx;
        c.m_y += dy;
    }
    if (m_nCtlMinCX >= 0)
        m_nCtlMinCX += dx;
    if (m_nCtlMaxCX >= 0)
        m_nCtlMaxCX += dx;
    if (m_nCtlMinCY >= 0)
        m_nCtlMinCY += dy;
    if (m_nCtlMaxCY >= 0)
        m_nCtlMaxCY += dy;
    CalcMaxSizeLimits();
}

void LCWndEx::Reset()
{
    m_dwFlags = 0;
    m_rcFirst = m_rcLast = m_rcRef = kNoRect;
    m_nOwnMinCX = m_nOwnMinCY = m_nOwnMaxCX = m_nOwnMaxCY = -1;
    m_nCtlMinCX = m_nCtlMinCY = m_nCtlMaxCX = m_nCtlMaxCY = -1;
    m_nMinCX = m_nMinCY = m_nMaxCX = m_nMaxCY = -1;
    m_nTotalDX = m_nTotalDY = -1;
    if (m_Controls.GetCount())
        m_Controls.DelElem(0, m_Controls.GetCount());
    m_bDump = false;
    m_strToolTip.clear();
    // Lets the next size change that is not a minimise take a new reference, which also brings the
    // totals from -1 to 0.
    m_bRefTaken = false;
}

// State 0 means no size seen since the reset, 1 minimised, 2 maximised and 3 restored. The flags
// change before the hook runs, so GetSizeState already gives the new state there.
void LCWndEx::SetSizeState(DWORD state)
{
    const DWORD old = m_dwFlags & 3;
    if (old == state)
        return;
    m_dwFlags = (m_dwFlags & ~3u) | state;
    OnSizeStateChanged(state, old);
}

void LCWndEx::TakeSizeReference()
{
    CWndWidget* host = GetWnd();
    if (!host)
        return;
    host->GetClientRect(&m_rcRef);
    m_nTotalDX = m_nTotalDY = 0;
    m_bRefTaken = true;
}

void LCWndEx::OnWndSize(UINT type, int cx, int cy)
{
    // The reference is the first client size seen after a reset that is not a minimised one (a
    // minimised window reports 0 x 0).
    const bool first = !m_bRefTaken && type != SIZE_MINIMIZED;
    if (first) {
        CWndWidget* host = GetWnd();
        if (host)
            host->GetClientRect(&m_rcRef);
        else
            m_rcRef = RECT{0, 0, cx, cy};
        m_nTotalDX = m_nTotalDY = 0;
        m_bRefTaken = true;
    }
    switch (type) {
    case SIZE_MINIMIZED:
        SetSizeState(1);
        // Leaving here keeps 0 x 0 from counting as shrinkage; restoring is then compared with the
        // size before the minimise.
        return;
    case SIZE_MAXIMIZED: SetSizeState(2); break;
    case SIZE_RESTORED: SetSizeState(3); break;
    default: break;
    }
    if (first || !m_bRefTaken)
        return;
    // Growth since the last size handled, as m_rcRef moves on each time. From 200 to 260 and then
    // 250 the steps are 60 and -10, and the total is 50.
    int dx = cx - RectWidth(m_rcRef);
    int dy = cy - RectHeight(m_rcRef);
    DWORD bits = (dx ? LCWNDEX_CHANGED_CX : 0) | (dy ? LCWNDEX_CHANGED_CY : 0);
    if (!bits)
        return;
    m_nTotalDX += dx;
    m_nTotalDY += dy;
    // ArrangeControls may rewrite dx and dy, so the reference is advanced by these copies of the
    // client's real change.
    const int rdx = dx, rdy = dy;
    ArrangeControls(dx, dy, bits);
    m_rcRef.right += rdx;
    m_rcRef.bottom += rdy;
}

void LCWndEx::OnWndPosChangedMsg(const WINDOWPOS* wp)
{
    // Tracks the restored state alone, so m_rcLast keeps the normal rectangle while the window is
    // maximised or minimised.
    if (GetSizeState() != 3 || !wp)
        return;
    const RECT now{wp->x, wp->y, wp->x + wp->cx, wp->y + wp->cy};
    if (IsNoRect(m_rcFirst))
        m_rcFirst = now;
    DWORD bits = 0;
    if (wp->cx != RectWidth(m_rcLast))
        bits |= LCWNDEX_CHANGED_CX;
    if (wp->cy != RectHeight(m_rcLast))
        bits |= LCWNDEX_CHANGED_CY;
    if (wp->x != m_rcLast.left)
        bits |= LCWNDEX_CHANGED_X;
    if (wp->y != m_rcLast.top)
        bits |= LCWNDEX_CHANGED_Y;
    m_rcLast = now;
    if (bits)
        OnWndPosChanged(wp->x, wp->y, wp->cx, wp->cy, bits);
}

void LCWndEx::OnWndPosChanging(WINDOWPOS* wp)
{
    // Windows parks minimised windows at -32000, and such a move must not be clamped.
    if (!wp || (wp->flags & SWP_NOSIZE) || wp->x <= -32000 || wp->y <= -32000)
        return;
    CWndWidget* host = GetWnd();
    if (!host)
        return;
    RECT cur;
    host->GetWindowRect(&cur);
    // For a child window the proposed position is in the parent's client coordinates, so the
    // current rectangle is converted to match.
    if (host->GetWidget() && !host->GetWidget()->isWindow())
        if (CWndWidget* parent = host->GetParent())
            parent->ScreenToClient(&cur);
    const int curW = RectWidth(cur), curH = RectHeight(cur);
    const int dW = wp->cx - curW, dH = wp->cy - curH;
    // A window already above its maximum may not grow further, but it is not forced to shrink
    // either. If the left edge is being dragged, x is corrected so the right edge stays put: from
    // 100 with width 300 to 0 with width 400, a maximum of 350 gives x 50 and the right edge
    // remains at 400.
    if (dW > 0 && m_nMaxCX >= 0 && wp->cx > m_nMaxCX) {
        const int w = curW > m_nMaxCX ? curW : m_nMaxCX;
        if (!(wp->flags & SWP_NOMOVE) && wp->x < cur.left)
            wp->x += wp->cx - w;
        wp->cx = w;
    }
    if (dH > 0 && m_nMaxCY >= 0 && wp->cy > m_nMaxCY) {
        const int h = curH > m_nMaxCY ? curH : m_nMaxCY;
        if (!(wp->flags & SWP_NOMOVE) && wp->y < cur.top)
            wp->y += wp->cy - h;
        wp->cy = h;
    }
    // The mirror case for shrinking: a window already below its minimum keeps its present size.
    // With a minimum of 250, dragging the left edge from 100 to 200 on a width of 300 ends at x
    // 150, right edge still 400.
    if (dW < 0 && m_nMinCX >= 0 && wp->cx < m_nMinCX) {
        const int w = curW < m_nMinCX ? curW : m_nMinCX;
        if (!(wp->flags & SWP_NOMOVE) && wp->x > cur.left)
            wp->x += wp->cx - w;
        wp->cx = w;
    }
    if (dH < 0 && m_nMinCY >= 0 && wp->cy < m_nMinCY) {
        const int h = curH < m_nMinCY ? curH : m_nMinCY;
        if (!(wp->flags & SWP_NOMOVE) && wp->y > cur.top)
            wp->y += wp->cy - h;
        wp->cy = h;
    }
}

void LCWndEx::OnWndTimer(UINT_PTR id)
{
    if (m_DelayTimer.Tick(id))
        OnMoveSizeDone(GetSizeState(), m_rcLast.left, m_rcLast.top, RectWidth(m_rcLast), RectHeight(m_rcLast),
                       m_dwPending);
}

void LCWndEx::OnWndDestroy()
{
    if (m_DelayTimer.m_pOwner) {
        // A change still waiting is reported now, because Reset below wipes the rectangle and the
        // state.
        if (m_DelayTimer.IsRunning())
            OnMoveSizeDone(GetSizeState(), m_rcLast.left, m_rcLast.top, RectWidth(m_rcLast),
                           RectHeight(m_rcLast), m_dwPending);
        // The owner goes before SetSizeState(0), whose OnSizeStateChanged would otherwise start
        // the timer again.
        m_DelayTimer.Configure(nullptr, 0, 1000, 1);
        m_dwPending = 0;
    }
    SetSizeState(0);
    Reset();
}

bool LCWndEx::OnWndNeedText(NMTTDISPINFOA* info, LRESULT* result)
{
    HWND control = nullptr;
    UINT id;
    // With this flag idFrom holds a window handle. Without it idFrom is a plain id, control stays
    // null and DumpWindow declines.
    if (info->uFlags & TTF_IDISHWND) {
        control = reinterpret_cast<HWND>(info->hdr.idFrom);
        CWndWidget* w = WidgetOf(control);
        id = w ? w->GetDlgCtrlID() : 0;
    } else {
        id = static_cast<UINT>(info->hdr.idFrom);
    }
    if (m_bDump && DumpWindow(control, info)) {
        *result = 1;
        return true;
    }
    if (GetToolTipText(info, control, id)) {
        *result = 1;
        return true;
    }
    *result = 0;
    return false;
}

bool LCWndEx::OnLayoutMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_TIMER:
        OnWndTimer(wParam);
        // The tick has been dealt with, but false lets the host's default handling see the timer
        // too.
        return false;
    case WM_WINDOWPOSCHANGING:
        OnWndPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
        return true;
    case WM_WINDOWPOSCHANGED:
        OnWndPosChangedMsg(reinterpret_cast<const WINDOWPOS*>(lParam));
        return true;
    case WM_SIZE:
        OnWndSize(static_cast<UINT>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),
                  HIWORD(static_cast<uintptr_t>(lParam)));
        return true;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (!hdr || hdr->code != TTN_NEEDTEXTA)
            return false;
        OnWndNeedText(reinterpret_cast<NMTTDISPINFOA*>(hdr), &result);
        // Counts as handled even when no text was found; result is then 0.
        return true;
    }
    default: return false;
    }
}

bool LCWndEx::DumpWindow(HWND control, NMTTDISPINFOA* info)
{
    if (!control || m_Controls.FindHandle(control) < 0)
        return false;
    CWndWidget* w = WidgetOf(control);
    RECT r;
    if (!w || !ControlRect(control, r))
        return false;
    m_strToolTip = "Window\n";
    m_strToolTip += "    Caption: \"" + w->GetWindowText() + "\"\n";
    m_strToolTip += StrFormat("    Handle: %08Xh\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(control)));
    m_strToolTip += StrFormat("    ID: %i\n", static_cast<int>(w->GetDlgCtrlID()));
    m_strToolTip += StrFormat("    Rectangle: (%i,%i):[%i,%i]\n", static_cast<int>(r.left), static_cast<int>(r.top),
                              static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
    // The tooltip gets a pointer into m_strToolTip, which is a member so that the text outlives
    // this call. The next dump or a Reset changes that string.
    info->lpszText = m_strToolTip.c_str();
    return true;
}
