/*
 * Draws in GDI style on a QPainter. Selections, colours and the current position are kept in the
 * context, and the drawing calls turn them into Qt pens and brushes just before painting, so
 * selecting a pen or brush does not touch the painter. Since each shape or text call sets up the
 * painter state it needs, the calls may come in any order. The constructors all end in Init, which
 * sets the default selections and turns smoothing off.
 */
#include "ui/LCGDIDC.h"
#include "ui/QtText.h"

#include <algorithm>
#include <climits>
#include <vector>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include "ui/LCBitmap.h"

// The low byte is red: 0xFF8000 gives red 0, green 128 and blue 255.
QColor LCGDIColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

COLORREF LCGDIColorRef(const QColor& colour)
{
    return RGB(static_cast<BYTE>(colour.red()), static_cast<BYTE>(colour.green()), static_cast<BYTE>(colour.blue()));
}

static Qt::BrushStyle HatchPattern(DWORD hatch)
{
    switch (hatch) {
    case HS_HORIZONTAL: return Qt::HorPattern;
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::FDiagPattern;
    case HS_BDIAGONAL: return Qt::BDiagPattern;
    case HS_CROSS: return Qt::CrossPattern;
    case HS_DIAGCROSS: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

QBrush LCGDIMakeQBrush(const LCGDIBrush& brush)
{
    switch (brush.m_dwStyle) {
    case BS_NULL: return QBrush(Qt::NoBrush);
    case BS_HATCHED: return QBrush(LCGDIColor(brush.m_clrColor), HatchPattern(brush.m_dwHatch));
    default: return QBrush(LCGDIColor(brush.m_clrColor), Qt::SolidPattern);
    }
}

QPen LCGDIMakeQPen(const LCGDIPen& pen)
{
    const DWORD line = pen.m_dwStyle & PS_STYLE_MASK;
    if (line == PS_NULL || pen.m_Brush.m_dwStyle == BS_NULL)
        return QPen(Qt::NoPen);
    // Width, cap and join count for geometric pens alone. The width is limited to 0x7FFF before
    // the cast, where a huge DWORD could turn negative, and raised to at least 1, so width 0 still
    // draws.
    const bool geometric = (pen.m_dwStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
    QPen q(LCGDIColor(pen.m_Brush.m_clrColor));
    // A cosmetic pen is one pixel wide and, like every GDI line, leaves out its last pixel.
    q.setWidth(geometric ? std::max<int>(1, static_cast<int>(std::min<DWORD>(pen.m_dwWidth, 0x7FFF))) : 1);
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    if (geometric) {
        switch (pen.m_dwStyle & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE: cap = Qt::SquareCap; break;
        case PS_ENDCAP_FLAT: cap = Qt::FlatCap; break;
        default: cap = Qt::RoundCap; break;
        }
        switch (pen.m_dwStyle & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL: join = Qt::BevelJoin; break;
        case PS_JOIN_MITER: join = Qt::MiterJoin; break;
        default: join = Qt::RoundJoin; break;
        }
    }
    q.setCapStyle(cap);
    q.setJoinStyle(join);
    switch (line) {
    case PS_DASH: q.setStyle(Qt::DashLine); break;
    case PS_DOT:
    case PS_ALTERNATE: q.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: q.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: q.setStyle(Qt::DashDotDotLine); break;
    default: q.setStyle(Qt::SolidLine); break;
    }
    return q;
}

static QFont DefaultFont()
{
    QFont font = QGuiApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);  // whole-pixel glyph advances keep letter gaps even
    return font;
}

LCGDIDC::LCGDIDC(QImage& target)
    : m_pOwnPainter(std::make_unique<QPainter>()), m_pImage(&target), m_nWidth(target.width()), m_nHeight(target.height())
{
    m_pOwnPainter->begin(&target);
    m_pPainter = m_pOwnPainter.get();
    Init();
}

LCGDIDC::LCGDIDC(LCBitmap& target) : LCGDIDC(target.GetImage()) {}

LCGDIDC::LCGDIDC(QPainter& painter, int width, int height) : m_pPainter(&painter), m_nWidth(width), m_nHeight(height)
{
    // Saved before Init, so that the render hints it turns off come back for the painter's owner.
    m_pPainter->save();
    Init();
}

void LCGDIDC::Init()
{
    m_CurPen = LCGDIPen(PS_SOLID, 1, LCGDIBrush(BS_SOLID, 0x000000, 0));
    m_CurBrush = LCGDIBrush(BS_SOLID, 0xFFFFFF, 0);
    m_Font = DefaultFont();
    // Pictures are deterministic: no smoothing of lines, fills or text.
    m_pPainter->setRenderHint(QPainter::Antialiasing, false);
    m_pPainter->setRenderHint(QPainter::TextAntialiasing, false);
    m_pPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

LCGDIDC::~LCGDIDC()
{
    if (m_bBrushReplaced)
        m_CurBrush = m_PrevBrush;
    if (m_bPenReplaced)
        m_CurPen = m_PrevPen;
    if (m_bFontReplaced)
        m_Font = m_PrevFont;
    // restore() undoes the latest save(), so code that calls save() through Painter() has to
    // balance it before the context ends.
    if (m_pOwnPainter)
        m_pOwnPainter->end();
    else
        m_pPainter->restore();
}

LCGDIPen LCGDIDC::SelectObject(const LCGDIPen& pen)
{
    // Selections are held by value: the caller's pen may go away, and passing the returned one
    // back undoes the change.
    LCGDIPen prev = m_CurPen;
    m_CurPen = pen;
    return prev;
}

LCGDIBrush LCGDIDC::SelectObject(const LCGDIBrush& brush)
{
    LCGDIBrush prev = m_CurBrush;
    m_CurBrush = brush;
    return prev;
}

QFont LCGDIDC::SelectObject(const QFont& font)
{
    QFont prev = m_Font;
    m_Font = font;
    // Smoothing and hinting are overridden on the context's copy, so text stays unsmoothed
    // whatever font is passed.
    m_Font.setStyleStrategy(QFont::NoAntialias);
    m_Font.setHintingPreference(QFont::PreferFullHinting);
    return prev;
}

void LCGDIDC::SelectStockObject(int object)
{
    // The replaced selection is not handed back here, and an unknown number changes nothing.
    switch (object) {
    case WHITE_BRUSH: SelectObject(LCGDIBrush(BS_SOLID, 0xFFFFFF, 0)); break;
    case LTGRAY_BRUSH: SelectObject(LCGDIBrush(BS_SOLID, 0xC0C0C0, 0)); break;
    case GRAY_BRUSH: SelectObject(LCGDIBrush(BS_SOLID, 0x808080, 0)); break;
    case DKGRAY_BRUSH: SelectObject(LCGDIBrush(BS_SOLID, 0x404040, 0)); break;
    case BLACK_BRUSH: SelectObject(LCGDIBrush(BS_SOLID, 0x000000, 0)); break;
    case NULL_BRUSH: SelectObject(LCGDIBrush(BS_NULL, 0, 0)); break;
    case WHITE_PEN: SelectObject(LCGDIPen(PS_SOLID, 1, LCGDIBrush(BS_SOLID, 0xFFFFFF, 0))); break;
    case BLACK_PEN: SelectObject(LCGDIPen(PS_SOLID, 1, LCGDIBrush(BS_SOLID, 0x000000, 0))); break;
    case NULL_PEN: SelectObject(LCGDIPen(PS_NULL, 0, LCGDIBrush(BS_NULL, 0, 0))); break;
    default: break;
    }
}

void LCGDIDC::SelectPen(COLORREF colour, DWORD penStyle, DWORD width)
{
    m_PenDesc = LCGDIPen(penStyle, width, LCGDIBrush(BS_SOLID, colour, 0));
    LCGDIPen prev = SelectObject(m_PenDesc);
    // Just the first replaced pen is remembered: after red and then blue over the initial black,
    // m_PrevPen is still black.
    if (!m_bPenReplaced) {
        m_PrevPen = prev;
        m_bPenReplaced = true;
    }
}

void LCGDIDC::SelectBrush(COLORREF colour)
{
    m_BrushDesc = LCGDIBrush(BS_SOLID, colour, 0);
    LCGDIBrush prev = SelectObject(m_BrushDesc);
    if (!m_bBrushReplaced) {
        m_PrevBrush = prev;
        m_bBrushReplaced = true;
    }
}

void LCGDIDC::SelectFont(const QFont& font)
{
    QFont prev = SelectObject(font);
    if (!m_bFontReplaced) {
        m_PrevFont = prev;
        m_bFontReplaced = true;
    }
}

COLORREF LCGDIDC::SetTextColor(COLORREF colour)
{
    COLORREF prev = m_clrText;
    m_clrText = colour;
    return prev;
}

COLORREF LCGDIDC::SetBkColor(COLORREF colour)
{
    COLORREF prev = m_clrBk;
    m_clrBk = colour;
    return prev;
}

int LCGDIDC::SetBkMode(int mode)
{
    int prev = m_nBkMode;
    // Other values are ignored, so SetBkMode(0) just returns the current mode.
    if (mode == OPAQUE || mode == TRANSPARENT)
        m_nBkMode = mode;
    return prev;
}

void LCGDIDC::ApplyPen()
{
    m_pPainter->setPen(LCGDIMakeQPen(m_CurPen));
}

void LCGDIDC::ApplyBrush()
{
    m_pPainter->setBrush(LCGDIMakeQBrush(m_CurBrush));
    ApplyBackground();
}

// Hatch gaps take the background colour in opaque mode, as in GDI.
void LCGDIDC::ApplyBackground()
{
    // Qt uses this mode for the gaps of dashed lines as well, which is why LineTo calls this too.
    m_pPainter->setBackgroundMode(m_nBkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    m_pPainter->setBackground(QBrush(LCGDIColor(m_clrBk)));
}

POINT LCGDIDC::MoveTo(int x, int y)
{
    POINT prev = m_ptCur;
    m_ptCur = {x, y};
    return prev;
}

BOOL LCGDIDC::LineTo(int x, int y)
{
    QPen pen = LCGDIMakeQPen(m_CurPen);
    // The position advances below even with a null pen, so a chain of LineTo calls keeps its
    // corners.
    if (pen.style() != Qt::NoPen) {
        ApplyBackground();
        m_pPainter->setPen(pen);
        m_pPainter->drawLine(QPoint(m_ptCur.x, m_ptCur.y), QPoint(x, y));
    }
    m_ptCur = {x, y};
    return TRUE;
}

BOOL LCGDIDC::Rectangle(int left, int top, int right, int bottom)
{
    // Corners may come in any order. A width or height of zero draws nothing and still succeeds.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const int w = right - left;
    const int h = bottom - top;
    if (w <= 0 || h <= 0)
        return TRUE;
    QPen pen = LCGDIMakeQPen(m_CurPen);
    QBrush brush = LCGDIMakeQBrush(m_CurBrush);
    ApplyBackground();
    if (brush.style() != Qt::NoBrush) {
        // Without a pen GDI fills one pixel less in both directions.
        const int shrink = pen.style() == Qt::NoPen ? 1 : 0;
        if (w - shrink > 0 && h - shrink > 0)
            m_pPainter->fillRect(QRect(left, top, w - shrink, h - shrink), brush);
    }
    // With a one-pixel pen QPainter outlines one pixel past the given size, hence the minus one:
    // Rectangle(0, 0, 10, 5) passes 9 by 4 and covers columns 0 to 9 and rows 0 to 4. The brush is
    // off because the fill is already done.
    if (pen.style() != Qt::NoPen) {
        m_pPainter->setPen(pen);
        m_pPainter->setBrush(Qt::NoBrush);
        // A one-pixel side would leave drawRect a zero extent, so it becomes a line: (3, 2, 4, 8)
        // runs from (3, 2) to (3, 7).
        if (w == 1 || h == 1)
            m_pPainter->drawLine(QPoint(left, top), QPoint(left + w - 1, top + h - 1));
        else
            m_pPainter->drawRect(QRect(left, top, w - 1, h - 1));
    }
    return TRUE;
}

BOOL LCGDIDC::Polygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    QPolygon poly(count);
    for (int i = 0; i < count; ++i)
        poly.setPoint(i, points[i].x, points[i].y);
    // drawPolygon takes pen and brush from the painter and joins the last point to the first. The
    // odd-even rule leaves areas covered twice unfilled.
    ApplyPen();
    ApplyBrush();
    m_pPainter->drawPolygon(poly, Qt::OddEvenFill);
    return TRUE;
}

void LCGDIDC::FillRect(const RECT& r, const LCGDIBrush& brush)
{
    QBrush b = LCGDIMakeQBrush(brush);
    // Unlike in Rectangle, reversed corners are not swapped: such a rectangle counts as empty and
    // nothing is painted.
    if (b.style() == Qt::NoBrush || r.right <= r.left || r.bottom <= r.top)
        return;
    ApplyBackground();
    m_pPainter->fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), b);
}

void LCGDIDC::FillSolidRect(const RECT& r, COLORREF colour)
{
    FillRect(r, LCGDIBrush(BS_SOLID, colour, 0));
}

void LCGDIDC::DrawEdge(const RECT& r, UINT edge, UINT flags)
{
    if (r.right - r.left < 1 || r.bottom - r.top < 1)
        return;
    // Raised: light at the top and left, shadow at the bottom and right; sunken the other way round.
    const bool raised = (edge & (BDR_RAISEDINNER | BDR_RAISEDOUTER)) != 0;
    const QColor light = raised ? QColor(255, 255, 255) : QColor(160, 160, 160);
    const QColor dark = raised ? QColor(160, 160, 160) : QColor(255, 255, 255);
    // Right and bottom are exclusive, so a rectangle from 0 to 10 has its last lines at 9.
    const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
    auto line = [this](const QColor& c, int x1, int y1, int x2, int y2) {
        QPen pen(c, 1, Qt::SolidLine, Qt::SquareCap);
        m_pPainter->setPen(pen);
        m_pPainter->drawLine(x1, y1, x2, y2);
    };
    if (flags & BF_TOP)
        line(light, l, t, rr, t);
    if (flags & BF_LEFT)
        line(light, l, t, l, b);
    // Drawn after the light sides, so the bottom-left and top-right corner pixels they share take
    // the dark colour.
    if (flags & BF_BOTTOM)
        line(dark, l, b, rr, b);
    if (flags & BF_RIGHT)
        line(dark, rr, t, rr, b);
}

static int QtTextFlags(UINT format)
{
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    // Vertical alignment counts for single lines alone, as in GDI: DT_VCENTER without
    // DT_SINGLELINE still starts at the top.
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    // The sense is reversed: GDI treats & as a prefix unless told not to, Qt only when asked.
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    return flags;
}

int LCGDIDC::DrawText(const std::string& text, RECT& r, UINT format)
{
    const QString s = QtFromCp1251(text);
    const int flags = QtTextFlags(format);
    const QFontMetrics fm(m_Font);
    // Stands for no limit, yet leaves room to add coordinates without overflowing an int.
    constexpr int kHuge = INT_MAX / 4;
    if (format & DT_CALCRECT) {
        const bool wrap = (format & DT_WORDBREAK) != 0;
        const int boxWidth = wrap ? std::max<LONG>(1, r.right - r.left) : kHuge;
        const int align = Qt::AlignLeft | Qt::AlignTop;
        // Alignment is replaced by top left, as centring would place the text in the middle of the
        // huge box; the size is what counts here.
        const int noAlign = flags & ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask);
        // Empty text measures one line high and zero wide, while drawing it returns 0.
        const QRect br = s.isEmpty() ? QRect(0, 0, 0, fm.height())
                                     : fm.boundingRect(QRect(0, 0, boxWidth, kHuge), noAlign | align, s);
        r.right = r.left + br.width();
        r.bottom = r.top + br.height();
        return br.height();
    }
    if (s.isEmpty())
        return 0;
    QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
    m_pPainter->setFont(m_Font);
    // Opaque mode fills the extent of the text, not the whole box.
    if (m_nBkMode == OPAQUE) {
        const QRect br = fm.boundingRect(box, flags, s);
        m_pPainter->fillRect(br, LCGDIColor(m_clrBk));
    }
    // An earlier ApplyBackground may have left the painter opaque; Qt would then paint a text
    // background of its own.
    m_pPainter->setBackgroundMode(Qt::TransparentMode);
    m_pPainter->setPen(QPen(LCGDIColor(m_clrText)));
    QRect drawn;
    m_pPainter->drawText(box, flags, s, &drawn);
    return drawn.height();
}

