// LED lines and level graphs drawn into their pictures: cell layout and numbering, lit, unlit and
// frame colours, the mode-F positions of the device codes with their brackets, and the rows,
// colours and labels of the level lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QImage>
#include <QWidget>

#include "devicedlg/SCLedLine.h"
#include "devicedlg/SCStaticGraphLevels.h"
#include "tests/ui/test_gdi_app.h"
#include "ui/LCGDIDC.h"

namespace {

COLORREF Px(LCStaticPict& p, int x, int y) { return LCGDIColorRef(QColor(p.m_Pict.GetImage().pixel(x, y))); }

// Text is smoothed: its pixels are near the colour rather than equal to it.
bool Near(COLORREF a, COLORREF b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 40)
            return false;
    return true;
}

void Draw(LCStaticPict& p)
{
    LCGDIDC dc(p.m_Pict);
    p.DrawPict(dc);
}

class LedLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGdiTestApp();
        host = std::make_unique<QWidget>();
        host->resize(400, 200);
    }
    template <class T>
    void Make(T& line, int w, int h)
    {
        ASSERT_TRUE(line.Create("", RECT{0, 0, w, h}, host.get(), 100));
        ASSERT_TRUE(line.HasPict());
        ASSERT_EQ(line.m_Pict.GetWidth(), w);
    }
    std::unique_ptr<QWidget> host;
};

TEST_F(LedLine, CellsAreCentredAndNumberedFromTheRight)
{
    SCLedLineQX21 line;
    Make(line, 100, 20);
    // 8 cells of 5 with gaps of 2: 54 wide, from x0 = 23.
    for (int k = 0; k < 8; ++k) {
        const RECT& c = line.GetCellRect(7 - k);
        EXPECT_EQ(c.left, 23 + 7 * k) << k;
        EXPECT_EQ(c.right, 28 + 7 * k);
        EXPECT_EQ(c.top, 2);
        EXPECT_EQ(c.bottom, 18);
    }
    line.m_dwMask = 0x01;
    Draw(line);
    const RECT& lit = line.GetCellRect(0);  // rightmost
    EXPECT_EQ(lit.left, 72);
    EXPECT_EQ(Px(line, 74, 10), SCRgb(255, 0, 0));
    EXPECT_EQ(Px(line, 25, 10), SCRgb(80, 0, 0));  // cell 7, unlit
    EXPECT_EQ(Px(line, 10, 10), 0u);               // background
    // The frame one pixel outside the lit cell, none around an unlit one.
    EXPECT_EQ(Px(line, 74, 1), SCRgb(96, 0, 0));
    EXPECT_EQ(Px(line, 74, 18), SCRgb(96, 0, 0));
    EXPECT_EQ(Px(line, 71, 10), SCRgb(96, 0, 0));
    EXPECT_EQ(Px(line, 77, 10), SCRgb(96, 0, 0));
    EXPECT_EQ(Px(line, 25, 1), 0u);
    EXPECT_EQ(Px(line, 64, 10), 0u);  // the gap left of the lit cell, outside its frame

    line.SetCount(40);
    EXPECT_EQ(line.GetCount(), 32);
    line.SetCount(0);
    Draw(line);
    for (int x = 0; x < 100; x += 7)
        EXPECT_EQ(Px(line, x, 10), 0u) << x;
}

TEST_F(LedLine, NarrowBitmapStartsCellsLeftOfIt)
{
    SCLedLineQX21 line;
    Make(line, 20, 10);
    EXPECT_EQ(line.GetCellRect(7).left, -17);  // (20 - 54) / 2
    line.m_dwMask = 0xFF;
    Draw(line);
    EXPECT_EQ(Px(line, 0, 5), SCRgb(255, 0, 0));  // cell 5 spans -3 .. 2
}

TEST_F(LedLine, Qx31IsABarFromTheLeft)
{
    SCLedLineQX31 line;
    Make(line, 100, 20);
    line.m_dwMask = 3;
    Draw(line);
    EXPECT_EQ(line.GetCellRect(0).left, 23);
    EXPECT_EQ(Px(line, 25, 10), SCRgb(255, 0, 0));
    EXPECT_EQ(Px(line, 39, 10), SCRgb(255, 0, 0));
    EXPECT_EQ(Px(line, 46, 10), SCRgb(80, 0, 0));
}

