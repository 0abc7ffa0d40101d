/*
 * Shows a bitmap that may be larger or smaller than the control, with scroll bars that appear as
 * needed. Changes of size or style lead to UpdateScrollBars, which picks the bars, places them and
 * sets their ranges. Content is drawn late: CreatePict and Redraw raise a dirty flag, and the next
 * paint redraws the bitmap before copying the part chosen by the scroll positions to the widget.
 * Layout, position and painting code share the two shown flags, so these must be settled before a
 * rectangle is computed from them.
 */
#include "ui/LCStaticPict.h"

#include <algorithm>

#include <QPainter>
#include <QWidget>

#include "platform/SystemMetrics.h"

LCStaticPict::LCStaticPict()
{
    SetVScrollStyle(SBS_RIGHTALIGN);
    SetHScrollStyle(SBS_BOTTOMALIGN);
}

LCStaticPict::~LCStaticPict()
{
    DeletePict();
    // DeletePict returns early when there is no picture, so the bars are also destroyed here.
    DestroyScrollBars();
}

RECT LCStaticPict::AdjustedClientRect() const
{
    RECT r;
    GetClientRect(&r);
    const_cast<LCStaticPict*>(this)->AdjustClientRect(r);
    return r;
}

bool LCStaticPict::CreatePict(int width, int height)
{
    // A bitmap of the right size is kept and just marked dirty. Otherwise the old one is released
    // first, so it is already gone if creating the new one fails.
    if (m_Pict.IsNull() || m_Pict.GetWidth() != width || m_Pict.GetHeight() != height) {
        if (!DeletePict())
            return false;
        if (!m_Pict.CreateCompatibleBitmap(width, height))
            return false;
    }
    if (!m_Pict.IsNull())
        m_bPictDirty = 1;
    UpdateScrollBars();
    return true;
}

bool LCStaticPict::DeletePict()
{
    // Having nothing to delete counts as success, which lets CreatePict come through here for its
    // first picture.
    if (m_Pict.IsNull())
        return true;
    if (!m_Pict.DeleteObject())
        return false;
    m_bPictDirty = 0;
    DestroyScrollBars();
    Invalidate(TRUE);
    return true;
}

// Default content: a plain fill in the background colour, with pen and brush alike so that no
// outline shows. A picture loaded from a file is left alone, since the fill would wipe its pixels.
void LCStaticPict::DrawPict(LCGDIDC& dc)
{
    if (m_Pict.m_bLoadedFromFile)
        return;
    const COLORREF bk = dc.GetBkColor();
    dc.SelectBrush(bk);
    dc.SelectPen(bk, PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_SOLID, 1);
    dc.Rectangle(0, 0, m_Pict.GetWidth(), m_Pict.GetHeight());
}

void LCStaticPict::HideScrollBars()
{
    if (m_VScroll.GetSafeHwnd())
        m_VScroll.ShowWindow(false);
    if (m_HScroll.GetSafeHwnd())
        m_HScroll.ShowWindow(false);
    m_bVScrollShown = 0;
    m_bHScrollShown = 0;
}

void LCStaticPict::DestroyScrollBars()
{
    // This also clears the shown flags, so the position getters return 0 and the rectangles stop
    // reserving room for bars.
    HideScrollBars();
    m_VScroll.DestroyWindow();
    m_HScroll.DestroyWindow();
}

void LCStaticPict::UpdateScrollBars()
{
    if (!m_hWnd || !GetWidget())
        return;
    HideScrollBars();
    if (!m_Pict.IsNull()) {
        const RECT c = AdjustedClientRect();
        const int cw = c.right - c.left;
        const int ch = c.bottom - c.top;
        const int w = m_Pict.GetWidth();
        const int h = m_Pict.GetHeight();
        // One bar takes room from the other direction and can make the second bar necessary. With
        // a 100 by 100 client area, 17-pixel bars and a 90 by 120 picture, the height needs a
        // vertical bar, and 90 + 17 > 100 then calls for the horizontal one too.
        if (h > ch) {
            m_bVScrollShown = 1;
            if (w + GetSystemMetrics(SM_CXVSCROLL) > cw)
                m_bHScrollShown = 1;
        } else if (w > cw) {
            m_bHScrollShown = 1;
            if (h + GetSystemMetrics(SM_CYHSCROLL) > ch)
                m_bVScrollShown = 1;
        }
    }
    // Both flags must be set before either bar is placed, because PlaceBar shortens each by the
    // other's thickness. If the vertical bar cannot be created its flag is cleared, and the
    // horizontal one then takes the full width.
    ShowVScrollBar();
    ShowHScrollBar();
    Invalidate(TRUE);
}