bool LCGDIDC::GetTextMetrics(TEXTMETRIC& tm) const
{
    const QFontMetrics fm(m_Font);
    tm.tmHeight = fm.height();
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmAveCharWidth = fm.averageCharWidth();
    return true;
}

void LCGDIDC::BitBlt(int x, int y, int width, int height, const QImage& source, int sx, int sy)
{
    if (width <= 0 || height <= 0 || source.isNull())
        return;
    // Source mode copies the image's alpha as it is instead of blending. The old mode is put back
    // because later drawing on the same painter, AlphaBlend included, depends on it.
    const QPainter::CompositionMode mode = m_pPainter->compositionMode();
    m_pPainter->setCompositionMode(QPainter::CompositionMode_Source);
    m_pPainter->drawImage(QPoint(x, y), source, QRect(sx, sy, width, height));
    m_pPainter->setCompositionMode(mode);
}

void LCGDIDC::AlphaBlend(int x, int y, int width, int height, const QImage& source, int sx, int sy, BYTE alpha)
{
    if (width <= 0 || height <= 0 || source.isNull())
        return;
    // The constant alpha multiplies the image's own: 128 gives an opacity of about 0.5, so a
    // half-transparent pixel counts for about a quarter. It replaces the painter's opacity for
    // this call alone.
    const qreal opacity = m_pPainter->opacity();
    m_pPainter->setOpacity(alpha / 255.0);
    m_pPainter->drawImage(QPoint(x, y), source, QRect(sx, sy, width, height));
    m_pPainter->setOpacity(opacity);
}
