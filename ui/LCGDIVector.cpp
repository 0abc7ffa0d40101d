/*
 * Draws and hit-tests straight lines and anchored text boxes. Shapes fetch their target from one
 * shared pointer, which the layer sets before painting and puts back afterwards; with no target,
 * Draw does nothing. Hit testing works on coordinates alone and needs no target. Mirroring and
 * offsetting change the stored rectangle itself, so they last beyond a single paint.
 */
#include "ui/LCGDIVector.h"

#include <cmath>
#include <utility>

#include "ui/LCGDIDC.h"

namespace {
// One plain pointer for the whole process, with no lock and not per thread, so painting must stay
// on one thread at a time.
LCGDIDC* g_pCurrentDC = nullptr;
}

LCGDIDC* LCGDIGetCurrentDC()
{
    return g_pCurrentDC;
}

void LCGDISetCurrentDC(LCGDIDC* dc)
{
    g_pCurrentDC = dc;
}

void LCGDILine::Draw(POINT offset)
{
    LCGDIDC* dc = LCGDIGetCurrentDC();
    if (!dc)
        return;
    dc->MoveTo(m_Rect.left + offset.x, m_Rect.top + offset.y);
    dc->LineTo(m_Rect.right + offset.x, m_Rect.bottom + offset.y);
}

bool LCGDILine::HitTest(POINT offset, POINT point, DWORD penStyle, int tolerance) const
{
    const double x1 = static_cast<double>(m_Rect.left) + offset.x;
    const double y1 = static_cast<double>(m_Rect.top) + offset.y;
    const double x2 = static_cast<double>(m_Rect.right) + offset.x;
    const double y2 = static_cast<double>(m_Rect.bottom) + offset.y;
    const double px = point.x;
    const double py = point.y;

    const double len = std::hypot(x2 - x1, y2 - y1);
    double fx, fy;
    // (fx, fy) is the foot of the perpendicular from the point to the endless line. A vertical
    // line has no finite slope, so its foot is taken directly: the line's x and the point's y. A
    // line of zero length takes that branch too.
    if (std::fabs(x2 - x1) >= 1e-12) {
        const double k = (y2 - y1) / (x2 - x1);
        const double b = y1 - k * x1;
        fx = (k * (py - b) + px) / (k * k + 1);
        fy = k * fx + b;
    } else {
        fx = (x1 + x2) / 2;
        fy = py;
    }
    const double e1 = std::hypot(fx - x1, fy - y1);
    const double e2 = std::hypot(fx - x2, fy - y2);
    const double across = std::hypot(px - fx, py - fy);

    double d;
    // The distances from the foot to both ends add up to the length when the foot lies between
    // them, and to more when it lies beyond. For a line from (0, 0) to (10, 0) and the point (13,
    // 4), the foot is (13, 0) and 13 + 3 exceeds 10. A flat end then misses, a square end gives
    // max(3, 4) = 4 and a round end gives hypot(3, 4) = 5.
    if (len + 1e-12 >= e1 + e2) {
        d = across;
    } else if (penStyle & PS_ENDCAP_FLAT) {
        return false;
    } else if (penStyle & PS_ENDCAP_SQUARE) {
        // The square end reaches as far along the line as across it.
        d = std::max(std::min(e1, e2), across);
    } else {
        d = e1 >= e2 ? std::hypot(px - x2, py - y2) : std::hypot(px - x1, py - y1);
    }
    return d <= tolerance;
}

void LCGDILine::MirrorX(int)
{
    // Mirrors about x = 0 and leaves the ends unsorted, since sorting left and right alone would
    // turn a slanted line into the other diagonal.
    m_Rect.left = -m_Rect.left;
    m_Rect.right = -m_Rect.right;
}

void LCGDILine::MirrorY(int)
{
    m_Rect.top = -m_Rect.top;
    m_Rect.bottom = -m_Rect.bottom;
}

void LCGDILine::Offset(int dx, int dy)
{
    m_Rect.left += dx;
    m_Rect.right += dx;
    m_Rect.top += dy;
    m_Rect.bottom += dy;
}

void LCGDIText::Set(const char* text, DWORD anchor, DWORD format, COLORREF textColour, COLORREF bkColour,
                    const LCGDIPen* pen, const LCGDIBrush* brush)
{
    // The box goes back to the origin, so an Offset or mirror made before Set is lost.
    m_Rect = {0, 0, 100, 50};
    if (text)
        m_strText = text;
    m_dwAnchor = anchor;
    m_dwFormat = format;
    m_clrText = textColour;
    m_clrBk = bkColour;
    // Pen and brush are copied, so the caller's need not outlive the call. Draw goes by the flags.
    if (pen) {
        m_Pen = *pen;
        m_bHasPen = 1;
    } else {
        m_bHasPen = 0;
        m_Pen.m_dwStyle = PS_NULL;
        m_Pen.m_dwWidth = 0;
    }
    if (brush) {
        m_Brush = *brush;
        m_bHasBrush = 1;
    } else {
        m_bHasBrush = 0;
        m_Brush = LCGDIBrush(BS_NULL, 0, 0);
    }
}

