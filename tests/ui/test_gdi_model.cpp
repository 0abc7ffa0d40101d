// Vector drawing model: hit tests, bounds, mirroring, highlight stepping and layered painting.
#include <gtest/gtest.h>

#include <QImage>

#include "tests/ui/test_gdi_app.h"
#include "ui/LCBitmap.h"
#include "ui/LCGDIDC.h"
#include "ui/LCGDILayer.h"

namespace {

// The hit test takes the kind of line end from this style word. Round is the zero value of the cap
// bits, so a style without a cap counts as round.
constexpr DWORD kRound = PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND;
constexpr DWORD kSquare = PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE;
constexpr DWORD kFlat = PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT;

TEST(GdiModel, LineHitTests)
{
    struct Case {
        const char* what;
        RECT line;
        DWORD cap;
        POINT p;
        int tolerance;
        bool hit;
    };
    const RECT h = {0, 0, 100, 0};
    const RECT v = {0, 0, 0, 100};
    // Round ends measure the distance to the end point: (103, 4) is 3 and 4 away, so exactly 5,
    // while (104, 4) is about 5.7 away. Square ends test overshoot and distance across separately,
    // and flat ends accept no overshoot, even at tolerance 50. On the diagonal a vertical gap of 7
    // is 7 / 1.41 = 4.95 across, and 8 is 5.66.
    const Case cases[] = {
        {"exactly at the tolerance", h, kRound, {50, 5}, 5, true},
        {"just beyond the tolerance", h, kRound, {50, 6}, 5, false},
        {"on the line", h, kFlat, {0, 0}, 0, true},
        {"flat end: beyond the end", h, kFlat, {101, 0}, 50, false},
        {"round end: distance to the end point", h, kRound, {103, 4}, 5, true},
        {"round end: too far from the end point", h, kRound, {104, 4}, 5, false},
        {"round end: before the start", h, kRound, {-3, 0}, 5, true},
        {"square end: overshoot within", h, kSquare, {105, 0}, 5, true},
        {"square end: overshoot too long", h, kSquare, {106, 0}, 5, false},
        {"square end: overshoot and across within", h, kSquare, {103, 4}, 5, true},
        {"square end: far across the line", h, kSquare, {103, 20}, 5, false},
        {"vertical: perpendicular distance", v, kRound, {5, 50}, 5, true},
        {"vertical: too far", v, kRound, {6, 50}, 5, false},
        {"vertical: round end", v, kRound, {0, 104}, 5, true},
        {"vertical: flat end", v, kFlat, {0, 104}, 5, false},
        {"diagonal within", {0, 0, 100, 100}, kRound, {50, 57}, 5, true},
        {"diagonal beyond", {0, 0, 100, 100}, kRound, {50, 58}, 5, false},
        {"reversed direction", {100, 0, 0, 0}, kFlat, {50, 3}, 3, true},
    };
    for (const Case& c : cases) {
        LCGDILine line(c.line.left, c.line.top, c.line.right, c.line.bottom);
        EXPECT_EQ(line.HitTest(POINT{0, 0}, c.p, c.cap, c.tolerance), c.hit) << c.what;
    }
    // The offset moves the line.
    LCGDILine line(0, 0, 100, 0);
    // Offset (10, 20) puts the line on row 20 from x 10 to 110. A point on row 0 is then 20 away,
    // well past the tolerance of 5.
    EXPECT_TRUE(line.HitTest(POINT{10, 20}, POINT{60, 20}, kFlat, 0));
    EXPECT_FALSE(line.HitTest(POINT{10, 20}, POINT{60, 0}, kFlat, 5));
}

// A small scene: objects holding one line each, in one layer.
struct Scene {
    // The block, objects and layer are linked by the addresses of these members, so a scene must
    // stay in place while in use; a copy would still point into the first one.
    LCGDIBrush brush{BS_SOLID, 0x00FF00, 0};
    LCGDIPen pen9{kRound, 9, LCGDIBrush(BS_SOLID, 0x0000FF, 0)};
    LCGDILine line{0, 0, 100, 0};
    LCGDIBlock block;
    LCGDIObject a, b;
    LCGDILayer layer;