// The bar's rectangle: along its side of the adjusted client area, shortened by the other bar.
void LCStaticPict::PlaceBar(bool vertical)
{
    RECT r = AdjustedClientRect();
    if (vertical) {
        if (m_bHScrollShown) {
            if (m_dwHScrollStyle & SBS_TOPALIGN)
                r.top += GetSystemMetrics(SM_CYHSCROLL);
            else
                r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
        }
        if (m_dwVScrollStyle & SBS_LEFTALIGN)
            r.right = r.left + GetSystemMetrics(SM_CXVSCROLL);
        else
            r.left = r.right - GetSystemMetrics(SM_CXVSCROLL);
        // The bar window is created on first use and merely moved afterwards. The callers learn of
        // a failure by testing the handle.
        if (!m_VScroll.GetSafeHwnd() &&
            !m_VScroll.Create(SBS_VERT | m_dwVScrollStyle, r, GetWidget(), m_hWnd, LCSTATICPICT_VSCROLL_ID))
            return;
        m_VScroll.MoveWindow(r);
    } else {
        if (m_bVScrollShown) {
            if (m_dwVScrollStyle & SBS_LEFTALIGN)
                r.left += GetSystemMetrics(SM_CXVSCROLL);
            else
                r.right -= GetSystemMetrics(SM_CXVSCROLL);
        }
        if (m_dwHScrollStyle & SBS_TOPALIGN)
            r.bottom = r.top + GetSystemMetrics(SM_CYHSCROLL);
        else
            r.top = r.bottom - GetSystemMetrics(SM_CYHSCROLL);
        if (!m_HScroll.GetSafeHwnd() &&
            !m_HScroll.Create(SBS_HORZ | m_dwHScrollStyle, r, GetWidget(), m_hWnd, LCSTATICPICT_HSCROLL_ID))
            return;
        m_HScroll.MoveWindow(r);
    }
}

void LCStaticPict::ShowVScrollBar()
{
    if (!m_bVScrollShown)
        return;
    PlaceBar(true);
    if (!m_VScroll.GetSafeHwnd()) {
        m_bVScrollShown = 0;
        return;
    }
    SetupScrollBar(true);
    m_VScroll.ShowWindow(true);
}

void LCStaticPict::ShowHScrollBar()
{
    if (!m_bHScrollShown)
        return;
    PlaceBar(false);
    if (!m_HScroll.GetSafeHwnd()) {
        m_bHScrollShown = 0;
        return;
    }
    SetupScrollBar(false);
    m_HScroll.ShowWindow(true);
}

