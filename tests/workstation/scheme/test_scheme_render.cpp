// Offscreen renders of the scheme model: the state colours through the segment layer's opacity, the
// scroll offset, the legend, and the sample installation's scheme over its background.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>

#include "foundation/LCFileTable.h"
#include "tests/ui/test_gdi_app.h"
#include "tests/workstation/scheme/SchemeTestKit.h"
#include "ui/LCBitmap.h"
#include "ui/LCGDIDC.h"

namespace {

// Draws scheme models into offscreen bitmaps and compares single pixels with colours worked out by
// Blend. Each test fills a target with a known background, paints through an LCGDIDC whose block
// ends before the pixels are read, and probes with Near. The expected colours depend on kOpacity,
// which must equal the 168 of 255 set on the segment and legend line layers. The screenshots are
// saved for looking at and are not compared with anything.
constexpr double kOpacity = 168.0 / 255.0;

// The colour a pixel of `over` gets when blended at the segment opacity over `under`.
QColor Blend(COLORREF over, QColor under)
{
    // Adding 0.5 rounds to the nearest value. Over white, RGB(255, 0, 0) gives (255, 87, 87),
    // because 255 * (1 - 168 / 255) is 87.
    auto mix = [](int a, int b) { return static_cast<int>(a * kOpacity + b * (1.0 - kOpacity) + 0.5); };
    return QColor(mix(GetRValue(over), under.red()), mix(GetGValue(over), under.green()),
                  mix(GetBValue(over), under.blue()));
}

::testing::AssertionResult Near(const QImage& image, int x, int y, QColor want)
{
    // Allows a difference of 2 per channel, since the painter may round its blending differently
    // from Blend.
    const QColor got = image.pixelColor(x, y);
    if (std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2 &&
        std::abs(got.blue() - want.blue()) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << got.name().toStdString() << ", want "
                                         << want.name().toStdString();
}

void SaveScreenshot(const QImage& image, const char* name)
{
    // Creates missing parent folders too and succeeds if the folder is already there. A failed
    // save is reported but does not stop the test.
    QDir().mkpath(VESK_SCREENSHOT_DIR);
    EXPECT_TRUE(image.save(QString(VESK_SCREENSHOT_DIR) + "/" + name, "PNG")) << name;
}

class SchemeRenderTest : public SchemeTest {
protected:
    void SetUp() override
    {
        // The base part goes first, as it prepares what the scheme tests share. Qt needs an
        // application object before text can be drawn.
        SchemeTest::SetUp();
        EnsureGdiTestApp();
    }
};

TEST_F(SchemeRenderTest, StateColoursThroughTheLayerOpacity)
{
    // A horizontal input line, a vertical device line and a diagonal output line.
    WriteScheme({{"in", 40, 50, {{0, 0, 200, 0}}, 0},
                 {"dev", 300, 20, {{0, 0, 0, 200}}, 1},
                 {"out", 60, 120, {{0, 0, 150, 100}}, 0}});
    PCSchemeSegmentNames segments({"in", "dev", "out"});
    PCScheme scheme(segments, m_path);
    ASSERT_FALSE(scheme.m_bError) << scheme.m_strResult;
    // Pens are set directly on the objects after loading, as a change of state would do; the load
    // itself gave each object the first pen of its group.
    scheme.GetObject(0)->m_pPen = scheme.GetGroupPen(3, PCSCHEME_GROUP_IN);   // alarm: red
    scheme.GetObject(1)->m_pPen = scheme.GetGroupPen(6, PCSCHEME_GROUP_DEV);  // (128, 0, 128)
    scheme.GetObject(2)->m_pPen = scheme.GetGroupPen(1, PCSCHEME_GROUP_IN);   // (0, 208, 64)

    // Scrolling moves the picture left and up, so every probe subtracts the offset: with (25, 15)
    // the point (140, 50) is found at (115, 35).
    for (const POINT scroll : {POINT{0, 0}, POINT{25, 15}}) {
        LCBitmap target;
        ASSERT_TRUE(target.CreateCompatibleBitmap(400, 300));
        target.GetImage().fill(Qt::white);
        {
            LCGDIDC dc(target);
            scheme.Draw(dc, &target, scroll.x, scroll.y, nullptr);
        }
        const QImage& image = target.GetImage();
        const int sx = scroll.x, sy = scroll.y;
        // The middle of the line, which runs from the object's X 40 to 240 at Y 50.
        EXPECT_TRUE(Near(image, 140 - sx, 50 - sy, Blend(RGB(255, 0, 0), Qt::white)));
        EXPECT_TRUE(Near(image, 140 - sx, 55 - sy, Blend(RGB(255, 0, 0), Qt::white)));  // within half of 12
        // The pen is 12 wide and covers 6 px on each side, so y 58 is already background.
        EXPECT_TRUE(Near(image, 140 - sx, 58 - sy, Qt::white));
        EXPECT_TRUE(Near(image, 300 - sx, 120 - sy, Blend(RGB(128, 0, 128), Qt::white)));
        // The middle of the diagonal from (60, 120) to (210, 220).
        EXPECT_TRUE(Near(image, 135 - sx, 170 - sy, Blend(RGB(0, 208, 64), Qt::white)));
        // Flat ends of the device line, round ends of the input line.
        EXPECT_TRUE(Near(image, 300 - sx, 18 - sy, Qt::white));
        // The round end reaches 6 px beyond the start at x 40 and so covers x 36. The flat end of
        // the device line stops at y 20, which leaves y 18 white.
        EXPECT_TRUE(Near(image, 36 - sx, 50 - sy, Blend(RGB(255, 0, 0), Qt::white)));
    }

    // The view's highlight: the style callback turns an odd-counted object black for one paint.
    scheme.GetObject(0)->m_dwHighlight = 20;
    scheme.GetObject(0)->m_dwHighlightCount = 19;
    LCGDIPaintCallbacks callbacks;
    callbacks.style = [](LCGDIStyleInfo& info) {
        // The callback gets a pen in info for this paint alone. Changing it leaves the pen of the
        // object, and so every other object using that pen, as it was.
        if (info.pObject->m_dwHighlightCount & 1)
            info.pen.m_Brush.m_clrColor = RGB(0, 0, 0);
    };
    LCBitmap target;
    ASSERT_TRUE(target.CreateCompatibleBitmap(400, 300));
    target.GetImage().fill(Qt::white);
    {
        LCGDIDC dc(target);
        scheme.Draw(dc, &target, 0, 0, &callbacks);
    }
    EXPECT_TRUE(Near(target.GetImage(), 140, 50, Blend(RGB(0, 0, 0), Qt::white)));
    // The device object has count 0, which is even, so the same callback leaves its colour alone.
    EXPECT_TRUE(Near(target.GetImage(), 300, 120, Blend(RGB(128, 0, 128), Qt::white)));
    EXPECT_EQ(scheme.GetObject(0)->m_pPen, scheme.GetGroupPen(3, PCSCHEME_GROUP_IN));  // the pen itself stays
    SaveScreenshot(target.GetImage(), "scheme_model.png");
}

TEST_F(SchemeRenderTest, Legend)
{
    // No segments are needed: the legend is built with the scheme whatever objects it has.
    PCSchemeSegmentNames segments;
    PCScheme scheme(segments, m_path);
    LCBitmap panel;
    ASSERT_TRUE(panel.CreateCompatibleBitmap(332, 160));
    const QColor face(240, 240, 240);
    panel.GetImage().fill(face);
    {
        LCGDIDC dc(panel);
        scheme.m_LegendFrame.PaintAlpha(dc, &panel, nullptr);
    }
    const QImage& image = panel.GetImage();
    // Row 4's line from (8, 86) to (38, 86), light violet through the opacity.
    EXPECT_TRUE(Near(image, 23, 86, Blend(RGB(255, 32, 255), face)));
    EXPECT_TRUE(Near(image, 8, 86, Blend(RGB(255, 32, 255), face)));
    EXPECT_TRUE(Near(image, 23, 26, Blend(RGB(144, 144, 144), face)));
    EXPECT_TRUE(Near(image, 23, 131, Blend(RGB(255, 128, 144), face)));
    // Row 7 lies at y 131 and its 9 px wide pen ends near y 135, so y 140 is clear below the last
    // line.
    EXPECT_TRUE(Near(image, 23, 140, face));
    // Some caption text is drawn to the right of every row.
    for (int row = 0; row < 8; ++row) {
        bool ink = false;
        // Starts at the left edge of the captions. The lines end at x 38 plus a round end of 4.5
        // px, so their pixels cannot be taken for text.
        for (int x = 47; x < 332 && !ink; ++x)
            for (int y = 26 + 15 * row - 4; y <= 26 + 15 * row + 4 && !ink; ++y)
                ink = image.pixelColor(x, y).lightness() < 100;
        EXPECT_TRUE(ink) << "row " << row;
    }
    SaveScreenshot(image, "scheme_legend.png");
}

std::vector<std::string> SampleSegmentNames()
{
    LCFileTable table;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_TRUE(table.Load(VESK_SAMPLE_DIR "/Object/Data/Segments/Segments.table"));
    std::vector<std::string> names;
    LCFileTableCells cells;
    for (DWORD r = 0; r < table.GetRecordCount(); ++r) {
        table.GetRecordCells(cells, r);
        // A record without cells still adds an empty name, so that index and record number stay
        // the same.
        names.push_back(cells.GetCount() > 0 ? cells.GetCell(0)->GetText() : std::string());
    }
    return names;
}

TEST_F(SchemeRenderTest, SampleInstallation)
{
    const std::vector<std::string> names = SampleSegmentNames();
    // The array of states below has 11 entries and is indexed by segment, so any other count must
    // stop the test here.
    ASSERT_EQ(names.size(), 11u);
    PCSchemeSegmentNames segments(names);
    PCScheme scheme(segments, VESK_SAMPLE_DIR "/Object/Schemes/Scheme.table");
    ASSERT_FALSE(scheme.m_bError) << scheme.m_strResult;
    ASSERT_EQ(scheme.GetObjectCount(), names.size());
    int groups[2] = {0, 0};
    for (DWORD i = 0; i < names.size(); ++i) {
        EXPECT_GT(scheme.GetObject(i)->m_pBlock->GetCount(), 0u) << names[i];
        const int group = scheme.FindPen(scheme.GetObject(i)->m_pPen, nullptr);
        // FindPen may return -1, which must not reach the index into groups.
        ASSERT_TRUE(group == 0 || group == 1) << names[i];
        ++groups[group];
    }
    EXPECT_EQ(scheme.FindPen(scheme.GetObject(0)->m_pPen, nullptr), PCSCHEME_GROUP_DEV);  // "Север: устройство"
    EXPECT_GT(groups[0], 0);
    EXPECT_GT(groups[1], 0);

    LCBitmap background;
    ASSERT_TRUE(background.LoadFromFile(VESK_SAMPLE_DIR "/Object/Schemes/Scheme1.bmp"));
    EXPECT_GT(background.GetWidth(), 1920);
    EXPECT_GT(background.GetHeight(), 1080);

    // Every state the legend names, over the background as the view composes it.
    const int states[] = {2, 1, 2, 3, 2, 1, 4, 5, 0, 3, 2};
    for (DWORD i = 0; i < names.size(); ++i)
        scheme.GetObject(i)->m_pPen = scheme.GetPenOfSameGroup(scheme.GetObject(i)->m_pPen, states[i]);
    LCBitmap whole;
    ASSERT_TRUE(whole.CreateCompatibleBitmap(background.GetWidth(), background.GetHeight()));
    {
        LCGDIDC dc(whole);
        // The background goes first, because the scheme is blended over whatever the target
        // already holds.
        dc.BitBlt(0, 0, background.GetWidth(), background.GetHeight(), background.GetImage(), 0, 0);
        scheme.Draw(dc, &whole, 0, 0, nullptr);
    }
    // Under every object's first line the state colour shows, mixed with the background.
    for (DWORD i = 0; i < names.size(); ++i) {
        const LCGDIObject* o = scheme.GetObject(i);
        const RECT* r = o->GetVector(0)->GetRect();
        // Line coordinates are relative to the object, so its position is added to the middle of
        // the line.
        const int x = o->m_nX + (r->left + r->right) / 2;
        const int y = o->m_nY + (r->top + r->bottom) / 2;
        // The lower colour comes from the untouched background image; the same pixel in whole is
        // already mixed.
        EXPECT_TRUE(Near(whole.GetImage(), x, y, Blend(PenColour(o->m_pPen), background.GetImage().pixelColor(x, y))))
            << names[i];
    }
    SaveScreenshot(whole.GetImage().scaled(whole.GetWidth() / 2, whole.GetHeight() / 2, Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation),
                   "scheme_sample.png");
    // One screen of it, scrolled, at full size.
    LCBitmap view;
    ASSERT_TRUE(view.CreateCompatibleBitmap(1588, 1007));
    const int sx = 600, sy = 400;
    {
        LCGDIDC dc(view);
        // The background takes the offset as its source origin and Draw takes it as the scroll, so
        // the lines stay at their place on the picture.
        dc.BitBlt(0, 0, 1588, 1007, background.GetImage(), sx, sy);
        scheme.Draw(dc, &view, sx, sy, nullptr);
    }
    SaveScreenshot(view.GetImage(), "scheme_sample_view.png");
}

}  // namespace
