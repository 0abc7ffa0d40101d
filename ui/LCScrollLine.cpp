/*
 * Runs one scroll axis per line and lays two of them out around a view. A line compares its
 * visible extent with its content extent, has a bar created when the content is larger, and moves
 * by sending scroll messages to the owner, which is to hand them to OnScroll, where the bar is
 * moved. UpdateLayout settles which bars are needed, stores the reduced extents in the lines and
 * places the bars. Call SetViewSize before it, because its first vertical test uses the extent
 * already held by the line.
 */
#include "ui/LCScrollLine.h"

#include <algorithm>

#include "platform/SystemMetrics.h"

LCScrollLine::~LCScrollLine()
{
    DestroyScrollBar();
}

void LCScrollLine::SetOwner(HWND owner, QWidget* ownerWidget)
{
    if (m_hOwner != owner)
        m_hOwner = owner;
    if (m_pOwnerWidget != ownerWidget)
        m_pOwnerWidget = ownerWidget;
}

void LCScrollLine::SetID(UINT id)
{
    if (m_nID != id)
        m_nID = id;
}

void LCScrollLine::SetStyle(DWORD style)
{
    if (m_dwStyle != style)
        m_dwStyle = style;
}

void LCScrollLine::SetVisibleExtent(int extent)
{
    if (m_nVisible != extent) {
        m_nVisible = extent;
        // A changed extent makes the next UpdateBar replace the bar instead of keeping one built
        // for the old layout.
        m_dwFlags |= LCSCROLLLINE_RECREATE;
    }
}

void LCScrollLine::SetContentExtent(int extent)
{
    if (m_nContent != extent) {
        m_nContent = extent;
        m_dwFlags |= LCSCROLLLINE_RECREATE;
    }
}

int LCScrollLine::GetPos() const
{
    if (!HasBar())
        return 0;
    SCROLLINFO si{};
    m_pBar->GetScrollInfo(si, SIF_RANGE | SIF_POS);
    return si.nPos - si.nMin;
}

int LCScrollLine::HighestPos(const SCROLLINFO& si) const
{
    // SetupBar ends the range at content - 1 with a page of the visible extent, so content 500 and
    // visible 200 give 300 as the last position, not 499.
    return si.nMin < si.nMax ? m_nContent - m_nVisible : si.nMax;
}

void LCScrollLine::SendPos(int pos)
{
    const UINT msg = IsVertical() ? WM_VSCROLL : WM_HSCROLL;
    const LPARAM bar = reinterpret_cast<LPARAM>(m_pBar->GetSafeHwnd());
    // Owner and bar handles are read before the first send, so the second message names the same
    // pair even if handling the first one changes them.
    const HWND owner = m_hOwner;
    SendMessage(owner, msg, LCScrollMakeWParam(SB_SETPOSITION, pos), bar);
    SendMessage(owner, msg, LCScrollMakeWParam(SB_ENDSCROLL, 0), bar);
}

int LCScrollLine::SetPos(int pos)
{
    if (!HasBar())
        return 0;
    SCROLLINFO si{};
    m_pBar->GetScrollInfo(si, SIF_RANGE | SIF_POS);
    const int highest = HighestPos(si);
    // The inner max keeps the upper bound from falling below 0, since std::clamp needs ordered
    // limits.
    const int p = std::clamp(pos, 0, std::max(0, highest - si.nMin));
    const int target = si.nMin + p;
    if (target != si.nPos && IsWindow(m_hOwner))
        SendPos(target);
    // This is the distance from the position read before the messages went out, not a fresh
    // reading of the bar.
    return target - si.nPos;
}

int LCScrollLine::ScrollBy(int step)
{
    if (step == 0 || !HasBar())
        return 0;
    SCROLLINFO si{};
    m_pBar->GetScrollInfo(si, SIF_RANGE | SIF_POS);
    const int highest = HighestPos(si);
    const int lo = si.nMin - si.nPos;
    const int hi = std::max(lo, highest - si.nPos);
    // The limits are distances from the current position: at 290 in 0..300 they are -290 and 10,
    // so a step of 20 becomes 10.
    const int d = std::clamp(step, lo, hi);
    if (d == 0)
        return 0;
    if (IsWindow(m_hOwner))
        SendPos(si.nPos + d);
    return d;
}