void LCStaticPict::SetupScrollBar(bool vertical)
{
    LCScrollBar& bar = vertical ? m_VScroll : m_HScroll;
    if (!bar.GetSafeHwnd())
        return;
    const RECT c = AdjustedClientRect();
    int total, visible;
    if (vertical) {
        total = m_Pict.GetHeight();
        visible = (c.bottom - c.top) - (m_bHScrollShown ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    } else {
        total = m_Pict.GetWidth();
        visible = (c.right - c.left) - (m_bVScrollShown ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    }
    // Positions count picture pixels. With 300 in total and 100 visible, the range is 0 to 299
    // with a page of 100, so the last position is 200. The position is set to 0 as well, so each
    // new layout returns to the picture's start.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (visible < total) {
        si.nMax = total - 1;
        si.nPage = static_cast<UINT>(std::max(0, visible));
    }
    bar.SetScrollInfo(si, FALSE);
}

void LCStaticPict::SetVScrollStyle(DWORD style)
{
    if (style == m_dwVScrollStyle)
        return;
    // The alignment is passed when a bar is created, so existing bars must be destroyed for a new
    // style to take effect.
    DestroyScrollBars();
    m_dwVScrollStyle = style;
    UpdateScrollBars();
}

void LCStaticPict::SetHScrollStyle(DWORD style)
{
    if (style == m_dwHScrollStyle)
        return;
    DestroyScrollBars();
    m_dwHScrollStyle = style;
    UpdateScrollBars();
}

int LCStaticPict::GetHScrollPos() const
{
    // A hidden bar means the whole width fits, so the offset into the picture is 0.
    if (!m_bHScrollShown || !m_HScroll.GetSafeHwnd())
        return 0;
    SCROLLINFO si{};
    m_HScroll.GetScrollInfo(si, SIF_RANGE | SIF_POS);
    return si.nPos - si.nMin;
}

int LCStaticPict::GetVScrollPos() const
{
    if (!m_bVScrollShown || !m_VScroll.GetSafeHwnd())
        return 0;
    SCROLLINFO si{};
    m_VScroll.GetScrollInfo(si, SIF_RANGE | SIF_POS);
    return si.nPos - si.nMin;
}

// The part of the client area the picture is painted in, in control coordinates: what the bars
// leave free, on whichever side they stand.
void LCStaticPict::GetPictRect(RECT& r) const
{
    r = AdjustedClientRect();
    if (m_bVScrollShown) {
        if (m_dwVScrollStyle & SBS_LEFTALIGN)
            r.left += GetSystemMetrics(SM_CXVSCROLL);
        else
            r.right -= GetSystemMetrics(SM_CXVSCROLL);
    }
    if (m_bHScrollShown) {
        if (m_dwHScrollStyle & SBS_TOPALIGN)
            r.top += GetSystemMetrics(SM_CYHSCROLL);
        else
            r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    }
}

void LCStaticPict::GetVisiblePictRect(RECT& r) const
{
    // Here a bar affects just the size, so its thickness comes off the right or bottom whatever
    // its side. The scroll offsets then shift the result: a width of 100 with a 17-pixel bar,
    // scrolled by 40, spans 40 to 123.
    r = AdjustedClientRect();
    if (m_bVScrollShown)
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (m_bHScrollShown)
        r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    const int h = GetHScrollPos();
    const int v = GetVScrollPos();
    r.left += h;
    r.right += h;
    r.top += v;
    r.bottom += v;
}

void LCStaticPict::GetPictBounds(RECT& r) const
{
    if (m_Pict.IsNull())
        r = {0, 0, 0, 0};
    else
        r = {0, 0, m_Pict.GetWidth(), m_Pict.GetHeight()};
}

void LCStaticPict::Redraw()
{
    if (!m_hWnd || !GetWidget())
        return;
    // The bitmap itself is not touched until DrawItem runs, so several calls before the next paint
    // share one redraw.
    if (!m_Pict.IsNull())
        m_bPictDirty = 1;
    Invalidate(FALSE);
}

void LCStaticPict::OnPaint(QPainter& painter)
{
    DrawItem(painter);
}

void LCStaticPict::DrawItem(QPainter& painter)
{
    QWidget* widget = GetWidget();
    const int cw = widget ? widget->width() : 0;
    const int ch = widget ? widget->height() : 0;
    const COLORREF text = GetItemTextColor();
    const COLORREF bk = GetItemBkColor();
    if (!m_Pict.IsNull()) {
        RECT r;
        GetPictRect(r);
        {
            // Colours, pen, brush and font are set before any drawing because DrawPict reads the
            // background colour from this context. The block ends the context's life before the
            // bitmap is copied to the widget.
            LCGDIDC mem(m_Pict);
            mem.SetTextColor(text);
            mem.SetBkColor(bk);
            mem.SelectPen(text, PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_SOLID, 1);
            mem.SelectBrush(bk);
            mem.SelectFont(GetFont());
            if (m_bPictDirty) {
                // A registered owner window is asked first. A nonzero answer means it has drawn
                // the picture; zero, or no owner, falls back to DrawPict.
                LRESULT drawn = 0;
                if (m_OwnerDraw.m_nMsg != 0 && IsWindow(m_OwnerDraw.m_hWnd))
                    drawn = SendMessage(m_OwnerDraw.m_hWnd, m_OwnerDraw.m_nMsg, reinterpret_cast<WPARAM>(&mem),
                                        reinterpret_cast<LPARAM>(this));
                if (drawn == 0)
                    DrawPict(mem);
                m_bPictDirty = 0;
            }
        }
        const int rw = r.right - r.left;
        const int rh = r.bottom - r.top;
        // Copies no more than both the free area and the bitmap hold. The right strip below has
        // the full height and the bottom one stops at the picture's edge, so they do not overlap:
        // a 60 by 50 picture in 100 by 80 leaves strips of 40 by 80 and 60 by 30.
        const int w = std::min(rw, m_Pict.GetWidth());
        const int h = std::min(rh, m_Pict.GetHeight());
        LCGDIDC item(painter, cw, ch);
        item.BitBlt(r.left, r.top, w, h, m_Pict.GetImage(), GetHScrollPos(), GetVScrollPos());
        // What the picture does not cover shows the background, not what was there before.
        if (w < rw)
            item.FillSolidRect(RECT{r.left + std::max(w, 0), r.top, r.right, r.bottom}, bk);
        if (h < rh)
            item.FillSolidRect(RECT{r.left, r.top + std::max(h, 0), r.left + std::max(w, 0), r.bottom}, bk);
        // Neither bar covers the square where the two meet, so it is filled here.
        if (m_bVScrollShown && m_bHScrollShown) {
            LCGDIDC corner(painter, cw, ch);
            corner.SelectBrush(bk);
            corner.SelectPen(bk, PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_SOLID, 1);
            const int x = (m_dwVScrollStyle & SBS_LEFTALIGN) ? 0 : r.right;
            const int y = (m_dwHScrollStyle & SBS_TOPALIGN) ? 0 : r.bottom;
            corner.Rectangle(x, y, x + GetSystemMetrics(SM_CXVSCROLL), y + GetSystemMetrics(SM_CYHSCROLL));
        }
        // The overlay goes straight onto the widget after the picture, so it lies on top and is
        // drawn at each paint, even when the bitmap is not dirty.
        LCGDIDC overlay(painter, cw, ch);
        overlay.SetTextColor(text);
        overlay.SetBkColor(bk);
        overlay.SelectFont(GetFont());
        DrawOverlay(overlay);
    } else {
        LCGDIDC item(painter, cw, ch);
        item.SelectBrush(bk);
        item.SelectPen(bk, PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_SOLID, 1);
        const RECT r = AdjustedClientRect();
        item.Rectangle(0, 0, r.right - r.left, r.bottom - r.top);
        item.DrawEdge(r, BDR_RAISEDINNER, BF_RECT);
    }
}

LRESULT LCStaticPict::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VSCROLL || message == WM_HSCROLL) {
        const HWND bar = reinterpret_cast<HWND>(lParam);
        if (message == WM_VSCROLL)
            OnVScroll(LCScrollCode(wParam), LCScrollPos(wParam), bar);
        else
            OnHScroll(LCScrollCode(wParam), LCScrollPos(wParam), bar);
        return 0;
    }
    return LCStatic::WindowProc(message, wParam, lParam);
}

