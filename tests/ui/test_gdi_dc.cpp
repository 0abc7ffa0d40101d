// Drawing context: colours, pens and their caps, brushes, rectangles, text and blending.
#include <gtest/gtest.h>

#include <QImage>

#include "tests/ui/test_gdi_app.h"
#include "ui/LCGDIDC.h"

namespace {

// Holds a white 60 by 40 image for one test. The tests that read pixels let their LCGDIDC go out
// of scope first, so that drawing is finished by then.
class GdiDC : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fonts and text metrics in Qt need the application object, so it comes before anything is
        // measured or drawn.
        EnsureGdiTestApp();
        image = QImage(60, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
    }
    // Turns the pixel back into a COLORREF, so expected colours are written with red in the low
    // byte: 0x0000FF is red and 0x00FFFF is yellow.
    COLORREF At(int x, int y) const { return LCGDIColorRef(QColor(image.pixel(x, y))); }

    QImage image;
};

TEST_F(GdiDC, ColorRefIsBlueGreenRed)
{
    // Three different bytes, so that a swap of two channels would show: the low byte 0x11 is red.
    const QColor c = LCGDIColor(0x00332211);
    EXPECT_EQ(c.red(), 0x11);
    EXPECT_EQ(c.green(), 0x22);
    EXPECT_EQ(c.blue(), 0x33);
    EXPECT_EQ(LCGDIColorRef(QColor(0x11, 0x22, 0x33)), 0x00332211u);
}

TEST_F(GdiDC, PenStyleWordMapsToQtPen)
{
    struct Case {
        DWORD style;
        DWORD width;
        Qt::PenStyle line;
        Qt::PenCapStyle cap;
        Qt::PenJoinStyle join;
        int qtWidth;
    };
    // The round cap and the round join are zero in the style word, so a style without those bits
    // gets both. A geometric pen of width 0 becomes 1 wide, and a cosmetic pen is 1 wide with flat
    // caps whatever width it is given, here 7.
    const Case cases[] = {
        {PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin, 9},
        {PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin, 3},
        {PS_GEOMETRIC | PS_DASH | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin, 2},
        {PS_GEOMETRIC | PS_DOT, 0, Qt::DotLine, Qt::RoundCap, Qt::RoundJoin, 1},
        {PS_COSMETIC | PS_SOLID, 7, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin, 1},
    };
    for (const Case& c : cases) {
        const QPen q = LCGDIMakeQPen(LCGDIPen(c.style, c.width, LCGDIBrush(BS_SOLID, 0x0000FF, 0)));
        EXPECT_EQ(q.style(), c.line) << std::hex << c.style;
        EXPECT_EQ(q.capStyle(), c.cap) << std::hex << c.style;
        EXPECT_EQ(q.joinStyle(), c.join) << std::hex << c.style;
        EXPECT_EQ(q.width(), c.qtWidth) << std::hex << c.style;
        EXPECT_EQ(q.color(), QColor(255, 0, 0));
    }
    EXPECT_EQ(LCGDIMakeQPen(LCGDIPen()).style(), Qt::NoPen);
    // A solid style is not enough: a pen whose own brush is empty draws nothing either.
    EXPECT_EQ(LCGDIMakeQPen(LCGDIPen(PS_SOLID, 1, LCGDIBrush())).style(), Qt::NoPen);
}

TEST_F(GdiDC, BrushStylesAndHatches)
{
    EXPECT_EQ(LCGDIMakeQBrush(LCGDIBrush()).style(), Qt::NoBrush);
    EXPECT_EQ(LCGDIMakeQBrush(LCGDIBrush(BS_SOLID, 0xFF, 0)).style(), Qt::SolidPattern);
    EXPECT_EQ(LCGDIMakeQBrush(LCGDIBrush(BS_HATCHED, 0, HS_CROSS)).style(), Qt::CrossPattern);
    EXPECT_EQ(LCGDIMakeQBrush(LCGDIBrush(BS_HATCHED, 0, HS_BDIAGONAL)).style(), Qt::BDiagPattern);
}

