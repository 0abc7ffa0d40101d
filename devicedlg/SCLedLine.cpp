/*
 * Draws rows of LED cells into an off-screen picture, with variants that differ in how the mask is
 * read and what surrounds the cells. Layout places the cell rectangles for the current count and
 * picture size, and the DrawPict overrides then paint from those rectangles. The picture must
 * therefore exist before the layout, and a changed count needs a new layout before the redraw. One
 * variant adds labels and a legend below the cells, another a coloured bracket around the middle
 * pair.
 */
#include "devicedlg/SCLedLine.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>

#include "platform/SystemMetrics.h"
#include "ui/LCGDIDC.h"

namespace {
// Flat caps end a line at its end point, so frame lines do not run on past the cell.
constexpr DWORD kFlatPen = PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT;
constexpr DWORD kBracketPen = kFlatPen | PS_JOIN_MITER;

// Shifting a 32-bit value by 32 or more is undefined, so cells from 32 on read as unlit. For mask
// 0x06, cells 1 and 2 are lit.
bool Bit(DWORD mask, int i) { return i < 32 && (mask >> i & 1u) != 0; }

}  // namespace

// The variable-pitch face of the labels and the legend.
QFont SCLedLineOmbrex::LabelFont()
{
    // Liberation Sans keeps the stock font's narrow metrics; a sans-serif face stands in without it.
    QFont f;
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    // Sized in pixels, not points, so the labels do not grow with the screen resolution while the
    // cells stay as they are.
    f.setPixelSize(11);
    return f;
}

void SCLedLineQX21::PreSubclassWindow()
{
    RECT r;
    GetClientRect(&r);
    AdjustClientRect(r);
    if (m_bVScrollShown)
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (m_bHScrollShown)
        r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // At least one pixel each way, since taking off the scroll bars can leave a small control with
    // nothing or less. The layout follows because it gives up without a picture.
    CreatePict(std::max(1L, static_cast<long>(r.right - r.left)), std::max(1L, static_cast<long>(r.bottom - r.top)));
    RecalcLayout();
    LCStaticPict::PreSubclassWindow();
}

void SCLedLineQX21::SetCount(int count)
{
    // The count is used unchecked as the bound for m_Cells when drawing, so it is limited here.
    m_nCount = std::clamp(count, 0, kMaxCells);
    RecalcLayout();
    Redraw();
}

// Centres the row and numbers the cells from either end. Eight cells of width 10 with gap 2 take 8
// * 12 - 2 = 94 pixels; in a width of 120 the first starts at 13 and the last ends at 107. A row
// wider than the picture starts at a negative x and is cut at both ends.
void SCLedLineQX21::Layout(int bottomReserve, bool fromRight)
{
    // Cells beyond the count, or all of them without a picture, stay empty rectangles and not
    // leftovers of the previous layout.
    for (RECT& c : m_Cells)
        c = RECT{0, 0, 0, 0};
    if (!HasPict())
        return;
    const int width = m_Pict.GetWidth();
    const int height = m_Pict.GetHeight();
    const int n = m_nCount;
    const int total = n > 0 ? n * (m_nCellWidth + m_nGap) - m_nGap : 0;
    const int x0 = (width - total) / 2;
    for (int k = 0; k < n; ++k) {
        const int left = x0 + k * (m_nCellWidth + m_nGap);
        m_Cells[fromRight ? n - 1 - k : k] = RECT{left, m_nGap, left + m_nCellWidth, height - m_nGap - bottomReserve};
    }
}

// Cell 0 stands at the right, so the row reads like a binary number with its lowest bit last.
void SCLedLineQX21::RecalcLayout() { Layout(0, true); }