TEST_F(LedLine, OmbrexAlarmWinsOverInterferenceAndLeavesRoomForLabels)
{
    SCLedLineOmbrex line;
    Make(line, 200, 60);
    static const SCDevParItem labels[] = {{"1", 1}, {"2", 2}, {"3", 3}};
    static const SCDevParItemTable table = SCDevParTable(labels);
    line.m_pLabels = &table;
    line.SetCount(3);
    line.m_dwMask = 0x01;
    line.m_dwInterference = 0x03;
    Draw(line);
    const RECT& c0 = line.GetCellRect(0);
    EXPECT_EQ(c0.left, (200 - 19) / 2);  // numbered from the left
    EXPECT_EQ(c0.bottom, 60 - 2 - 30);
    EXPECT_EQ(Px(line, c0.left + 2, 10), SCRgb(255, 0, 0));
    EXPECT_EQ(Px(line, line.GetCellRect(1).left + 2, 10), SCRgb(255, 255, 128));
    EXPECT_EQ(Px(line, line.GetCellRect(2).left + 2, 10), SCRgb(230, 230, 230));
    EXPECT_EQ(Px(line, 5, 5), SCRgb(240, 240, 240));
    // The legend's swatches on the bottom 15 rows.
    EXPECT_EQ(Px(line, 55, 50), SCRgb(255, 0, 0));
    EXPECT_EQ(Px(line, 125, 50), SCRgb(255, 255, 128));
    EXPECT_EQ(Px(line, 55, 44), SCRgb(240, 240, 240));
}

// The labels go between the cells and the legend, whatever the picture's height (the panel's
// is 57 pixels at the sample's screen, where labels drawn 30 below the cells' top ran into it).
TEST_F(LedLine, OmbrexLabelsStandBetweenTheCellsAndTheLegend)
{
    for (const int height : {45, 57, 60, 90}) {
        SCOPED_TRACE(height);
        SCLedLineOmbrex line;
        Make(line, 275, height);
        static const SCDevParItem labels[] = {{"10 м.", 10}, {"15 м.", 15}, {"20 м.", 20}};
        static const SCDevParItemTable table = SCDevParTable(labels);
        line.m_pLabels = &table;
        line.SetCount(3);
        Draw(line);
        const int legend = line.GetLegendTop();
        EXPECT_LE(legend, height - 15);
        for (int i = 0; i < 3; ++i) {
            const RECT cell = line.GetCellRect(i);
            const RECT label = line.GetLabelRect(i);
            EXPECT_GT(cell.bottom, cell.top) << i;
            EXPECT_GE(label.top, cell.bottom) << i;
            EXPECT_LE(label.top + SCLedLineOmbrex::LabelLineHeight(), legend) << i;
            EXPECT_EQ(label.left, cell.left);
            EXPECT_EQ(label.right, cell.right);
        }
        // The legend's swatches are whole: nothing of a label is drawn over them.
        for (int y = legend; y < height; ++y)
            EXPECT_EQ(Px(line, 55, y), SCRgb(255, 0, 0)) << y;
    }
}

