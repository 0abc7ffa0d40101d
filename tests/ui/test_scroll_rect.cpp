// Scroll viewport: bars only when needed, the corner square, clamped positions with one message per
// change, centring and keeping rectangles visible.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QWidget>

#include "platform/SystemMetrics.h"
#include "tests/ui/test_gdi_app.h"
#include "ui/LCScrollLine.h"

namespace {

// Drives a scroll viewport made of two scroll lines through a small host window and checks the bar
// geometry and positions that result. Layout hands content and view sizes to the viewport. A
// position change sends WM_VSCROLL or WM_HSCROLL to the host, whose handler passes it back to the
// line, and that is where the position moves. The host records the scroll codes, so tests can
// count messages as well as read positions. Expected rectangles are built from a bar thickness of
// 17 pixels.
constexpr int kBar = 17;

// The view that owns the viewport: it moves the bars on their messages, as the scheme view does.
class ViewWnd : public CWnd {
public:
    ViewWnd()
    {
        // The handle must exist first, because SetOwner below stores m_hWnd as the target of the
        // scroll messages.
        CreateHandle();
        rect.m_VLine.SetOwner(m_hWnd, &widget);
        // A nonzero ID is needed for a bar to appear; with ID 0 the line stays at position 0.
        rect.m_VLine.SetID(1);
        // With this value the bar sits at the right edge, as the layout cases expect; the
        // alignment test replaces it to move the bar left.
        rect.m_VLine.SetStyle(0x40000005);
        rect.m_HLine.SetOwner(m_hWnd, &widget);
        rect.m_HLine.SetID(2);
        rect.m_HLine.SetStyle(0x40000004);
    }
    ~ViewWnd() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_VSCROLL || message == WM_HSCROLL) {
            // Code and position are unpacked with the matching helpers, since a position may need
            // more than 16 bits.
            const UINT code = LCScrollCode(wParam);
            codes.push_back(code);
            LCScrollLine& line = message == WM_VSCROLL ? rect.m_VLine : rect.m_HLine;
            int oldPos = 0, newPos = 0;
            // OnScroll compares the bar handle in lParam with its own bar and returns false,
            // leaving both outputs alone, if the message belongs to another one.
            if (line.OnScroll(&oldPos, code, reinterpret_cast<HWND>(lParam), LCScrollPos(wParam), &newPos))
                moved += newPos != oldPos;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    void Layout(int viewW, int viewH, int contentW, int contentH)
    {
        // Extents and view size go in before UpdateLayout, which decides the bars from them and
        // also resets the positions to 0.
        rect.m_HLine.SetContentExtent(contentW);
        rect.m_VLine.SetContentExtent(contentH);
        rect.SetViewSize(viewW, viewH);
        rect.UpdateLayout();
    }
    size_t Count(UINT code) const { return static_cast<size_t>(std::count(codes.begin(), codes.end(), code)); }

    QWidget widget;
    LCScrollRect rect;
    std::vector<UINT> codes;
    int moved = 0;
};

class ScrollRect : public ::testing::Test {
protected:
    // Qt needs an application object before the first QWidget, and each ViewWnd contains one.
    void SetUp() override { EnsureGdiTestApp(); }
};

bool Eq(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(ScrollRect, BarsAppearExactlyWhenNeeded)
{
    // All expected rectangles use kBar, so a different system metric would make every case below
    // meaningless.
    ASSERT_EQ(GetSystemMetrics(SM_CXVSCROLL), kBar);
    struct Case {
        int contentW, contentH;
        bool vBar, hBar;
        RECT view;
    };
    // One bar takes 17 pixels from the other direction and can force the second. Content 183 x 101
    // needs only the vertical bar, as 200 - 17 = 183 still fits; at 184 wide the horizontal bar is
    // needed too.
    const Case cases[] = {
        {200, 100, false, false, {0, 0, 200, 100}},
        {200 - kBar, 101, true, false, {0, 0, 200 - kBar, 100}},
        {200 - kBar + 1, 101, true, true, {0, 0, 200 - kBar, 100 - kBar}},
        {201, 100 - kBar, false, true, {0, 0, 200, 100 - kBar}},
        {201, 100 - kBar + 1, true, true, {0, 0, 200 - kBar, 100 - kBar}},
    };
    for (const Case& c : cases) {
        ViewWnd view;
        view.Layout(200, 100, c.contentW, c.contentH);
        const std::string what = std::to_string(c.contentW) + "x" + std::to_string(c.contentH);
        EXPECT_EQ(view.rect.m_VLine.IsShown(), c.vBar) << what;
        EXPECT_EQ(view.rect.m_HLine.IsShown(), c.hBar) << what;
        EXPECT_EQ(view.rect.m_VLine.HasBar(), c.vBar) << what;
        EXPECT_TRUE(Eq(view.rect.m_rcView, c.view)) << what;
        EXPECT_EQ(view.rect.m_bCorner != 0, c.vBar && c.hBar) << what;
        // With both bars the corner is {183, 83, 200, 100}, and each bar stops where it begins.
        if (c.vBar && c.hBar) {
            EXPECT_TRUE(Eq(view.rect.m_rcCorner, RECT{200 - kBar, 100 - kBar, 200, 100})) << what;
            EXPECT_TRUE(Eq(view.rect.m_VLine.GetBar()->GetWindowRect(), RECT{200 - kBar, 0, 200, 100 - kBar}));
            EXPECT_TRUE(Eq(view.rect.m_HLine.GetBar()->GetWindowRect(), RECT{0, 100 - kBar, 200 - kBar, 100}));
        } else {
            EXPECT_TRUE(Eq(view.rect.m_rcCorner, RECT{0, 0, 0, 0})) << what;
        }
    }
}

TEST_F(ScrollRect, LeftAndTopAlignedBarsPutTheCornerTopLeft)
{
    ViewWnd view;
    view.rect.m_VLine.SetStyle(0x40000003);
    view.rect.m_HLine.SetStyle(0x40000002);
    view.Layout(200, 100, 400, 300);
    // The view moves in by 17 at the left and top but keeps its right and bottom edges.
    EXPECT_TRUE(Eq(view.rect.m_rcView, RECT{kBar, kBar, 200, 100}));
    EXPECT_TRUE(Eq(view.rect.m_rcCorner, RECT{0, 0, kBar, kBar}));
    EXPECT_TRUE(Eq(view.rect.m_VLine.GetBar()->GetWindowRect(), RECT{0, kBar, kBar, 100}));
}

TEST_F(ScrollRect, ALineWithoutIdNeverShowsABar)
{
    ViewWnd view;
    view.rect.m_VLine.SetID(0);
    // A content height of 1000 in a view of 100 would call for a bar if the line had an ID.
    view.Layout(200, 100, 100, 1000);
    EXPECT_FALSE(view.rect.m_VLine.HasBar());
    EXPECT_FALSE(view.rect.m_VLine.IsShown());
    EXPECT_EQ(view.rect.m_VLine.SetPos(50), 0);
    EXPECT_EQ(view.rect.m_VLine.GetPos(), 0);
}

TEST_F(ScrollRect, SetPosClampsAndSendsOneMessagePerChange)
{
    ViewWnd view;
    view.Layout(200, 100, 150, 300);  // vertical: 300 content, 100 visible, highest 200
    LCScrollLine& v = view.rect.m_VLine;
    // SetPos returns the signed distance really moved, not the position: 500 is clamped to 300 -
    // 100 = 200, which is 200 away from 0.
    EXPECT_EQ(v.SetPos(500), 200);
    EXPECT_EQ(v.GetPos(), 200);
    EXPECT_EQ(view.Count(SB_SETPOSITION), 1u);
    EXPECT_EQ(view.Count(SB_ENDSCROLL), 1u);
    EXPECT_EQ(v.SetPos(200), 0);  // unchanged: nothing sent
    EXPECT_EQ(view.codes.size(), 2u);
    // Clamped to 0, so the move from 200 is -200.
    EXPECT_EQ(v.SetPos(-5), -200);
    EXPECT_EQ(v.GetPos(), 0);
    EXPECT_EQ(view.Count(SB_SETPOSITION), 2u);

    EXPECT_EQ(v.ScrollBy(0), 0);
    EXPECT_EQ(v.ScrollBy(-3), 0);
    // Two real changes at two codes each make 4; ScrollBy(0) and a step below 0 send nothing.
    EXPECT_EQ(view.codes.size(), 4u);
    EXPECT_EQ(v.ScrollBy(250), 200);
    EXPECT_EQ(v.GetPos(), 200);
    EXPECT_EQ(v.ScrollBy(-50), -50);
    EXPECT_EQ(v.GetPos(), 150);

    // A layout update scrolls back to the origin.
    view.Layout(200, 100, 150, 300);
    EXPECT_EQ(v.GetPos(), 0);
}

TEST_F(ScrollRect, PositionsBeyondSixteenBitsSurvive)
{
    ViewWnd view;
    view.Layout(200, 100, 150, 200000);
    // 100000 does not fit in 16 bits, so a truncated position would come back as 34464.
    EXPECT_EQ(view.rect.m_VLine.SetPos(100000), 100000);
    EXPECT_EQ(view.rect.m_VLine.GetPos(), 100000);
    EXPECT_EQ(LCScrollPos(LCScrollMakeWParam(SB_THUMBTRACK, 123456)), 123456);
    EXPECT_EQ(LCScrollCode(LCScrollMakeWParam(SB_THUMBTRACK, 123456)), SB_THUMBTRACK);
}

TEST_F(ScrollRect, UserActionsOnTheBar)
{
    ViewWnd view;
    view.Layout(200, 100, 150, 300);
    LCScrollBar* bar = view.rect.m_VLine.GetBar();
    ASSERT_NE(bar, nullptr);
    struct Step {
        UINT code;
        int track;
        int pos;
    };
    // A line is 1 and a page is the visible 100, both clamped to 0..200: 1 + 100 = 101, then 201
    // becomes 200. SB_ENDSCROLL ignores its track value of 0 and stays at 70.
    const Step steps[] = {
        {SB_LINEDOWN, 0, 1}, {SB_PAGEDOWN, 0, 101}, {SB_PAGEDOWN, 0, 200}, {SB_LINEUP, 0, 199},
        {SB_TOP, 0, 0},      {SB_BOTTOM, 0, 200},   {SB_THUMBTRACK, 70, 70}, {SB_ENDSCROLL, 0, 70},
        {SB_PAGEUP, 0, 0},
    };
    for (const Step& s : steps) {
        bar->UserAction(s.code, s.track);
        EXPECT_EQ(view.rect.m_VLine.GetPos(), s.pos) << s.code;
    }
    // A message for another bar is not this line's.
    int o = -1, n = -1;
    EXPECT_FALSE(view.rect.m_HLine.OnScroll(&o, SB_LINEDOWN, bar->GetSafeHwnd(), 0, &n));
    EXPECT_EQ(o, -1);
}

TEST_F(ScrollRect, EnsureVisibleAndCenterRect)
{
    ViewWnd view;
    view.Layout(200, 100, 1000, 1000);  // both bars: visible 183 x 83
    LCScrollLine& h = view.rect.m_HLine;
    ASSERT_EQ(h.GetVisibleExtent(), 183);
    EXPECT_EQ(h.EnsureVisible(5, 10, 50), 0);
    // The first argument is added to both ends, which may come in either order: the span is
    // 255..305, and its end needs position 305 - 183 = 122.
    EXPECT_EQ(h.EnsureVisible(5, 300, 250), 305 - 183);  // end cut off: the end comes into view
    EXPECT_EQ(h.GetPos(), 122);
    EXPECT_EQ(h.EnsureVisible(0, 100, 110), -22);          // start cut off
    EXPECT_EQ(h.GetPos(), 100);
    // A span of 400 cannot fit in 183, so its middle is shown: position 109, which is 9 further
    // than 100.
    EXPECT_EQ(h.EnsureVisible(0, 0, 400), 9);             // longer than the page: centred
    EXPECT_EQ(h.GetPos(), 109);

    EXPECT_TRUE(view.rect.CenterRect(RECT{400, 400, 500, 450}));
    EXPECT_EQ(h.GetPos(), 400 - ((183 - 100) >> 1));
    EXPECT_EQ(view.rect.m_VLine.GetPos(), 400 - ((83 - 50) >> 1));
    // The result tells whether anything moved; the second call finds the rectangle already
    // centred.
    EXPECT_FALSE(view.rect.CenterRect(RECT{400, 400, 500, 450}));
    RECT r = {400, 400, 500, 450};
    view.rect.ContentToClient(r);
    // The positions are 359 and 384, so 400 becomes 41 across and 16 down.
    EXPECT_TRUE(Eq(r, RECT{41, 16, 141, 66}));

    EXPECT_TRUE(view.rect.CenterRect(RECT{0, 0, 400, 200}));
    // The shift rounds down for negative numbers: (183 - 400) >> 1 is -109, so the position is
    // 109, where a division would give 108.
    EXPECT_EQ(h.GetPos(), 109);
    EXPECT_EQ(view.rect.m_VLine.GetPos(), 59);
}

TEST_F(ScrollRect, ClampRectKeepsRectanglesInsideTheVisibleArea)
{
    ViewWnd view;
    view.Layout(200, 100, 1000, 1000);
    struct Case {
        RECT in, out;
    };
    // A side longer than the view is cut to it, as 310 becomes 0..183. A shorter one is moved with
    // its size kept: 180..190 sticks out by 7 and becomes 173..183.
    const Case cases[] = {
        {{-10, 5, 300, 20}, {0, 5, 183, 20}},
        {{-10, -5, 10, 5}, {0, 0, 20, 10}},
        {{180, 80, 190, 90}, {173, 73, 183, 83}},
        {{10, 10, 20, 20}, {10, 10, 20, 20}},
    };
    for (const Case& c : cases) {
        RECT r = c.in;
        view.rect.ClampRect(r);
        EXPECT_TRUE(Eq(r, c.out)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

}  // namespace