int LCScrollLine::EnsureVisible(int margin, int a, int b)
{
    const int lo = std::min(a, b) - margin;
    const int hi = std::max(a, b) + margin;
    int target;
    if (hi - lo > m_nVisible) {
        // A range longer than the view is centred: visible 100 and range 50..190 give 50 - (-40 >>
        // 1) = 70, which shows 70..170.
        target = lo - ((m_nVisible - (hi - lo)) >> 1);
    } else {
        const int q = GetPos();
        if (lo >= q && q + m_nVisible >= hi)
            return 0;
        // Takes the shortest move: with the view at 0..100, range 115..135 gives 35, while a range
        // that begins before the view puts its start at the view's start.
        target = lo >= q ? hi - m_nVisible : lo;
    }
    return SetPos(target);
}

bool LCScrollLine::OnScroll(int* oldPos, UINT code, HWND bar, int pos, int* newPos)
{
    // A message from another bar is refused, so an owner can offer the same message to both lines
    // in turn.
    if (!HasBar() || bar == nullptr || bar != m_pBar->GetSafeHwnd())
        return false;
    SCROLLINFO si{};
    m_pBar->GetScrollInfo(si, SIF_ALL);
    const int highest = HighestPos(si);
    int target = si.nPos;
    switch (code) {
    case SB_LINEUP: target = si.nPos - 1; break;
    case SB_LINEDOWN: target = si.nPos + 1; break;
    case SB_PAGEUP: target = si.nPos - static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: target = si.nPos + static_cast<int>(si.nPage); break;
    case SB_THUMBPOSITION:
    // A dragged thumb's place comes from the bar's nTrackPos; the pos argument counts for
    // SB_SETPOSITION alone.
    case SB_THUMBTRACK: target = si.nTrackPos; break;
    case SB_TOP: target = si.nMin; break;
    case SB_BOTTOM: target = highest; break;
    case SB_SETPOSITION: target = pos; break;
    default: break;
    }
    int now = si.nPos;
    if (target != si.nPos) {
        m_pBar->SetScrollPos(target, TRUE);
        // Read back from the bar, so newPos reports the position it took rather than the one asked
        // for.
        now = m_pBar->GetScrollPos();
    }
    if (oldPos)
        *oldPos = si.nPos;
    if (newPos)
        *newPos = now;
    return true;
}

int LCScrollLine::GetBarSize() const
{
    return GetSystemMetrics(IsVertical() ? SM_CXVSCROLL : SM_CYHSCROLL);
}

void LCScrollLine::ReserveSpace(RECT& r, bool& reserved) const
{
    if (m_nVisible >= m_nContent) {
        reserved = false;
        return;
    }
    // UpdateLayout runs the vertical line through here twice; the flag keeps its strip from being
    // cut off a second time.
    if (reserved)
        return;
    const int size = GetBarSize();
    const bool nearSide = (m_dwStyle & SBS_LEFTALIGN) != 0;  // left or top
    if (IsVertical()) {
        if (nearSide)
            r.left += size;
        else
            r.right -= size;
    } else {
        if (nearSide)
            r.top += size;
        else
            r.bottom -= size;
    }
    reserved = true;
}

void LCScrollLine::UpdateBar(const RECT& rect)
{
    if (m_nVisible < m_nContent) {
        // If creation fails, the next call tries again even though the flag is cleared below,
        // because HasBar is still false.
        if ((m_dwFlags & LCSCROLLLINE_RECREATE) || !HasBar())
            CreateBar(rect);
        if (HasBar()) {
            SetupBar();
            m_pBar->ShowWindow(true);
            m_dwFlags |= LCSCROLLLINE_SHOWN;
        }
    } else {
        DestroyScrollBar();
    }
    m_dwFlags &= ~LCSCROLLLINE_RECREATE;
}

void LCScrollLine::CreateBar(const RECT& rect)
{
    DestroyScrollBar();
    if (m_nID == 0 || !IsWindow(m_hOwner))
        return;
    const int size = GetBarSize();
    const bool nearSide = (m_dwStyle & SBS_LEFTALIGN) != 0;
    RECT place = rect;
    if (IsVertical()) {
        if (nearSide)
            place.right = place.left + size;
        else
            place.left = place.right - size;
    } else {
        if (nearSide)
            place.bottom = place.top + size;
        else
            place.top = place.bottom - size;
    }
    auto bar = std::make_unique<LCScrollBar>();
    if (bar->Create(m_dwStyle, place, m_pOwnerWidget, m_hOwner, m_nID))
        m_pBar = std::move(bar);
}

void LCScrollLine::SetupBar()
{
    if (!HasBar())
        return;
    // SIF_POS with nPos 0 returns the bar to its start whenever UpdateBar sets it up.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (m_nVisible < m_nContent) {
        si.nMax = m_nContent - 1;
        si.nPage = static_cast<UINT>(std::max(0, m_nVisible));
    }
    m_pBar->SetScrollInfo(si, FALSE);
}