    Scene()
    {
        block.AddElem(&line);
        // Both objects share one block, pen and brush and differ in position alone. Here a gets
        // index 0 and b index 1, which puts b on top.
        for (LCGDIObject* o : {&a, &b}) {
            o->m_pBlock = &block;
            o->m_pPen = &pen9;
            o->m_pBrush = &brush;
            layer.AddElem(o);
        }
    }
};

TEST(GdiModel, ObjectHitTestAddsHalfThePenWidthUnlessExact)
{
    Scene s;
    // Half of the pen width 9 adds at least 4 to the tolerance 2, enough for a distance of 6. The
    // result is the index of the shape in the block, or -1 for a miss.
    EXPECT_EQ(s.a.HitTest(POINT{0, 0}, POINT{50, 6}, 2, 0), 0);
    EXPECT_EQ(s.a.HitTest(POINT{0, 0}, POINT{50, 6}, 2, LCGDI_HIT_EXACT), -1);
    s.a.m_nX = 10;
    s.a.m_nY = 10;
    // The object's position moves the line to x 10 to 110 on row 10, so x 105 is on it even
    // without tolerance; unmoved, the line would end at 100.
    EXPECT_EQ(s.a.HitTest(POINT{0, 0}, POINT{105, 10}, 0, LCGDI_HIT_EXACT), 0);

    // Without a pen nothing is added and the round end counts; without a block nothing is hit.
    LCGDIObject bare;
    bare.m_pBlock = &s.block;
    EXPECT_EQ(bare.HitTest(POINT{0, 0}, POINT{103, 0}, 3, 0), 0);
    EXPECT_EQ(bare.HitTest(POINT{0, 0}, POINT{50, 4}, 3, 0), -1);
    bare.m_pBlock = nullptr;
    EXPECT_EQ(bare.HitTest(POINT{0, 0}, POINT{0, 0}, 100, 0), -1);
}

TEST(GdiModel, TextsAreNeverHitAndTheLastShapeWins)
{
    LCGDIText text;
    text.Set("A", 0, 0, 0, 0xFFFFFF, nullptr, nullptr);
    LCGDIBlock texts;
    texts.AddElem(&text);
    // Even a tolerance of 100 around a point near the text's origin gives no hit.
    EXPECT_EQ(texts.HitTest(POINT{0, 0}, POINT{10, 10}, 0, 100), -1);

    LCGDILine l1(0, 0, 100, 0), l2(0, 0, 100, 0);
    LCGDIBlock lines;
    lines.AddElem(&l1);
    lines.AddElem(&text);
    lines.AddElem(&l2);
    // The two lines coincide, so order alone decides. The index counts the text between them,
    // hence 2 and not 1.
    EXPECT_EQ(lines.HitTest(POINT{0, 0}, POINT{50, 0}, 0, 1), 2);
}

TEST(GdiModel, TopmostObjectAndLaterLayerWin)
{
    Scene s;
    LCGDILayerHit hit;
    // The hit record holds indices, and GetHitObject and GetHitVector turn them into pointers.
    // They fit the layer that filled the record, as long as its lists keep their order.
    ASSERT_TRUE(s.layer.HitTest(POINT{50, 2}, hit, 1, 0));
    EXPECT_EQ(hit.nObject, 1);
    EXPECT_EQ(hit.nVector, 0);
    EXPECT_EQ(s.layer.GetHitObject(hit), &s.b);
    EXPECT_EQ(s.layer.GetHitVector(hit), &s.line);

    // Has the same geometry as the first scene, so the order of the layers in the frame decides
    // the hit.
    Scene upper;
    LCGDIFrame frame;
    frame.AddElem(&s.layer);
    frame.AddElem(&upper.layer);
    LCGDIFrameHit fh;
    ASSERT_TRUE(frame.HitTest(POINT{50, 2}, fh, 1, 0));
    EXPECT_EQ(fh.nLayer, 1);
    EXPECT_EQ(fh.nObject, 1);

    // A layer origin moves its objects.
    upper.layer.m_nOriginY = 100;
    // The upper layer's lines now lie on row 100 and the lower layer's still on row 0, so with no
    // tolerance just the upper one can answer.
    ASSERT_TRUE(frame.HitTest(POINT{50, 100}, fh, 0, 0));
    EXPECT_EQ(fh.nLayer, 1);

    // Row 50 is 50 away from both layers. A miss still stores the tested point and sets the
    // indices to -1, which the lookups below turn into null.
    EXPECT_FALSE(frame.HitTest(POINT{50, 50}, fh, 0, 0));
    EXPECT_EQ(fh.x, 50);
    EXPECT_EQ(fh.y, 50);
    EXPECT_EQ(fh.nLayer, -1);
    EXPECT_EQ(fh.nObject, -1);
    EXPECT_EQ(s.layer.GetHitObject(fh), nullptr);
    EXPECT_EQ(s.layer.GetHitVector(fh), nullptr);
}

TEST(GdiModel, HiddenLayerLeavesTheHitRecordUntouched)
{
    Scene s;
    s.layer.m_dwFlags = LCGDILAYER_HIDDEN;
    // Filled with values that a search would overwrite. Unlike a plain miss, a hidden layer
    // returns false before writing, so after false a caller may find old indices here.
    LCGDILayerHit hit;
    hit.x = 7;
    hit.y = 8;
    hit.nObject = 3;
    hit.nVector = 4;
    EXPECT_FALSE(s.layer.HitTest(POINT{50, 0}, hit, 5, 0));
    EXPECT_EQ(hit.x, 7);
    EXPECT_EQ(hit.y, 8);
    EXPECT_EQ(hit.nObject, 3);
    EXPECT_EQ(hit.nVector, 4);
}

TEST(GdiModel, BoundRectsAndMirroring)
{
    LCGDIBlock empty;
    RECT r{1, 2, 3, 4};
    empty.GetBoundRect(r);
    // An empty block writes a zero rectangle over the old values; the OR is zero just when the
    // four fields are.
    EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);