void SCLedLineQX21::DrawCell(LCGDIDC& dc, int i, bool lit)
{
    const RECT& c = m_Cells[i];
    // The frame lies one pixel outside the cell, in the gap, so the fill below does not cover it.
    // Right and bottom are exclusive, which is why those two sides need no offset.
    if (lit && m_bFrame) {
        dc.SelectPen(m_clrFrame, kFlatPen, 1);
        dc.MoveTo(c.left, c.top - 1);
        dc.LineTo(c.right, c.top - 1);
        dc.MoveTo(c.left, c.bottom);
        dc.LineTo(c.right, c.bottom);
        dc.MoveTo(c.left - 1, c.top);
        dc.LineTo(c.left - 1, c.bottom);
        dc.MoveTo(c.right, c.top);
        dc.LineTo(c.right, c.bottom);
    }
    dc.FillSolidRect(c, lit ? m_clrOn : m_clrOff);
}

void SCLedLineQX21::DrawPict(LCGDIDC& dc)
{
    dc.FillSolidRect(RECT{0, 0, m_Pict.GetWidth(), m_Pict.GetHeight()}, m_clrBackground);
    for (int i = 0; i < m_nCount; ++i)
        DrawCell(dc, i, Bit(m_dwMask, i));
}

void SCLedLineQX31::RecalcLayout() { Layout(0, false); }

// Here the mask is a number and not a set of bits: 5 lights cells 0 to 4 from the left, and a
// value at or above the count lights the whole row.
void SCLedLineQX31::DrawPict(LCGDIDC& dc)
{
    dc.FillSolidRect(RECT{0, 0, m_Pict.GetWidth(), m_Pict.GetHeight()}, m_clrBackground);
    for (int i = 0; i < m_nCount; ++i)
        DrawCell(dc, i, static_cast<DWORD>(i) < m_dwMask);
}

SCLedLineOmbrex::SCLedLineOmbrex()
{
    m_clrBackground = SCRgb(240, 240, 240);
    m_clrOff = SCRgb(230, 230, 230);
    m_bFrame = false;
}

int SCLedLineOmbrex::LabelLineHeight() { return QFontMetrics(LabelFont()).height(); }

int SCLedLineOmbrex::GetLegendTop() const { return m_Pict.GetHeight() - std::max(15, LabelLineHeight()); }

RECT SCLedLineOmbrex::GetLabelRect(int i) const
{
    if (i < 0 || i >= m_nCount)
        return RECT{0, 0, 0, 0};
    const RECT& c = m_Cells[i];
    // The bottom is never above the top, so a very low picture gives an empty rectangle and not an
    // inverted one.
    return RECT{c.left, c.bottom + m_nGap, c.right, std::max<LONG>(c.bottom + m_nGap, GetLegendTop())};
}

// 30 pixels below the cells hold a line of labels and the legend, or more where the font is taller.
void SCLedLineOmbrex::RecalcLayout()
{
    // With gap 2 and a text line of 13, the sum 2 + 13 + 15 just fits the 30; a line of 18 needs 2
    // + 18 + 18 = 38.
    Layout(std::max(30, m_nGap + LabelLineHeight() + std::max(15, LabelLineHeight())), false);
}