void LCGDIText::Draw(POINT offset)
{
    LCGDIDC* dc = LCGDIGetCurrentDC();
    if (!dc)
        return;
    dc->SetBkMode((m_dwAnchor & LCGDITEXT_OPAQUE) ? OPAQUE : TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(m_clrText);
    const COLORREF oldBk = dc->SetBkColor(m_clrBk);

    RECT r = {m_Rect.left + offset.x, m_Rect.top + offset.y, m_Rect.right + offset.x, m_Rect.bottom + offset.y};
    // First pass: DT_CALCRECT draws nothing and fits r to the text, wrapped at the box width if
    // the format asks for it. The anchors below need that measured size.
    dc->DrawText(m_strText, r, m_dwFormat | DT_NOPREFIX | DT_CALCRECT | DT_NOCLIP);
    const LONG width = r.right - r.left;
    const LONG height = r.bottom - r.top;

    LONG dx = 0;
    // The anchor point is the box's left edge. At 200 with a measured width of 61, right anchoring
    // gives 139 to 200 and centring gives 170 to 231. Full width drops the anchor point and spans
    // the context, leaving alignment to the format.
    switch (m_dwAnchor & LCGDITEXT_HANCHOR_MASK) {
    case LCGDITEXT_HANCHOR_RIGHT: dx = -width; break;
    case LCGDITEXT_HANCHOR_CENTER: dx = -(width / 2); break;
    case LCGDITEXT_HANCHOR_FULLWIDTH:
        r.left = 0;
        r.right = dc->GetWidth();
        break;
    default: break;
    }
    LONG dy = 0;
    // The whole nibble is compared, because baseline (0x30) contains the bits of both bottom
    // (0x10) and centre (0x20).
    switch (m_dwAnchor & 0xF0) {
    case LCGDITEXT_VANCHOR_BOTTOM: dy = -height; break;
    case LCGDITEXT_VANCHOR_CENTER: dy = -(height / 2); break;
    case LCGDITEXT_VANCHOR_BASELINE:
    case LCGDITEXT_VANCHOR_HALFASCENT: {
        TEXTMETRIC tm{};
        LONG ascent = dc->GetTextMetrics(tm) ? tm.tmAscent : 0;
        // Moving up by the ascent puts the first line's baseline on the anchor. If the metrics
        // cannot be read, the ascent is 0 and the text stays put.
        dy = (m_dwAnchor & 0xF0) == LCGDITEXT_VANCHOR_BASELINE ? -ascent : -(ascent / 2);
        break;
    }
    default: break;
    }
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;

    const LCGDIPen framePen = m_bHasPen ? m_Pen : LCGDIPen(PS_NULL, 0, LCGDIBrush(BS_NULL, 0, 0));
    const LCGDIBrush fill = m_bHasBrush ? m_Brush : LCGDIBrush(BS_NULL, 0, 0);
    const LCGDIPen oldPen = dc->SelectObject(framePen);
    const LCGDIBrush oldBrush = dc->SelectObject(fill);
    // Frame and fill come before the text, or the fill would cover it.
    dc->Rectangle(r);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);

    dc->DrawText(m_strText, r, m_dwFormat | DT_NOPREFIX | DT_NOCLIP);
    dc->SetBkColor(oldBk);
    dc->SetTextColor(oldText);
}

void LCGDIText::Normalize()
{
    if (m_Rect.left > m_Rect.right)
        std::swap(m_Rect.left, m_Rect.right);
    if (m_Rect.top > m_Rect.bottom)
        std::swap(m_Rect.top, m_Rect.bottom);
}

void LCGDIText::MirrorX(int)
{
    m_Rect.left = -m_Rect.left;
    m_Rect.right = -m_Rect.right;
    // The text box must stay sorted, since its width is the wrapping width: 0 to 100 becomes 0 to
    // -100 and, after the swap, -100 to 0.
    Normalize();
}

void LCGDIText::MirrorY(int)
{
    m_Rect.top = -m_Rect.top;
    m_Rect.bottom = -m_Rect.bottom;
    Normalize();
}

void LCGDIText::Offset(int dx, int dy)
{
    m_Rect.left += dx;
    m_Rect.right += dx;
    m_Rect.top += dy;
    m_Rect.bottom += dy;
}