    // Runs from right to left and from bottom to top. The block puts the edges in order, while the
    // shape keeps its start and end, since they carry the direction.
    LCGDILine back(10, 20, 0, 5);
    LCGDIBlock block;
    block.AddElem(&back);
    block.GetBoundRect(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 20);
    back.GetBoundRect(r);  // a shape's own rectangle is not normalised
    EXPECT_EQ(r.left, 10);

    LCGDIText text;
    text.Set("", 0, 0, 0, 0, nullptr, nullptr);
    *text.GetRect() = {40, -10, 50, -5};
    block.AddElem(&text);
    // Joins (0, 5, 10, 20) with (40, -10, 50, -5) to (0, -10, 50, 20). The text takes part through
    // its rectangle although its string is empty.
    block.GetBoundRect(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, -10);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 20);

    *text.GetRect() = {10, 0, 30, 5};
    // X 10 to 30 becomes -10 to -30, and the edges are swapped so that left stays below right. A
    // text has no direction to keep.
    text.MirrorX(0);
    EXPECT_EQ(text.m_Rect.left, -30);
    EXPECT_EQ(text.m_Rect.right, -10);
    EXPECT_EQ(text.m_Rect.top, 0);
    EXPECT_EQ(text.m_Rect.bottom, 5);
    text.MirrorY(0);
    EXPECT_EQ(text.m_Rect.top, -5);
    EXPECT_EQ(text.m_Rect.bottom, 0);

    LCGDILine line(10, 0, 30, 5);
    // A line keeps start and end apart, so left becomes -10 and right -30 without a swap.
    line.MirrorX(0);
    EXPECT_EQ(line.m_Rect.left, -10);
    EXPECT_EQ(line.m_Rect.right, -30);
    EXPECT_EQ(line.m_Rect.bottom, 5);
    // Turns both coordinates round: x goes back to 10 and 30, and bottom goes from 5 to -5. The
    // offset below then moves both ends by the same amount.
    line.Mirror(0, 0);
    EXPECT_EQ(line.m_Rect.left, 10);
    EXPECT_EQ(line.m_Rect.bottom, -5);
    line.Offset(1, 2);
    EXPECT_EQ(line.m_Rect.left, 11);
    EXPECT_EQ(line.m_Rect.top, 2);
    EXPECT_EQ(line.m_Rect.right, 31);
    EXPECT_EQ(line.m_Rect.bottom, -3);
}