void LCScrollLine::DestroyScrollBar()
{
    if (m_pBar) {
        if (m_dwFlags & LCSCROLLLINE_SHOWN) {
            m_pBar->ShowWindow(false);
            m_dwFlags &= ~LCSCROLLLINE_SHOWN;
        }
        m_pBar->DestroyWindow();
        m_pBar.reset();
    }
    m_dwFlags &= ~LCSCROLLLINE_SHOWN;
}

void LCScrollRect::SetViewSize(int width, int height)
{
    m_nViewWidth = width;
    m_nViewHeight = height;
    m_VLine.SetVisibleExtent(height);
    m_HLine.SetVisibleExtent(width);
}

void LCScrollRect::UpdateLayout()
{
    m_rcView = {0, 0, m_nViewWidth, m_nViewHeight};
    const RECT full = m_rcView;
    bool vReserved = false;
    bool hReserved = false;
    // One bar can make the other necessary. With 17-pixel bars, a 100x100 view and content 120
    // wide and 95 high, the height fits at first; the horizontal bar then leaves 83 rows, so the
    // second vertical pass reserves a bar too.
    m_VLine.ReserveSpace(m_rcView, vReserved);
    m_HLine.SetVisibleExtent(m_rcView.right - m_rcView.left);
    m_HLine.ReserveSpace(m_rcView, hReserved);
    m_VLine.SetVisibleExtent(m_rcView.bottom - m_rcView.top);
    m_VLine.ReserveSpace(m_rcView, vReserved);
    m_HLine.SetVisibleExtent(m_rcView.right - m_rcView.left);

    const RECT hBand = {full.left, m_rcView.top, full.right, m_rcView.bottom};
    const RECT vBand = {m_rcView.left, full.top, m_rcView.right, full.bottom};
    if (vReserved && hReserved) {
        // A view edge moved inward from the full rectangle tells which side the bar took, and the
        // corner lies on that side.
        m_rcCorner.left = m_rcView.left > full.left ? full.left : m_rcView.right;
        m_rcCorner.right = m_rcView.left > full.left ? m_rcView.left : full.right;
        m_rcCorner.top = m_rcView.top > full.top ? full.top : m_rcView.bottom;
        m_rcCorner.bottom = m_rcView.top > full.top ? m_rcView.top : full.bottom;
        m_bCorner = 1;
    } else {
        m_rcCorner = {0, 0, 0, 0};
        m_bCorner = 0;
    }
    m_VLine.UpdateBar(hBand);
    m_HLine.UpdateBar(vBand);
}

void LCScrollRect::ContentToClient(RECT& r) const
{
    const int h = m_HLine.GetPos();
    const int v = m_VLine.GetPos();
    r.left += m_rcView.left - h;
    r.right += m_rcView.left - h;
    r.top += m_rcView.top - v;
    r.bottom += m_rcView.top - v;
}

static void ClampAxis(LONG& a, LONG& b, int extent)
{
    // A rectangle that fits keeps its size and is shifted: 90..120 in an extent of 100 becomes
    // 70..100. A larger one is cut to the whole extent.
    const LONG size = b - a;
    if (size > extent) {
        a = 0;
        b = extent;
    } else if (a < 0) {
        a = 0;
        b = size;
    } else if (b > extent) {
        a = extent - size;
        b = extent;
    }
}

void LCScrollRect::ClampRect(RECT& r) const
{
    ClampAxis(r.left, r.right, m_HLine.GetVisibleExtent());
    ClampAxis(r.top, r.bottom, m_VLine.GetVisibleExtent());
}

bool LCScrollRect::CenterRect(const RECT& r)
{
    // Half of the spare room goes before the rectangle: visible 100 and 200..240 give 200 - (60 >>
    // 1) = 170.
    const int hTarget = std::min(r.left, r.right) - ((m_HLine.GetVisibleExtent() + std::min(r.left, r.right) - std::max(r.left, r.right)) >> 1);
    const int vTarget = std::min(r.top, r.bottom) - ((m_VLine.GetVisibleExtent() + std::min(r.top, r.bottom) - std::max(r.top, r.bottom)) >> 1);
    // Both lines move before the test; calling SetPos inside the || would skip the vertical one
    // after a horizontal move.
    const int dh = m_HLine.SetPos(hTarget);
    const int dv = m_VLine.SetPos(vTarget);
    return dh != 0 || dv != 0;
}