TEST(LedLineModeF, CodesGivePositions)
{
    struct Case {
        unsigned code;
        int position;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 10}, {3, 10}, {4, 2}, {7, 5}, {10, 8},
                          {11, 10}, {12, 10}, {13, 9}, {14, 9}, {15, 10}, {255, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(SCLedLineQX21ModeF::PositionOfCode(c.code), c.position) << c.code;
}

TEST_F(LedLine, ModeFLightsItsMaskAndBracketsTheMiddlePair)
{
    SCLedLineQX21ModeF line;
    Make(line, 100, 24);
    EXPECT_EQ(line.GetPosition(), 0);
    EXPECT_EQ(line.m_dwMask, 0u);
    line.SetModeCode(4);
    EXPECT_EQ(line.GetPosition(), 2);
    EXPECT_EQ(line.m_dwMask, 0x03u);
    line.SetModeCode(12);
    EXPECT_EQ(line.GetPosition(), 10);
    EXPECT_EQ(line.m_dwMask, 0xFFu);
    line.SetPosition(42);
    EXPECT_EQ(line.GetPosition(), 10);
    line.SetModeCode(3);
    Draw(line);
    // Cells 4 and 3 span 44..49 and 51..56; brackets in dark grey two rows above and one below.
    const RECT& l = line.GetCellRect(4);
    const RECT& r = line.GetCellRect(3);
    EXPECT_EQ(l.left, 44);
    EXPECT_EQ(r.right, 56);
    const COLORREF grey = SCRgb(80, 80, 80);
    EXPECT_EQ(Px(line, 47, 0), grey);
    EXPECT_EQ(Px(line, 53, 0), grey);
    EXPECT_EQ(Px(line, 43, 1), grey);  // tick down at the left end
    EXPECT_EQ(Px(line, 56, 1), grey);
    EXPECT_EQ(Px(line, 47, 23), grey);
    EXPECT_EQ(Px(line, 30, 0), 0u);  // only over the middle pair
    EXPECT_EQ(Px(line, 25, 10), SCRgb(255, 0, 0));

    line.SetModeCode(7);
    Draw(line);
    EXPECT_EQ(line.m_dwMask, 0x18u);  // position 5: the marked pair
    EXPECT_EQ(Px(line, 47, 0), SCRgb(0, 224, 0));
    EXPECT_EQ(Px(line, 46, 10), SCRgb(255, 0, 0));
    EXPECT_EQ(Px(line, 53, 10), SCRgb(255, 0, 0));
    EXPECT_EQ(Px(line, 39, 10), SCRgb(80, 0, 0));
}

class LevelGraph : public LedLine {
protected:
    // Finds the rows of a colour in one column of the picture.
    static std::vector<int> Rows(LCStaticPict& p, int x, COLORREF colour)
    {
        std::vector<int> out;
        for (int y = 0; y < p.m_Pict.GetHeight(); ++y)
            if (Px(p, x, y) == colour)
                out.push_back(y);
        return out;
    }
};

TEST_F(LevelGraph, LinesStandAtTheirValuesAndHiddenOnesGo)
{
    SCStaticGraphZebinMI graph;
    ASSERT_TRUE(graph.Create("", RECT{0, 0, 300, 120}, host.get(), 100));
    graph.m_nMin = 0;
    graph.m_nMax = 99;
    graph.SetCapacity(400);  // wider than the control, as in the dialogs
    ASSERT_TRUE(graph.HasPict());
    RECT plot;
    graph.GetPlotRect(plot);
    const int h = plot.bottom - plot.top;
    graph.Level(0).m_nValue = 0;   // vmin: the plot's bottom
    graph.Level(1).m_nValue = 99;  // vmax: one step below the top
    graph.Level(2).m_nValue = 50;
    EXPECT_EQ(graph.LevelRow(0, plot, plot.top), plot.top + h);
    EXPECT_EQ(graph.LevelRow(99, plot, plot.top), plot.top + h / 100);
    EXPECT_EQ(graph.LevelRow(100, plot, plot.top), plot.top);
    EXPECT_EQ(graph.LevelRow(150, plot, plot.top), plot.top - h / 2);  // not clamped
    Draw(graph);
    const int x = plot.left + 5;
    EXPECT_EQ(Rows(graph, x, SCRgb(192, 32, 0)), std::vector<int>{plot.top + h});
    EXPECT_EQ(Rows(graph, x, SCRgb(176, 144, 0)), std::vector<int>{plot.top + h / 100});
    EXPECT_EQ(Rows(graph, x, SCRgb(32, 128, 0)), std::vector<int>{plot.top + static_cast<int>(0.5 * h)});

    // The first level's label stands at the right edge; hidden, the next one takes its place.
    auto labelRight = [&](COLORREF colour, int row) {
        int right = -1;
        for (int xx = plot.left; xx < plot.right; ++xx)
            for (int y = row - 12; y < row; ++y)
                if (y >= 0 && Near(Px(graph, xx, y), colour))
                    right = xx;
        return right;
    };
    const int first = labelRight(SCRgb(192, 32, 0), plot.top + h);
    EXPECT_GT(first, plot.right - 12);
    EXPECT_LT(labelRight(SCRgb(176, 144, 0), plot.top + h / 100), first - 3);
    graph.Level(0).m_bHidden = true;
    Draw(graph);
    EXPECT_TRUE(Rows(graph, x, SCRgb(192, 32, 0)).empty());
    EXPECT_GT(labelRight(SCRgb(176, 144, 0), plot.top + h / 100), plot.right - 12);
}

TEST_F(LevelGraph, RedrawOnlyWithAVisibleLevel)
{
    SCStaticGraphSirvel graph;
    ASSERT_TRUE(graph.Create("", RECT{0, 0, 200, 100}, host.get(), 100));
    graph.SetCapacity(100);
    EXPECT_EQ(graph.GetLevelCount(), 1u);
    EXPECT_STREQ(graph.Level(0).m_pszLabel, "П");
    graph.m_bPictDirty = 0;
    graph.Level(0).m_bHidden = true;
    graph.RedrawLevels();
    EXPECT_EQ(graph.m_bPictDirty, 0);
    graph.Level(0).m_bHidden = false;
    graph.RedrawLevels();
    EXPECT_EQ(graph.m_bPictDirty, 1);
}

}  // namespace