TEST(GdiModel, TextSetCopiesPenAndBrushOrClearsThem)
{
    LCGDIText t;
    LCGDIPen pen(kFlat, 2, LCGDIBrush(BS_SOLID, 0xFF, 0));
    LCGDIBrush brush(BS_SOLID, 0xFF00, 0);
    // Pen and brush are taken over by value, and the flags tell whether they were given.
    t.Set("Abc", 0x22, DT_SINGLELINE, 1, 2, &pen, &brush);
    EXPECT_EQ(t.m_Rect.right, 100);
    EXPECT_EQ(t.m_Rect.bottom, 50);
    EXPECT_EQ(t.m_strText, "Abc");
    EXPECT_TRUE(t.m_bHasPen && t.m_bHasBrush);
    EXPECT_EQ(t.m_Pen, pen);
    // Null means different things here: a null string keeps the old text, while a null pen or
    // brush clears its flag and leaves a null style behind.
    t.Set(nullptr, 0, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(t.m_strText, "Abc");
    EXPECT_FALSE(t.m_bHasPen || t.m_bHasBrush);
    EXPECT_EQ(t.m_Pen.m_dwStyle, PS_NULL);
    EXPECT_EQ(t.m_Brush, LCGDIBrush(BS_NULL, 0, 0));
    EXPECT_STREQ(t.GetTypeName(), "Text");
}

TEST(GdiModel, StepBlinkCountsDownAndClearsTheLevel)
{
    Scene s;
    s.a.m_dwHighlight = 20;
    s.a.m_dwHighlightCount = 1;
    s.b.m_dwHighlight = 20;
    s.b.m_dwHighlightCount = 3;
    s.layer.m_dwFlags = LCGDILAYER_HIDDEN;  // hidden layers step too
    LCGDIFrame frame;
    frame.AddElem(&s.layer);
    // The level is cleared on the step where the count reaches 0: a drops from 1 to 0 now, b goes
    // 3, 2, 1, 0. That last step still returns true because the level changed, and the fourth one
    // finds nothing to do.
    EXPECT_TRUE(frame.StepBlink());
    EXPECT_EQ(s.a.m_dwHighlight, 0u);
    EXPECT_EQ(s.a.m_dwHighlightCount, 0u);
    EXPECT_EQ(s.b.m_dwHighlight, 20u);
    EXPECT_EQ(s.b.m_dwHighlightCount, 2u);
    EXPECT_TRUE(frame.StepBlink());
    EXPECT_TRUE(frame.StepBlink());
    EXPECT_EQ(s.b.m_dwHighlight, 0u);
    EXPECT_FALSE(frame.StepBlink());
}

// Provides a white bitmap to paint on. At gives a QColor, so colours here are in red, green, blue
// order, while the values given to brushes and pens are COLORREFs.
class GdiPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGdiTestApp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // bitmap.
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(60, 40));
        bitmap.GetImage().fill(Qt::white);
    }
    QColor At(int x, int y) const { return QColor(bitmap.GetImage().pixel(x, y)); }

    LCBitmap bitmap;
};

TEST_F(GdiPaint, RoundCapLineAtLayerOpacity)
{
    LCGDIBrush brush(BS_SOLID, 0x0000FF, 0);
    LCGDIPen pen(kRound, 9, LCGDIBrush(BS_SOLID, 0x0000FF, 0));
    LCGDILine line(10, 20, 50, 20);
    LCGDIBlock block;
    block.AddElem(&line);
    LCGDIObject object;
    object.m_pBlock = &block;
    object.m_pPen = &pen;
    object.m_pBrush = &brush;
    LCGDILayer layer;
    layer.m_bOpacity = 168;
    layer.AddElem(&object);
    {
        LCGDIDC dc(bitmap);
        // The bitmap is passed along with the context that draws on it. Red at opacity 168 over
        // white gives 255 - 168 = 87 in green and blue.
        layer.PaintAlpha(dc, &bitmap, nullptr);
    }
    EXPECT_TRUE(SavedAsPng(bitmap.GetImage(), "gfx_round_cap_alpha.png"));
    const QColor c = At(30, 20);
    EXPECT_EQ(c.red(), 255);
    EXPECT_NEAR(c.green(), 87, 2);
    EXPECT_NEAR(c.blue(), 87, 2);
    EXPECT_EQ(At(30, 24), c);              // width 9: four rows each side
    EXPECT_EQ(At(30, 26), QColor(Qt::white));
    EXPECT_EQ(At(7, 20), c);               // the round end reaches past the start
    EXPECT_EQ(At(2, 20), QColor(Qt::white));
    // The context has been destroyed by now, so a pointer to it must not stay behind as the
    // current one.
    EXPECT_EQ(LCGDIGetCurrentDC(), nullptr);
}

