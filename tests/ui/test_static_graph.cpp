// Scrolling graph: sample placement in both views, capacity changes, byte ranges, readouts, mouse,
// timers and a rendered picture.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include "platform/WindowTimer.h"
#include "tests/ui/test_gdi_app.h"
#include "ui/LCStaticGraph.h"

namespace {

// Feeds byte samples to a scrolling graph and checks where they land, how they read out and how
// they are painted. Samples live in a ring: m_dwHead is the position of the oldest, m_dwFill the
// number held, and a state per position tells values from skipped, cleared and empty columns. The
// sequential view keeps the newest sample in the last column, while the cyclic view writes onward
// from a moving sweep. The fixture builds a 300 x 150 graph on a host widget, and most tests call
// Add and then compare InOrder with the expected sequence.
class StaticGraph : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGdiTestApp();
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        graph = std::make_unique<LCStaticGraph>();
        ASSERT_TRUE(graph->Create("", RECT{0, 0, 300, 150}, host.get(), 50));
        // The range is set before any Add because its lower end decides whether bytes are read as
        // signed.
        graph->m_nMin = 0;
        graph->m_nMax = 255;
    }
    void TearDown() override
    {
        // The graph goes before the host it was created on, since Qt deletes child widgets
        // together with their parent.
        graph.reset();
        host.reset();
    }
    void Add(std::initializer_list<int> values)
    {
        std::vector<BYTE> bytes;
        // The cast keeps the low 8 bits, so a test can pass 0xF6 and leave its sign to the graph.
        for (int v : values)
            bytes.push_back(static_cast<BYTE>(v));
        graph->AddValues(bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    // Values in sample order (oldest first), or -1 for a column that holds no value.
    std::vector<int> InOrder() const
    {
        std::vector<int> out;
        const DWORD cap = graph->GetCapacity();
        for (DWORD i = 0; i < graph->m_dwFill; ++i) {
            // Walking from the head and wrapping at the capacity gives time order in both views.
            // With capacity 0 the fill is 0 too, so the loop does not run and nothing is divided
            // by 0.
            const DWORD p = (graph->m_dwHead + i) % cap;
            // Skipped and cleared columns both come out as -1; tests that must tell them apart use
            // State.
            out.push_back(graph->m_aStates[p] == LCGRAPH_VALUE ? graph->m_aValues[p] : -1);
        }
        return out;
    }
    DWORD State(DWORD p) const { return graph->m_aStates[p]; }

    std::unique_ptr<QWidget> host;
    std::unique_ptr<LCStaticGraph> graph;
};

TEST_F(StaticGraph, SequentialViewKeepsTheNewestAtTheRight)
{
    graph->SetCapacity(10);
    Add({1, 2, 3});
    // Three samples in ten columns occupy 7..9, so the head is 10 - 3 = 7.
    EXPECT_EQ(graph->m_dwHead, 7u);
    EXPECT_EQ(graph->m_dwFill, 3u);
    for (DWORD p = 0; p < 7; ++p)
        EXPECT_EQ(State(p), LCGRAPH_EMPTY);
    EXPECT_EQ(graph->m_aValues[7], 1);
    EXPECT_EQ(graph->m_aValues[9], 3);
    EXPECT_EQ(graph->GetReferenceColumn(), 9u);  // the X label 0 sits on the newest sample

    Add({4, 5});
    EXPECT_EQ(InOrder(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(graph->m_dwHead, 5u);

    Add({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});  // more than the capacity: the last 10
    EXPECT_EQ(InOrder(), (std::vector<int>{12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
    EXPECT_EQ(graph->m_dwHead, 0u);

    // Skipped samples take up columns like values do, so two of them push out 12 and 13.
    graph->AddSkipped(2);
    EXPECT_EQ(InOrder(), (std::vector<int>{14, 15, 16, 17, 18, 19, 20, 21, -1, -1}));
    EXPECT_EQ(State(9), LCGRAPH_SKIPPED);
}

TEST_F(StaticGraph, CyclicViewWritesAtTheSweepAndClearsTheGap)
{
    graph->m_dwGapWidth = 2;
    graph->SetViewMode(LCGRAPH_CYCLIC);
    graph->SetCapacity(10);
    Add({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(graph->m_dwHead, 0u);
    EXPECT_EQ(graph->m_dwFill, 10u);
    EXPECT_EQ(graph->GetReferenceColumn(), 9u);
    // The ring is full, so these overwrite positions 0..3 and the head, now the oldest position,
    // moves to 4.
    Add({10, 11, 12, 13});
    ASSERT_EQ(graph->m_dwHead, 4u);

    Add({20, 21, 22});  // full, head 4: positions 4, 5, 6; head 7; gap at 7 and 8
    EXPECT_EQ(graph->m_aValues[4], 20);
    EXPECT_EQ(graph->m_aValues[6], 22);
    EXPECT_EQ(graph->m_dwHead, 7u);
    EXPECT_EQ(State(7), LCGRAPH_CLEARED);
    EXPECT_EQ(State(8), LCGRAPH_CLEARED);
    EXPECT_EQ(State(9), LCGRAPH_VALUE);
    // Read from head 7: the two gap columns, the old 9 at position 9, then 10..13 at 0..3 and
    // 20..22 at 4..6.
    EXPECT_EQ(InOrder(), (std::vector<int>{-1, -1, 9, 10, 11, 12, 13, 20, 21, 22}));

    // A gap as wide as the capacity never clears what was just written.
    graph->m_dwGapWidth = 10;
    // Written at 7, 8 and 9. An unlimited gap of 10 would run round the whole ring and wipe them.
    Add({30, 31, 32});
    EXPECT_EQ(State(7), LCGRAPH_VALUE);
    EXPECT_EQ(State(9), LCGRAPH_VALUE);
}

TEST_F(StaticGraph, SwitchingViewsKeepsTheSamplesInTimeOrder)
{
    graph->m_dwGapWidth = 2;
    graph->SetCapacity(10);
    Add({1, 2, 3, 4});
    // Switching lays the samples out again: the cyclic view starts the oldest at 0, so the next
    // write goes to position 4.
    graph->SetViewMode(LCGRAPH_CYCLIC);
    EXPECT_EQ(graph->m_dwHead, 0u);
    EXPECT_EQ(graph->m_aValues[0], 1);
    Add({5, 6});
    EXPECT_EQ(graph->m_aValues[5], 6);
    graph->SetViewMode(LCGRAPH_SEQUENTIAL);
    // Back at the right edge, six samples start at 10 - 6 = 4.
    EXPECT_EQ(graph->m_dwHead, 4u);
    EXPECT_EQ(InOrder(), (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // Full and wrapped in the cyclic view.
    graph->SetViewMode(LCGRAPH_CYCLIC);
    graph->m_dwGapWidth = 0;
    // Six held and seven new make 13 for ten places: writing goes through 6..9 and on to 0..2,
    // leaving the oldest, 4, at position 3.
    Add({7, 8, 9, 10, 11, 12, 13});
    EXPECT_EQ(graph->m_dwHead, 3u);
    graph->SetViewMode(7);  // out of range: sequential
    EXPECT_EQ(graph->m_dwView, LCGRAPH_SEQUENTIAL);
    EXPECT_EQ(graph->m_dwHead, 0u);
    EXPECT_EQ(InOrder(), (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST_F(StaticGraph, CapacityChangesInBothViews)
{
    graph->SetCapacity(10);
    Add({1, 2, 3});
    graph->SetCapacity(5);
    EXPECT_EQ(graph->m_dwHead, 2u);
    EXPECT_EQ(InOrder(), (std::vector<int>{1, 2, 3}));
    // Only two places are left, so the oldest sample, 1, is dropped.
    graph->SetCapacity(2);
    EXPECT_EQ(InOrder(), (std::vector<int>{2, 3}));
    graph->SetCapacity(4);
    EXPECT_EQ(graph->m_dwHead, 2u);
    Add({4});
    EXPECT_EQ(InOrder(), (std::vector<int>{2, 3, 4}));

    // Cyclic: growing moves the head; the next samples follow the newest, overwriting nothing.
    graph->SetViewMode(LCGRAPH_CYCLIC);
    graph->m_dwGapWidth = 1;
    graph->SetCapacity(8);
    // The head moves from 0 to 4, which puts the samples at 4..6; the next two go to 7 and, after
    // wrapping, 0.
    EXPECT_EQ(graph->m_dwHead, 4u);
    Add({5, 6});
    EXPECT_EQ(InOrder(), (std::vector<int>{2, 3, 4, 5, 6}));
    // 7, 8 and 9 fill positions 1..3, then 10 overwrites the 2 at position 4. The gap of one
    // column clears the 3 at position 5, hence the leading -1.
    Add({7, 8, 9, 10});  // fills up and wraps
    EXPECT_EQ(graph->m_dwFill, 8u);
    EXPECT_EQ(InOrder(), (std::vector<int>{-1, 4, 5, 6, 7, 8, 9, 10}));
    // Shrinking a wrapped ring keeps the newest samples.
    graph->SetCapacity(5);
    EXPECT_EQ(graph->m_dwHead, 0u);
    EXPECT_EQ(InOrder(), (std::vector<int>{6, 7, 8, 9, 10}));

    // The picture follows: capacity + both margins wide.
    EXPECT_EQ(graph->m_Pict.GetWidth(), 5 + 16 + 22);
}

TEST_F(StaticGraph, AutomaticMargins)
{
    // A margin of -1 asks for an automatic one: 16 at the left and, at the right, 22 or more if
    // the labels need it.
    graph->m_nLeftMargin = -1;
    graph->m_nRightMargin = -1;
    graph->m_nMin = 0;
    graph->m_nMax = 1;
    EXPECT_EQ(graph->GetLeftMargin(), 16);
    EXPECT_EQ(graph->GetRightMargin(), 22);  // short labels: the usual margin
    graph->m_nLabelWidth = 40;
    // A label width of 40 needs 43, more than the usual 22, so the larger figure wins.
    EXPECT_EQ(graph->GetRightMargin(), 40 + 2 + 1);
    // With -1 the width is measured from the label texts again.
    graph->m_nLabelWidth = -1;
    graph->m_nMin = -1000000;
    EXPECT_GT(graph->GetRightMargin(), 22);  // measured from "-1000000"
    graph->m_nLabelWidth = 40;
    graph->SetCapacity(10);
    EXPECT_EQ(graph->m_Pict.GetWidth(), 10 + 16 + 43);
    EXPECT_EQ(graph->HitSampleIndex(16), 0);
}

TEST_F(StaticGraph, CapacityZeroInBothViewsDoesNotCrash)
{
    for (DWORD view : {LCGRAPH_SEQUENTIAL, LCGRAPH_CYCLIC}) {
        graph->SetViewMode(view);
        graph->SetCapacity(6);
        // Samples are present when the capacity drops to 0, so shrinking has to discard them and
        // reset head and fill.
        Add({1, 2, 3});
        graph->SetCapacity(0);
        EXPECT_EQ(graph->m_dwHead, 0u);
        EXPECT_EQ(graph->m_dwFill, 0u);
        EXPECT_FALSE(graph->HasPict());
        // With no place to store anything, adding, switching and clearing must all pass without
        // touching the ring or dividing by the capacity.
        Add({4, 5});
        graph->AddSkipped(3);
        graph->SetViewMode(view ^ 1);
        graph->SetViewMode(view);
        graph->ClearValues();
        EXPECT_EQ(graph->GetReferenceColumn(), 0u);
        EXPECT_EQ(graph->HitSampleIndex(20), -1);
        EXPECT_EQ(graph->GetReadoutText(-1), "");
        // Grabbing runs the paint code while there is no picture.
        graph->GetWidget()->grab();
        // Growing again from 0 must give a working ring, not only a harmless one.
        graph->SetCapacity(3);
        Add({9});
        EXPECT_EQ(InOrder(), (std::vector<int>{9}));
        graph->SetCapacity(0);
    }
}

TEST_F(StaticGraph, BytesAreSignedWhenTheRangeIsNegative)
{
    graph->SetCapacity(4);
    graph->m_nMin = -10;
    graph->m_nMax = 10;
    // With a negative lower end 0xF6 is read as 246 - 256 = -10, while 0x7F stays 127.
    Add({0xF6, 0x7F});
    graph->m_nMin = 0;
    graph->m_nMax = 255;
    // Bytes are converted when added: the same 0xF6 now gives 246, and the -10 stored earlier is
    // left as it was.
    Add({0xF6, 0x80});
    EXPECT_EQ(InOrder(), (std::vector<int>{-10, 127, 246, 128}));
}

TEST_F(StaticGraph, ValueRows)
{
    const RECT plot = {16, 20, 100, 120};  // height 100
    graph->m_nMin = 0;
    graph->m_nMax = 9;  // 10 values
    EXPECT_EQ(graph->ValueToRow(0, plot), 120);
    // Each of the 10 values gets 100 / 10 = 10 rows counted up from the bottom, so 9 lies at 120 -
    // 90 = 30.
    EXPECT_EQ(graph->ValueToRow(9, plot), 20 + 100 / 10);
    EXPECT_EQ(graph->ValueToRow(-10, plot), 220);  // outside the range: outside the plot
    graph->m_nMin = 5;
    // Here max - min + 1 is 0, and the row falls back to the bottom of the plot.
    graph->m_nMax = 4;  // an empty range divides by nothing
    EXPECT_EQ(graph->ValueToRow(5, plot), 120);
    graph->m_nMax = -100;
    EXPECT_EQ(graph->ValueToRow(5, plot), 120);
    graph->SetCapacity(10);
    Add({1, 2});
    // Painting must also survive the reversed range, with samples present.
    graph->GetWidget()->grab();
}

TEST_F(StaticGraph, ReadoutTexts)
{
    graph->SetCapacity(12);
    Add({5});
    graph->AddSkipped(5);
    Add({7});
    graph->AddSkipped(1);
    Add({2});
    // Sequential, 9 samples at positions 3..11.
    struct Case {
        int p;
        const char* text;
    };
    // The head is 12 - 9 = 3: value 5 at 3, skipped at 4..8, 7 at 9, skipped at 10, 2 at 11.
    // Either end of a skipped run reports its full length, a single one has no count, and -1 asks
    // for the maximum, which ignores skipped columns.
    const Case cases[] = {
        {3, "значение: 5"},
        {4, "значение: <пропущено: 5>"},
        {8, "значение: <пропущено: 5>"},
        {10, "значение: <пропущено>"},
        {0, "значение: <отсутствует>"},
        {-1, "максимум: 7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graph->GetReadoutText(c.p), c.text) << c.p;

    // Position 1 is outside the held samples here, so it reads as absent whatever its state says.
    // Three more samples fill the ring, and then the same state reads as cleared.
    graph->m_aStates[1] = LCGRAPH_CLEARED;
    EXPECT_EQ(graph->GetReadoutText(1), "значение: <отсутствует>");
    Add({1, 1, 1});
    ASSERT_EQ(graph->m_dwFill, 12u);
    graph->m_aStates[1] = LCGRAPH_CLEARED;
    EXPECT_EQ(graph->GetReadoutText(1), "значение: <очищено>");
}

TEST_F(StaticGraph, MouseHitsPausesAndSwitchesTheView)
{
    graph->SetCapacity(100);
    RECT plot;
    graph->GetPlotRect(plot);
    EXPECT_EQ(plot.left, 16);
    // A column is x minus the left margin of 16, valid from 0 to capacity - 1.
    EXPECT_EQ(graph->HitSampleIndex(15), -1);
    EXPECT_EQ(graph->HitSampleIndex(16), 0);
    EXPECT_EQ(graph->HitSampleIndex(16 + 99), 99);
    EXPECT_EQ(graph->HitSampleIndex(16 + 100), -1);

    QWidget* w = graph->GetWidget();
    auto send = [w](QEvent::Type type, Qt::MouseButton button, int x, int y) {
        // On a release Qt lists only the buttons still held, so the released one is left out of
        // that argument.
        QMouseEvent ev(type, QPointF(x, y), QPointF(x, y), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(w, &ev);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, 50, 50);
    EXPECT_EQ(graph->m_bPaused, 1);
    Add({1, 2, 3});
    EXPECT_EQ(graph->m_dwFill, 0u);  // dropped while paused
    // x = 500 is beyond the 300 pixel control, so this release does not end the pause.
    send(QEvent::MouseButtonRelease, Qt::LeftButton, 500, 50);
    EXPECT_EQ(graph->m_bPaused, 1);  // released outside: still paused
    send(QEvent::MouseButtonRelease, Qt::LeftButton, 50, 50);
    EXPECT_EQ(graph->m_bPaused, 0);

    send(QEvent::MouseButtonRelease, Qt::RightButton, 50, 50);
    EXPECT_EQ(graph->m_dwView, LCGRAPH_CYCLIC);
    send(QEvent::MouseButtonRelease, Qt::RightButton, 50, 50);
    EXPECT_EQ(graph->m_dwView, LCGRAPH_SEQUENTIAL);

    send(QEvent::MouseMove, Qt::NoButton, 40, 30);
    EXPECT_EQ(graph->m_bHover, 1);
    EXPECT_EQ(graph->m_nHoverX, 40);
    send(QEvent::MouseMove, Qt::NoButton, 900, 30);
    EXPECT_EQ(graph->m_bHover, 0);
    EXPECT_EQ(graph->m_nHoverX, -1);
}

TEST_F(StaticGraph, CaptionAndHintTimersRunOut)
{
    // Timers follow the test's clock from here until it is switched back at the end, so that later
    // tests get real time again.
    UseManualTimerClock(true);
    graph->SetViewMode(LCGRAPH_CYCLIC);
    EXPECT_TRUE(graph->m_tmViewCaption.IsRunning());
    graph->ShowMouseHint();
    EXPECT_EQ(graph->m_strHint, "Левая кнопка мыши - пауза, правая - вид");
    // The caption ends at 2900 + 100 = 3000 ms, the hint at 3000 + 7000 = 10000 ms.
    AdvanceTimerClock(2900);
    EXPECT_TRUE(graph->m_tmViewCaption.IsRunning());
    AdvanceTimerClock(100);
    EXPECT_FALSE(graph->m_tmViewCaption.IsRunning());
    EXPECT_FALSE(graph->m_strHint.empty());
    AdvanceTimerClock(7000);
    EXPECT_TRUE(graph->m_strHint.empty());
    EXPECT_FALSE(graph->m_tmHint.IsRunning());
    UseManualTimerClock(false);
}

TEST_F(StaticGraph, RenderedCurveSkippedColumnAndScrolling)
{
    // The picture is 400 + 16 + 22 = 438 wide in a control of 300, which leaves a highest scroll
    // position of 138.
    graph->SetCapacity(400);  // wider than the control: a horizontal bar
    EXPECT_EQ(graph->m_bHScrollShown, 1);
    EXPECT_EQ(graph->m_bVScrollShown, 0);
    graph->m_nXMajorStep = 50;
    graph->m_nYMajor = 5;
    graph->m_nYSubdiv = 2;
    graph->m_strXName = "t,с";
    graph->m_strYName = "s";
    std::vector<BYTE> ramp;
    for (int i = 0; i < 100; ++i)
        ramp.push_back(static_cast<BYTE>(i * 2));
    graph->AddValues(ramp.data(), 100);
    // 100 + 3 + 40 = 143 samples are held, so the first stands at 400 - 143 = 257.
    graph->AddSkipped(3);
    graph->AddValues(ramp.data(), 40);

    // Scroll to the newest samples, as the owner does with SB_RIGHT.
    graph->OnHScroll(SB_RIGHT, 0, nullptr);
    const int pos = graph->GetHScrollPos();
    EXPECT_EQ(pos, 400 + 16 + 22 - 300);
    const QImage img = graph->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(SavedAsPng(img, "gfx_graph.png"));

    RECT plot;
    graph->GetPlotRect(plot);
    // Sample 10 of the ramp (value 20) at array position 400 - 143 + 10.
    const DWORD p = 400 - 143 + 10;
    // 267 + 16 - 138 = 145: the margin is added and the scroll position taken off to get from
    // array position to client x.
    const int x = static_cast<int>(p) + 16 - pos;
    const int y = graph->ValueToRow(20, plot);
    EXPECT_EQ(LCGDIColorRef(QColor(img.pixel(x, y))), graph->m_Colors.m_clrCurve);
    // The first skipped sample follows 100 values, at position 357 and x = 235. Half-way down the
    // plot, its column has the skipped colour.
    const int skipX = static_cast<int>(400 - 143 + 100) + 16 - pos;
    EXPECT_EQ(LCGDIColorRef(QColor(img.pixel(skipX, (plot.top + plot.bottom) / 2))), graph->m_Colors.m_clrSkipped);
    EXPECT_EQ(LCGDIColorRef(QColor(img.pixel(2, 2))), graph->m_Colors.m_clrBackground);

    // Hover over a sample: the cursor column is drawn in the cursor colour.
    graph->SetWindowText("Сигнал");
    graph->m_bPaused = 1;
    graph->SetViewMode(LCGRAPH_CYCLIC);
    graph->SetHover(1, 150, 60);
    const QImage hover = graph->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(SavedAsPng(hover, "gfx_graph_hover.png"));
    EXPECT_EQ(LCGDIColorRef(QColor(hover.pixel(150, plot.bottom - 1))), graph->m_Colors.m_clrCursor);
}

}  // namespace

#include "ui/CDialogEx.h"
#include "ui/DlgTemplate.h"

namespace {

TEST(StaticGraphDialog, ADialogsPictureControlBecomesTheGraph)
{
    EnsureGdiTestApp();
    DlgTemplate tpl;
    tpl.id = 31001;
    tpl.caption = "Graph";
    tpl.cx = 220;
    tpl.cy = 120;
    // Sizes are taken as pixels, which is why the picture below is exactly 100 high.
    tpl.pixels = true;
    tpl.items.push_back(DlgItem{DlgCtl::Picture, 1001, "", 10, 10, 200, 100, 0});
    RegisterDlgTemplate(tpl);

    CDialogEx dlg(tpl.id);
    ASSERT_TRUE(dlg.Create(tpl.id));
    LCStaticGraph graph;
    // The graph attaches to the control the dialog has already made instead of creating its own,
    // so its setup must also run on this path.
    ASSERT_TRUE(graph.SubclassDlgItem(1001, &dlg));
    EXPECT_EQ(graph.GetDlgCtrlID(), 1001u);
    EXPECT_EQ(graph.m_tmViewCaption.m_pOwner, &graph);  // PreSubclassWindow ran
    graph.SetCapacity(50);
    EXPECT_EQ(graph.m_Pict.GetWidth(), 50 + 16 + 22);
    EXPECT_EQ(graph.m_Pict.GetHeight(), 100);
    // The graph is destroyed before the dialog that holds its control.
    graph.DestroyWindow();
    dlg.DestroyWindow();
}

}  // namespace