TEST_F(GdiDC, RectangleExcludesRightAndBottomEdges)
{
    {
        LCGDIDC dc(image);
        dc.SelectPen(0x0000FF, PS_GEOMETRIC | PS_ENDCAP_FLAT, 1);
        dc.SelectBrush(0x00FF00);
        // Covers columns 10 to 19 and rows 10 to 14. The one-pixel outline lies inside that area,
        // so (19, 14) has the pen's colour.
        dc.Rectangle(10, 10, 20, 15);
    }
    EXPECT_EQ(At(10, 10), 0x0000FFu);   // outline
    EXPECT_EQ(At(19, 14), 0x0000FFu);
    EXPECT_EQ(At(15, 12), 0x00FF00u);   // interior
    EXPECT_EQ(At(20, 12), 0xFFFFFFu);   // right edge left out
    EXPECT_EQ(At(15, 15), 0xFFFFFFu);   // bottom edge left out
}

TEST_F(GdiDC, CosmeticLineLeavesOutItsLastPixel)
{
    {
        LCGDIDC dc(image);
        dc.SelectPen(0x000000, PS_COSMETIC | PS_SOLID, 1);
        dc.MoveTo(5, 5);
        // Paints columns 5 to 14; the end point becomes the current position but is not painted.
        dc.LineTo(15, 5);
    }
    EXPECT_EQ(At(5, 5), 0u);
    EXPECT_EQ(At(14, 5), 0u);
    EXPECT_EQ(At(15, 5), 0xFFFFFFu);
}

TEST_F(GdiDC, CalcRectMeasuresAtTheLeftTopAndWrapsWithWordBreak)
{
    LCGDIDC dc(image);
    TEXTMETRIC tm{};
    ASSERT_TRUE(dc.GetTextMetrics(tm));
    EXPECT_GT(tm.tmHeight, 0);
    EXPECT_GT(tm.tmAscent, 0);

    // Starts as one pixel, so growth must come from the measuring. Left and top stay, right and
    // bottom move, and the returned height equals bottom minus top.
    RECT one = {5, 7, 6, 8};
    const int h = dc.DrawText("Abc def", one, DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(one.left, 5);
    EXPECT_EQ(one.top, 7);
    EXPECT_GT(one.right, 6);
    EXPECT_EQ(one.bottom - one.top, h);

    // Ten pixels are too narrow for the three words on one line, so breaking at the spaces gives
    // at least two line heights.
    RECT wrapped = {0, 0, 10, 0};
    dc.DrawText("Abc def ghi", wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_GE(wrapped.bottom - wrapped.top, 2 * h);
}

TEST_F(GdiDC, OpaqueTextFillsItsBackground)
{
    {
        LCGDIDC dc(image);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(0x00FFFF);
        dc.SetTextColor(0x000000);
        RECT r = {2, 2, 58, 38};
        // The background goes behind the text's own extent, not the whole rectangle: (2, 2) turns
        // yellow while (50, 30) stays white.
        dc.DrawText("W", r, DT_NOPREFIX | DT_NOCLIP);
    }
    EXPECT_EQ(At(2, 2), 0x00FFFFu);
    EXPECT_EQ(At(50, 30), 0xFFFFFFu);
}

TEST_F(GdiDC, AlphaBlendMixesAtTheConstantAlpha)
{
    QImage red(60, 40, QImage::Format_ARGB32_Premultiplied);
    red.fill(QColor(255, 0, 0));
    {
        LCGDIDC dc(image);
        // Red at 168 of 255 over white leaves green and blue at 255 - 168 = 87, while red is 255
        // in both. The tolerance of 1 allows for rounding.
        dc.AlphaBlend(0, 0, 60, 40, red, 0, 0, 168);
    }
    const QColor c(image.pixel(30, 20));
    EXPECT_EQ(c.red(), 255);
    EXPECT_NEAR(c.green(), 87, 1);
    EXPECT_NEAR(c.blue(), 87, 1);
}

TEST_F(GdiDC, SelectionsReplacedByTheWrapperComeBack)
{
    LCGDIDC dc(image);
    const LCGDIPen before = dc.GetCurrentPen();
    {
        dc.SelectPen(0x123456, PS_GEOMETRIC, 3);
        dc.SelectPen(0x654321, PS_GEOMETRIC, 4);
        EXPECT_EQ(dc.GetCurrentPen().m_dwWidth, 4u);
        EXPECT_EQ(dc.m_PenDesc.m_Brush.m_clrColor, 0x654321u);
    }
    // Selecting hands back the pen in force until now, the one of width 4, and not the width 3 pen
    // that it had replaced.
    const LCGDIPen prev = dc.SelectObject(before);
    EXPECT_EQ(prev.m_dwWidth, 4u);
}

}  // namespace