void SCLedLineOmbrex::DrawPict(LCGDIDC& dc)
{
    const int width = m_Pict.GetWidth();
    const int height = m_Pict.GetHeight();
    dc.FillSolidRect(RECT{0, 0, width, height}, m_clrBackground);
    dc.SelectFont(LabelFont());
    dc.SetBkColor(m_clrBackground);
    dc.SetBkMode(OPAQUE);
    dc.SetTextColor(0);
    for (int i = 0; i < m_nCount; ++i) {
        const RECT& c = m_Cells[i];
        // Alarm wins over interference when both bits of a cell are set.
        const COLORREF colour = Bit(m_dwMask, i) ? m_clrOn : Bit(m_dwInterference, i) ? m_clrInterference : m_clrOff;
        dc.FillSolidRect(c, colour);
        // Under its cell and above the legend, whatever the cells' height.
        if (m_pLabels && static_cast<DWORD>(i) < m_pLabels->count) {
            RECT t = GetLabelRect(i);
            dc.DrawText(m_pLabels->items[i].text, t, DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        }
    }
    const int top = GetLegendTop();
    // Each half of the width holds one legend entry. At width 300 the alarm text runs from 70 to
    // 150, the second swatch from 170 to 190 and its text from there to the edge.
    dc.FillSolidRect(RECT{50, top, 70, height}, m_clrOn);
    RECT alarm{70, top, width / 2, height};
    dc.DrawText(" - Тревога", alarm, DT_VCENTER | DT_NOPREFIX);
    dc.FillSolidRect(RECT{width / 2 + 20, top, width / 2 + 40, height}, m_clrInterference);
    RECT noise{width / 2 + 40, top, width, height};
    dc.DrawText(" - Помеха", noise, DT_VCENTER | DT_NOPREFIX);
}

// Masks and colours share the position as index, so an entry added or moved in one table has to
// follow in the other.
const BYTE SCLedLineQX21ModeF::kMasks[kPositions] = {0x00, 0x01, 0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x80, 0xFF};
const COLORREF SCLedLineQX21ModeF::kColours[kPositions] = {
    SCRgb(144, 144, 144), SCRgb(224, 32, 255), SCRgb(255, 80, 0),  SCRgb(255, 160, 0),
    SCRgb(192, 224, 0),   SCRgb(0, 224, 0),    SCRgb(192, 224, 0), SCRgb(255, 160, 0),
    SCRgb(255, 80, 0),    SCRgb(224, 0, 192),  SCRgb(80, 80, 80)};

// Codes 4 to 10 map to positions 2 to 8, so code 7 gives 5. Codes that fit no case, such as 2, 3,
// 11 or 12, fall to position 10. Position 0 is not reachable by code, only through SetPosition.
int SCLedLineQX21ModeF::PositionOfCode(unsigned code)
{
    if (code <= 1)
        return 1;
    if (code >= 4 && code <= 10)
        return static_cast<int>(code) - 2;
    if (code == 13 || code == 14)
        return 9;
    return 10;
}

void SCLedLineQX21ModeF::SetModeCode(unsigned code) { SetPosition(PositionOfCode(code)); }

void SCLedLineQX21ModeF::SetPosition(int position)
{
    // Keeps the table lookups in range: a position of 42 becomes 10.
    position = std::clamp(position, 0, kPositions - 1);
    if (position == m_nPosition)
        return;
    m_nPosition = position;
    m_dwMask = kMasks[position];
    Redraw();
}

void SCLedLineQX21ModeF::DrawPict(LCGDIDC& dc)
{
    SCLedLineQX21::DrawPict(dc);
    // The middle pair is cells m and m - 1: 4 and 3 of eight cells. With fewer than two cells
    // there is no pair and no bracket.
    const int m = m_nCount / 2;
    if (m < 1)
        return;
    // Cells are numbered from the right: cell m stands left of cell m - 1.
    const RECT& l = m_Cells[m];
    const RECT& r = m_Cells[m - 1];
    dc.SelectPen(kColours[m_nPosition], kBracketPen, 1);
    const int x1 = l.left - 1;
    const int x2 = r.right;
    // The upper bracket runs two pixels above the cells with its ends turned down, the lower one
    // just below them with its ends turned up. For a cell from 4 to 20 the lines lie at 2 and 21,
    // and their ends at 4 and 19.
    const int above = l.top - 2;
    const POINT upper[4] = {{x1, above + 2}, {x1, above}, {x2, above}, {x2, above + 2}};
    const int below = l.bottom + 1;
    const POINT lower[4] = {{x1, below - 2}, {x1, below}, {x2, below}, {x2, below - 2}};
    for (const POINT* line : {upper, lower}) {
        dc.MoveTo(line[0].x, line[0].y);
        for (int i = 1; i < 4; ++i)
            dc.LineTo(line[i].x, line[i].y);
    }
}