TEST_F(GdiPaint, CallbacksHiddenLayersAndOrigins)
{
    Scene s;
    s.a.m_nY = 10;
    s.b.m_nY = 30;
    s.layer.m_nOriginX = -20;
    int afterCalls = 0;
    LCGDIPaintCallbacks cb;
    // Runs once for each object painted, so the single visible paint below makes two calls and the
    // hidden layer none.
    cb.afterPaint = [&](const LCGDIAfterPaintInfo& info) {
        ++afterCalls;
        EXPECT_EQ(info.pOrigin->x, -25);  // shifted by the scroll while painting
        EXPECT_NE(info.pDC, nullptr);
    };
    // The callback may change the pen handed to it for this object. The shared pen9 must stay red,
    // or object a and later paints would turn green too.
    cb.style = [&](LCGDIStyleInfo& info) {
        if (info.pObject == &s.b)
            info.pen.m_Brush.m_clrColor = 0x00FF00;  // this paint only
    };
    LCGDIFrame frame;
    frame.AddElem(&s.layer);

    s.layer.m_dwFlags = LCGDILAYER_HIDDEN;
    {
        LCGDIDC dc(bitmap);
        frame.PaintAlpha(dc, &bitmap, &cb);
        frame.Paint(dc, &cb);
    }
    EXPECT_EQ(afterCalls, 0);
    EXPECT_EQ(At(30, 10), QColor(Qt::white));

    s.layer.m_dwFlags = 0;
    {
        LCGDIDC dc(bitmap);
        // The scroll of 5 makes the origin -20 - 5 = -25, so the lines run from x -25 to 75 and
        // cross column 30. The origin must be back at -20 afterwards, or repeated paints would
        // drift.
        frame.PaintAlphaAt(dc, &bitmap, 5, 0, &cb);
    }
    EXPECT_EQ(afterCalls, 2);
    EXPECT_EQ(s.layer.m_nOriginX, -20);
    EXPECT_EQ(s.layer.m_nOriginY, 0);
    EXPECT_EQ(At(30, 10), QColor(255, 0, 0));
    EXPECT_EQ(At(30, 30).name().toStdString(), "#00ff00");
    EXPECT_EQ(s.pen9.m_Brush.m_clrColor, 0x0000FFu);
}

TEST_F(GdiPaint, ObjectsWithoutPenBrushOrBlockAreSkipped)
{
    Scene s;
    // The pen, the brush and the block are each absent from one object. Any of the lines would
    // have passed through (10, 0), which must stay white.
    s.a.m_pPen = nullptr;
    s.b.m_pBrush = nullptr;
    LCGDIObject noBlock;
    noBlock.m_pPen = &s.pen9;
    noBlock.m_pBrush = &s.brush;
    s.layer.AddElem(&noBlock);
    {
        LCGDIDC dc(bitmap);
        s.layer.Paint(dc, nullptr);
    }
    EXPECT_EQ(At(10, 0), QColor(Qt::white));
}

TEST_F(GdiPaint, TextAnchorsAndBox)
{
    LCGDIBrush yellow(BS_SOLID, 0x00FFFF, 0);
    LCGDIText text;
    // With both anchors centred, the box has the size of the text and its middle at the text's
    // position, (30, 20) after the offset. Its corner is then at 30 - w / 2 and 20 - h / 2.
    text.Set("Ab", LCGDITEXT_HANCHOR_CENTER | LCGDITEXT_VANCHOR_CENTER, DT_SINGLELINE, 0x000000, 0xFFFFFF, nullptr,
             &yellow);
    text.Offset(30, 20);
    RECT ext = {0, 0, 0, 0};
    {
        LCGDIDC dc(bitmap);
        // Measures on the same context and with the same format as the drawing, so that the
        // expected box does not depend on the font.
        dc.DrawText("Ab", ext, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
        // Draw takes no context but uses the current one. It is set before the call and cleared
        // before dc goes out of scope, so no pointer to a dead context remains.
        LCGDISetCurrentDC(&dc);
        text.Draw(POINT{0, 0});
        LCGDISetCurrentDC(nullptr);
    }
    const int w = ext.right, h = ext.bottom;
    ASSERT_GT(w, 2);
    EXPECT_EQ(At(30 - w / 2, 20 - h / 2), QColor(255, 255, 0));
    EXPECT_EQ(At(30 - w / 2 - 1, 20 - h / 2), QColor(Qt::white));
    EXPECT_EQ(At(30 - w / 2, 20 - h / 2 - 1), QColor(Qt::white));

    // Full width: the box spans the bitmap.
    bitmap.GetImage().fill(Qt::white);
    // The null string keeps "Ab", and the rectangle starts anew, so the next offset puts the box
    // at row 5 and not at 25. With full width the x position no longer matters.
    text.Set(nullptr, LCGDITEXT_HANCHOR_FULLWIDTH, DT_SINGLELINE, 0, 0xFFFFFF, nullptr, &yellow);
    text.Offset(30, 5);
    {
        LCGDIDC dc(bitmap);
        LCGDISetCurrentDC(&dc);
        text.Draw(POINT{0, 0});
        LCGDISetCurrentDC(nullptr);
    }
    EXPECT_EQ(At(0, 5), QColor(255, 255, 0));
    EXPECT_EQ(At(58, 5), QColor(255, 255, 0));
}

}  // namespace