void LCStaticPict::OnVScroll(UINT code, int pos, HWND bar)
{
    // Messages with no bar handle, or with that of another bar, are ignored.
    if (bar && bar == m_VScroll.GetSafeHwnd())
        OnScroll(true, code, pos);
}

void LCStaticPict::OnHScroll(UINT code, int pos, HWND bar)
{
    if (bar && bar == m_HScroll.GetSafeHwnd())
        OnScroll(false, code, pos);
}

// Works out the new position from the bar's own state. The position carried by the message is not
// used: the thumb codes read nTrackPos instead.
void LCStaticPict::OnScroll(bool vertical, UINT code, int)
{
    LCScrollBar& bar = vertical ? m_VScroll : m_HScroll;
    SCROLLINFO si{};
    bar.GetScrollInfo(si, SIF_ALL);
    int target = si.nPos;
    switch (code) {
    case SB_LINEUP: target = si.nPos - 1; break;
    case SB_LINEDOWN: target = si.nPos + 1; break;
    case SB_PAGEUP: target = si.nPos - static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: target = si.nPos + static_cast<int>(si.nPage); break;
    case SB_TOP: target = si.nMin; break;
    case SB_BOTTOM: target = bar.GetScrollLimit(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: target = si.nTrackPos; break;
    default: break;
    }
    if (target == si.nPos)
        return;
    bar.SetScrollPos(target, TRUE);
    // Read back because the bar may limit the requested position, as with a line step at the end
    // of the range. The pixels must move by the real change.
    const int now = bar.GetScrollPos();
    if (now == si.nPos)
        return;
    QWidget* widget = GetWidget();
    if (!widget)
        return;
    RECT r;
    GetPictRect(r);
    // Moving from 10 to 14 shifts the pixels by -4, and Qt repaints the strip this exposes. The
    // area excludes the bars, so they stay in place.
    const QRect area(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (vertical)
        widget->scroll(0, si.nPos - now, area);
    else
        widget->scroll(si.nPos - now, 0, area);
    UpdateWindow();
}

void LCStaticPict::OnSizeChanged()
{
    // A fitted picture gets exactly the client size, so neither bar is needed. Otherwise the
    // bitmap stays as it is and the bars are rebuilt for the new area, which also resets the
    // scroll positions.
    if (m_bFitToControl) {
        const RECT c = AdjustedClientRect();
        CreatePict(c.right - c.left, c.bottom - c.top);
    } else {
        DestroyScrollBars();
        UpdateScrollBars();
    }
}
