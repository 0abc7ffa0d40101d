/*
 * Keeps samples in a ring and draws them as a curve with grid, axes, cursor readout and status
 * texts. m_aValues and m_aStates run in parallel, one entry per plot column; m_dwHead is the place
 * of the oldest sample and m_dwFill the number held from there on. Adding goes through
 * ReserveSamples, the writing loop and FinishAdd, in that order. The sequential view shifts
 * samples to stay right-aligned, while the cyclic one overwrites in place. DrawPict reads the
 * arrays by column, so it needs no separate curve code for the two views.
 */
#include "ui/LCStaticGraph.h"
#include "ui/QtText.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QFontMetrics>

#include "platform/Format.h"
#include "platform/SystemMetrics.h"
#include "ui/LCStaticGraphText.h"

namespace {

constexpr UINT kMouseMove = 0x0200;
constexpr UINT kLButtonDown = 0x0201;
constexpr UINT kLButtonUp = 0x0202;
constexpr UINT kRButtonUp = 0x0205;

const char* ViewName(DWORD view)
{
    return view == LCGRAPH_CYCLIC ? "Циклический" : "Последовательный";
}

// Brings an index into 0..n-1. The C++ remainder keeps the dividend's sign, so -3 with n = 10
// gives -3 and is raised to 7. An n of 0 yields 0 instead of a division by zero.
DWORD Mod(long long a, DWORD n)
{
    if (n == 0)
        return 0;
    long long r = a % static_cast<long long>(n);
    if (r < 0)
        r += n;
    return static_cast<DWORD>(r);
}

// The separator is added just between two non-empty parts, so a missing part leaves no stray comma
// or space.
void JoinTo(std::string& out, const std::string& part, const char* sep)
{
    if (part.empty())
        return;
    if (!out.empty())
        out += sep;
    out += part;
}

}  // namespace

LCStaticGraph::LCStaticGraph() = default;

LCStaticGraph::~LCStaticGraph()
{
    m_tmViewCaption.Stop();
    m_tmHint.Stop();
}

void LCStaticGraph::PreSubclassWindow()
{
    // Stopping both timers first keeps a control that is bound again from running on with an
    // earlier caption or hint period.
    m_tmViewCaption.Stop();
    m_tmHint.Stop();
    m_tmViewCaption.Configure(this, 1, 100, 1);
    m_tmHint.Configure(this, 2, 100, 1);
    m_strHint.clear();
    RecalcLayout();
    LCStaticPict::PreSubclassWindow();
}

int LCStaticGraph::GetLeftMargin() const
{
    // A negative setting selects the default margin; 0 is a real margin.
    return m_nLeftMargin >= 0 ? m_nLeftMargin : 16;
}

int LCStaticGraph::GetRightMargin() const
{
    if (m_nRightMargin >= 0)
        return m_nRightMargin;
    // Wide enough for the widest Y label at either end of the range, and at least the usual 22.
    const QFontMetrics fm(GetFont());
    const int gap = std::max(0, m_nLabelGap);
    int widest = m_nLabelWidth;
    if (widest < 0) {
        widest = 0;
        // Both ends are measured because the smaller number can have the longer text: -128 is
        // usually wider than 127.
        for (int v : {m_nMin, m_nMax}) {
            const std::string text = FormatLabel(m_strYMajorFormat, v, true);
            widest = std::max(widest, fm.horizontalAdvance(QtFromCp1251(text)));
        }
    }
    // With labels 24 wide and a gap of 3 this gives max(22, 24 + 6 + 1) = 31.
    int margin = std::max(22, widest + 2 * gap + 1);
    // The X axis name, right-aligned at the margin's end, stays clear of the newest time label ("0")
    // centred on the last plot column.
    if (!m_strXName.empty()) {
        const int zero = fm.horizontalAdvance(QtFromCp1251(FormatLabel(m_strXMajorFormat, 0.0, false)));
        // For a name 30 wide, a zero label of 7, a gap of 3 and an average character of 6, the
        // name needs 30 + 4 + 3 + 6 = 43. Half the zero label is rounded up.
        margin = std::max(margin, fm.horizontalAdvance(QtFromCp1251(m_strXName)) + (zero + 1) / 2 + gap +
                                      fm.averageCharWidth());
    }
    return margin;
}

int LCStaticGraph::TextHeight() const
{
    return QFontMetrics(GetFont()).height();
}

// ---- samples ----

void LCStaticGraph::Rotate(DWORD newStartOfOldHead)
{
    // Moves the whole ring so that the oldest sample lands at the given position, with the time
    // order unchanged. It goes through copies because source and target places overlap.
    const DWORD cap = GetCapacity();
    if (cap == 0)
        return;
    std::vector<int32_t> values(cap);
    std::vector<DWORD> states(cap);
    for (DWORD i = 0; i < cap; ++i) {
        values[i] = m_aValues[(m_dwHead + i) % cap];
        states[i] = m_aStates[(m_dwHead + i) % cap];
    }
    for (DWORD i = 0; i < cap; ++i) {
        m_aValues[(newStartOfOldHead + i) % cap] = values[i];
        m_aStates[(newStartOfOldHead + i) % cap] = states[i];
    }
    m_dwHead = newStartOfOldHead % cap;
}

void LCStaticGraph::SetCapacity(DWORD n)
{
    const DWORD c = GetCapacity();
    if (n > c) {
        const DWORD d = n - c;
        // New empty columns go before the oldest sample: at the left edge in the sequential view,
        // at the head in the cyclic one. A full cyclic ring of 10 with head 3 grown to 14 gets
        // them at 3..6 and head 7, so the next sample goes to 3, right after the newest.
        const DWORD at = m_dwView == LCGRAPH_SEQUENTIAL ? 0 : m_dwHead;
        m_aValues.InsElem(at, 0, d);
        m_aStates.InsElem(at, static_cast<DWORD>(LCGRAPH_EMPTY), d);
        m_dwHead = Mod(static_cast<long long>(m_dwHead) + d, n);
    } else if (n < c) {
        const DWORD d = c - n;
        // Empty columns are given up before samples. With capacity 10, 8 samples and a new
        // capacity of 5, d is 5 and e is 2, so the 3 oldest samples are lost.
        const DWORD e = c - m_dwFill;
        if (m_dwView == LCGRAPH_SEQUENTIAL) {
            m_aValues.DelElem(0, d);
            m_aStates.DelElem(0, d);
            if (d > e)
                m_dwFill -= d - e;
            // Restores the sequential rule that the newest sample is in the last column: the head
            // is capacity minus fill, or 0 when the ring is full.
            m_dwHead = Mod(static_cast<long long>(n) - m_dwFill, n);
        } else {
            // Oldest sample first at position 0, so the empty columns are at the end.
            Rotate(0);
            const DWORD empties = std::min(d, e);
            if (empties > 0) {
                m_aValues.DelElem(c - empties, empties);
                m_aStates.DelElem(c - empties, empties);
            }
            const DWORD rest = d - empties;
            if (rest > 0) {
                // After Rotate(0) the front of the arrays holds the oldest samples, so these are
                // the ones dropped.
                m_aValues.DelElem(0, rest);
                m_aStates.DelElem(0, rest);
                m_dwFill -= std::min(rest, m_dwFill);
            }
            m_dwHead = 0;
        }
    }
    if (GetCapacity() == 0) {
        m_dwHead = 0;
        m_dwFill = 0;
    }
    if (n > 0) {
        const RECT c2 = AdjustedClientRect();
        // The picture has one pixel column per sample plus the margins. The cap on n keeps the sum
        // from overflowing an int.
        const int width = static_cast<int>(std::min<DWORD>(n, 0x3FFFFFFF)) + GetLeftMargin() + GetRightMargin();
        int height = c2.bottom - c2.top;
        // A horizontal bar will be needed when the picture is wider than the client.
        if (width > c2.right - c2.left)
            height -= GetSystemMetrics(SM_CYHSCROLL);
        if (!CreatePict(width, std::max(1, height)))
            DeletePict();
    } else {
        DeletePict();
    }
    RecalcLayout();
    Redraw();
}

// Makes room for count samples and returns their start as an offset from the new head, so callers
// write at (m_dwHead + start + k) % cap. The count is changed for the caller: it becomes 0 while
// paused or without capacity, and at most the capacity otherwise.
DWORD LCStaticGraph::ReserveSamples(DWORD& count, const BYTE** data)
{
    const DWORD cap = GetCapacity();
    if (m_bPaused || cap == 0)
        count = 0;
    if (count > cap) {
        // When more samples come than fit, the oldest of them are skipped by moving the caller's
        // data pointer forward, so the newest stay.
        if (data && *data)
            *data += count - cap;
        count = cap;
    }
    if (count == 0)
        return 0;
    const DWORD oldFill = m_dwFill;
    const DWORD oldHead = m_dwHead;
    const DWORD free = cap - oldFill;
    m_dwFill += std::min(count, free);
    DWORD start;
    if (m_dwView == LCGRAPH_SEQUENTIAL) {
        m_dwHead = Mod(static_cast<long long>(cap) - m_dwFill, cap);
        // Keeps the newest old samples that still fit and shifts them left. With capacity 10, 4
        // samples at 6..9 and 3 new ones, the head becomes 3, the old samples move to 3..6 and the
        // new ones take 7..9, so the result is 4.
        const DWORD keep = std::min(oldFill, cap - count);
        std::vector<int32_t> values(keep);
        std::vector<DWORD> states(keep);
        for (DWORD i = 0; i < keep; ++i) {
            const DWORD from = (oldHead + oldFill - keep + i) % cap;
            values[i] = m_aValues[from];
            states[i] = m_aStates[from];
        }
        for (DWORD i = 0; i < keep; ++i) {
            m_aValues[(m_dwHead + i) % cap] = values[i];
            m_aStates[(m_dwHead + i) % cap] = states[i];
        }
        start = cap - count;
    } else if (free > 0) {
        // After the first empty column, wherever the head is (it moves when the capacity grows).
        start = (oldHead + oldFill) % cap;
        // What does not fit into the free columns overwrites the oldest samples, and the head
        // moves past them. Capacity 10, head 0, fill 8 and 5 new samples write 8, 9, 0, 1, 2 and
        // leave the head at 3.
        if (count > free)
            m_dwHead = (oldHead + (count - free)) % cap;
    } else {
        // A full ring writes over its oldest samples, beginning at the old head.
        start = oldHead;
        m_dwHead = (oldHead + count) % cap;
    }
    return Mod(static_cast<long long>(start) - m_dwHead, cap);
}

void LCStaticGraph::FinishAdd(DWORD start, DWORD count)
{
    if (count == 0)
        return;
    const DWORD cap = GetCapacity();
    if (m_dwView == LCGRAPH_CYCLIC && cap > 0) {
        // This is the offset just after the new samples. When they reach the end of the ring it
        // wraps to 0, the oldest sample, so the gap separates the newest data from the oldest in
        // the cyclic view.
        const DWORD end = start + count < cap ? start + count : 0;
        // The gap never reaches the samples just written.
        const DWORD gap = std::min(m_dwGapWidth, cap - count);
        for (DWORD k = 0; k < gap; ++k) {
            const DWORD p = (m_dwHead + end + k) % cap;
            // Cleared columns keep their place in the ring; neither m_dwFill nor m_dwHead changes.
            m_aValues[p] = 0;
            m_aStates[p] = LCGRAPH_CLEARED;
        }
    }
    Redraw();
}

void LCStaticGraph::AddValues(const BYTE* samples, DWORD count)
{
    if (!samples)
        return;
    const DWORD start = ReserveSamples(count, &samples);
    const DWORD cap = GetCapacity();
    for (DWORD k = 0; k < count; ++k) {
        const DWORD p = (m_dwHead + start + k) % cap;
        // The range's minimum decides how a byte is read: 0xFF is -1 when the minimum is negative
        // and 255 otherwise.
        m_aValues[p] = m_nMin < 0 ? static_cast<int32_t>(static_cast<int8_t>(samples[k])) : static_cast<int32_t>(samples[k]);
        m_aStates[p] = LCGRAPH_VALUE;
    }
    FinishAdd(start, count);
}

void LCStaticGraph::AddSkipped(DWORD count)
{
    const DWORD start = ReserveSamples(count, nullptr);
    const DWORD cap = GetCapacity();
    for (DWORD k = 0; k < count; ++k) {
        const DWORD p = (m_dwHead + start + k) % cap;
        // A skipped sample takes a column like a measured one, so later samples keep their place
        // in time.
        m_aValues[p] = 0;
        m_aStates[p] = LCGRAPH_SKIPPED;
    }
    FinishAdd(start, count);
}

void LCStaticGraph::ClearValues()
{
    const DWORD cap = GetCapacity();
    for (DWORD i = 0; i < cap; ++i) {
        m_aValues[i] = 0;
        m_aStates[i] = LCGRAPH_EMPTY;
    }
    // The capacity and the picture stay; the ring just starts again from an empty state.
    m_dwFill = 0;
    m_dwHead = 0;
    Redraw();
}

void LCStaticGraph::SetViewMode(DWORD mode)
{
    // A mode of 2 or more falls back to the sequential view, which lets the right button pass the
    // current view plus one and wrap round.
    const DWORD view = mode < 2 ? mode : LCGRAPH_SEQUENTIAL;
    const DWORD cap = GetCapacity();
    if (cap > 0 && view != m_dwView) {
        // The columns are put in the order the new view expects before m_dwView changes. With
        // capacity 10 and 4 samples, the sequential view wants the head at 6 and the cyclic one at
        // 0.
        if (view == LCGRAPH_SEQUENTIAL)
            Rotate(Mod(static_cast<long long>(cap) - m_dwFill, cap));  // right-aligned, in time order
        else
            Rotate(0);
    }
    if (view != m_dwView) {
        m_dwView = view;
        m_tmViewCaption.Stop();
        // The number of periods is set while the timer is stopped, so each change of view shows
        // its caption for the full time.
        m_tmViewCaption.m_nPeriods = m_nViewCaptionTicks;
        m_tmViewCaption.Start();
    }
    Redraw();
}

void LCStaticGraph::ShowMouseHint()
{
    m_strHint = "Левая кнопка мыши - пауза, правая - вид";
    m_tmHint.Stop();
    m_tmHint.m_nPeriods = 100;
    m_tmHint.Start();
    Redraw();
}

void LCStaticGraph::GetPlotRect(RECT& r) const
{
    // The result is in picture coordinates, so it moves with the horizontal scroll position. One
    // text line is kept free at the top and one at the bottom, besides the extra space set for
    // each.
    GetVisiblePictRect(r);
    const int th = TextHeight();
    r.left += GetLeftMargin();
    r.right -= GetRightMargin();
    r.top += m_nTopExtra + th;
    r.bottom -= th + m_nBottomExtra;
}

int LCStaticGraph::HitSampleIndex(int clientX) const
{
    RECT vis, plot;
    GetVisiblePictRect(vis);
    GetPlotRect(plot);
    // The visible rectangle's left edge turns a client coordinate into a picture one: client 50
    // with 200 scrolled off is 250, which with a left margin of 16 is sample column 234. The
    // result is an array position, not an age, and y is not tested.
    const long long x = static_cast<long long>(clientX) + vis.left;
    const int lm = GetLeftMargin();
    if (x < plot.left || x >= plot.right || x < lm || x >= static_cast<long long>(lm) + GetCapacity())
        return -1;
    return static_cast<int>(x - lm);
}

void LCStaticGraph::SetHover(BYTE flag, int x, int y)
{
    // Mouse moves that change nothing cause no repaint.
    if (flag == m_bHover && x == m_nHoverX && y == m_nHoverY)
        return;
    m_bHover = flag;
    m_nHoverX = x;
    m_nHoverY = y;
    Redraw();
}

// Gives the column the X labels count back from. With samples present this is the last column in
// the cyclic view, wherever the head stands, and the newest sample in the sequential one.
DWORD LCStaticGraph::GetReferenceColumn() const
{
    const DWORD cap = GetCapacity();
    if (cap == 0)
        return 0;
    if (m_dwFill > 0)
        return m_dwView == LCGRAPH_SEQUENTIAL ? (m_dwHead + m_dwFill - 1) % cap : cap - 1;
    return m_dwView == LCGRAPH_SEQUENTIAL ? cap - 1 : 0;
}

int LCStaticGraph::ValueToRow(int value, const RECT& plot) const
{
    // A range whose maximum is not above its minimum is taken as one unit wide.
    const double span = std::max(1.0, static_cast<double>(m_nMax) - m_nMin + 1);
    const double h = static_cast<double>(plot.bottom) - plot.top;
    // (1 - (v - min) / span) * h, arranged so that whole rows come out exact.
    const double y = std::trunc((span - (static_cast<double>(value) - m_nMin)) * h / span);
    // Limited before the cast because a value far outside the range could exceed what an int
    // holds. Rows outside the plot are still possible.
    return static_cast<int>(std::clamp(plot.top + y, -1e9, 1e9));
}

std::string LCStaticGraph::GetReadoutText(int p) const
{
    const DWORD cap = GetCapacity();
    if (p >= 0 && static_cast<DWORD>(p) < cap) {
        switch (m_aStates[static_cast<DWORD>(p)]) {
        case LCGRAPH_VALUE: return StrFormat("%s: %i", "значение", m_aValues[static_cast<DWORD>(p)]);
        case LCGRAPH_SKIPPED: {
            // The run is counted by age rather than by array position, so one that passes the end
            // of the arrays is still counted as a whole.
            const DWORD logical = Mod(static_cast<long long>(p) - m_dwHead, cap);
            DWORD run = 1;
            for (DWORD l = logical; l > 0 && m_aStates[(m_dwHead + l - 1) % cap] == LCGRAPH_SKIPPED; --l)
                ++run;
            for (DWORD l = logical + 1; l < m_dwFill && m_aStates[(m_dwHead + l) % cap] == LCGRAPH_SKIPPED; ++l)
                ++run;
            if (run >= 2)
                return StrFormat("%s: <%s: %u>", "значение", "пропущено", run);
            return StrFormat("%s: <%s>", "значение", "пропущено");
        }
        case LCGRAPH_CLEARED:
            // Until the ring is full the gap can lie on columns that never held a sample, so such
            // a column reads as missing rather than cleared.
            return StrFormat("%s: <%s>", "значение", m_dwFill == cap ? "очищено" : "отсутствует");
        default: return StrFormat("%s: <%s>", "значение", "отсутствует");
        }
    }
    // Off the samples the text gives the largest value in view, or is empty when no value is
    // visible.
    int best = 0;
    return MaxShownValue(best) ? StrFormat("%s: %i", "максимум", best) : std::string();
}

// Looks at the columns inside the visible plot alone, so the maximum changes with scrolling. When
// nothing is found it returns false and leaves best as it was.
bool LCStaticGraph::MaxShownValue(int& best) const
{
    const DWORD cap = GetCapacity();
    RECT plot;
    GetPlotRect(plot);
    const int lm = GetLeftMargin();
    bool found = false;
    for (long long x = plot.left; x < plot.right; ++x) {
        const long long q = x - lm;
        if (q < 0 || q >= static_cast<long long>(cap))
            continue;
        if (m_aStates[static_cast<DWORD>(q)] == LCGRAPH_VALUE) {
            const int v = m_aValues[static_cast<DWORD>(q)];
            if (!found || v > best) {
                best = v;
                found = true;
            }
        }
    }
    return found;
}

// ---- painting ----

std::string LCStaticGraph::FormatLabel(const std::string& format, double value, bool integer) const
{
    char buf[128];
    int n;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The flag must match the format's conversion: an integer format needs an int argument and a
    // floating one a double, or the call is undefined.
    if (integer)
        n = std::snprintf(buf, sizeof buf, format.c_str(), static_cast<int>(value));
    else
        n = std::snprintf(buf, sizeof buf, format.c_str(), value);
#pragma GCC diagnostic pop
    if (n < 0)
        return std::string();
    // snprintf returns the length the full text would have had, so a longer label is cut to the
    // 127 characters that are in the buffer.
    std::string text(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
    if (m_bNormalizeLabels)
        NormalizeNumberText(text);
    return text;
}

// Hook for derived graphs, called after the axes and before the cursor and status texts, so what
// it draws lies under those two.
void LCStaticGraph::OnDrawGraph(LCGDIDC&, const RECT&, const RECT&, const RECT&, const RECT&, int) {}

void LCStaticGraph::DrawPict(LCGDIDC& dc)
{
    // A picture loaded from a file is shown by the base class, without samples or axes.
    if (m_Pict.m_bLoadedFromFile) {
        LCStaticPict::DrawPict(dc);
        return;
    }
    constexpr DWORD kFlat = PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_SOLID;
    constexpr UINT kMeasure = DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP;
    constexpr UINT kDraw = DT_NOPREFIX | DT_NOCLIP;
    const DWORD cap = GetCapacity();
    const int lm = GetLeftMargin();
    const int rm = GetRightMargin();

    RECT bounds, client, vis, plot;
    GetPictBounds(bounds);
    client = AdjustedClientRect();
    if (m_bVScrollShown)
        client.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (m_bHScrollShown)
        client.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    GetVisiblePictRect(vis);
    GetPlotRect(plot);
    TEXTMETRIC tm{};
    const int textHeight = dc.GetTextMetrics(tm) ? tm.tmHeight : 0;
    // A spacing of -1 selects the default: 25 pixels across, one text height down.
    const int minX = m_nXMinSpacing == -1 ? 25 : m_nXMinSpacing;
    const int minY = m_nYMinSpacing == -1 ? textHeight : m_nYMinSpacing;

    dc.SelectBrush(m_Colors.m_clrBackground);
    // The pen has the background colour too, so the rectangle shows no outline.
    dc.SelectPen(m_Colors.m_clrBackground, kFlat, 1);
    dc.Rectangle(bounds);

    // Samples.
    bool penDown = false;
    for (long long x = plot.left; x < plot.right; ++x) {
        const long long q = x - lm;
        if (q < 0 || q >= static_cast<long long>(cap)) {
            // Lifting the pen at a column without a value breaks the curve there instead of
            // bridging the hole with a straight line.
            penDown = false;
            continue;
        }
        const DWORD p = static_cast<DWORD>(q);
        const DWORD state = m_aStates[p];
        if (state == LCGRAPH_VALUE) {
            const int y = ValueToRow(m_aValues[p], plot);
            if (!penDown) {
                // The pen is chosen once per run of values. That is enough because the branch that
                // selects another pen also ends the run.
                dc.SelectPen(m_Colors.m_clrCurve, PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, 2);
                dc.MoveTo(static_cast<int>(x), y);
                penDown = true;
            } else {
                dc.LineTo(static_cast<int>(x), y);
            }
        } else if (state == LCGRAPH_SKIPPED) {
            dc.SelectPen(m_Colors.m_clrSkipped, kFlat, 1);
            dc.MoveTo(static_cast<int>(x), plot.bottom);
            dc.LineTo(static_cast<int>(x), plot.top);
            penDown = false;
        } else {
            penDown = false;
        }
    }

    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_Colors.m_clrText);

    // X grid and labels, counted back from the reference column.
    if (m_nXMajorStep > 0 && cap > 0) {
        const int s = std::max(1, m_nXSubdiv);
        // Kept as a fraction, so that rounding does not add up: step 100 with 3 parts gives
        // offsets 0, 33 and 66, then 100 from the next major step.
        const float minor = static_cast<float>(m_nXMajorStep) / static_cast<float>(s);
        const DWORD ref = GetReferenceColumn();
        const long long refX = static_cast<long long>(ref) + lm;
        long long lastX = 0;
        for (long long k = 0; k < static_cast<long long>(cap); k += m_nXMajorStep) {
            for (int j = 0; j < s && static_cast<long long>(j * minor) < static_cast<long long>(cap) - k; ++j) {
                const long long offset = k + static_cast<long long>(j * minor);
                // An offset that passes column 0 wraps to the right end: reference 0, offset 25
                // and capacity 1000 give column 975.
                const long long x = Mod(static_cast<long long>(ref) - offset, cap) + static_cast<long long>(lm);
                // Lines too near the last accepted one or the reference are left out. With offsets
                // 25 apart and a minimum of 30, 25 is skipped and 50 is kept.
                if (offset != 0 && (std::llabs(x - lastX) < minX || std::llabs(x - refX) < minX))
                    continue;
                // Recorded even for a column outside the plot, so the choice of lines does not
                // change as the picture scrolls.
                lastX = x;
                if (x < plot.left || x >= plot.right)
                    continue;
                dc.SelectPen(m_Colors.m_clrGrid, j == 0 ? PS_DASH : PS_DOT, 1);
                dc.MoveTo(static_cast<int>(x), plot.bottom);
                dc.LineTo(static_cast<int>(x), plot.top);
                // Time runs negative into the past: offset 50 at 100 samples per unit is -0.5.
                // Zero is handled apart because the negated float would be -0 and could print with
                // a minus sign.
                const double value = offset == 0 ? 0.0 : static_cast<double>(-static_cast<float>(offset) / static_cast<float>(std::max(1, m_nSamplesPerUnit)));
                const std::string text = FormatLabel(j == 0 ? m_strXMajorFormat : m_strXMinorFormat, value, false);
                RECT r = {0, 0, 0, 0};
                dc.DrawText(text, r, kMeasure);
                const int w = r.right, h = r.bottom;
                r = {static_cast<LONG>(x - w / 2), vis.bottom - h, static_cast<LONG>(x - w / 2 + w), vis.bottom};
                dc.DrawText(text, r, kDraw);
            }
        }
    }

    // Y grid and labels (their places kept, so that the X axis name can stay clear of them).
    std::vector<RECT> yLabels;
    if (m_nYMajor > 0) {
        const int m = m_nYMajor;
        const int s = std::max(1, m_nYSubdiv);
        const float step = static_cast<float>(m_nMax - m_nMin) / static_cast<float>(m);
        float prev = 0.0f;
        int lastY = 0;
        int lastDrawn = 0;
        auto label = [&](const std::string& format, int value, int row, int index) {
            const std::string text = FormatLabel(format, value, true);
            RECT r = {0, 0, 0, 0};
            dc.DrawText(text, r, kMeasure);
            const int w = r.right, h = r.bottom;
            // Slides the text from fully above its line at the bottom of the scale to fully below
            // it at the top, which keeps end labels within the plot's height. For a height of 16
            // the shift runs from -8 to 8.
            const int shift = static_cast<int>((static_cast<double>(index) / (static_cast<double>(m) * s) - 0.5) * h);
            const int top = row - h / 2 + shift;
            r = {plot.right + m_nLabelGap, top, plot.right + m_nLabelGap + w, top + h};
            dc.DrawText(text, r, kDraw);
            yLabels.push_back(r);
        };
        for (int i = 0; i <= m; ++i) {
            const float f = static_cast<float>(i) * step + static_cast<float>(m_nMin);
            // The fraction is dropped, so 0..255 in 4 parts is labelled 0, 63, 127, 191 and 255.
            const int v = static_cast<int>(f);
            const int y = ValueToRow(v, plot);
            if (i > 0) {
                // A skipped major line leaves prev and lastY alone, so the minor lines of the next
                // accepted one divide the whole stretch from the last major line drawn.
                if (std::abs(y - lastY) < minY)
                    continue;
                for (int j = 1; j < s; ++j) {
                    const int vj = static_cast<int>(static_cast<float>(j) * (f - prev) / static_cast<float>(s) + prev);
                    const int yj = ValueToRow(vj, plot);
                    if (std::abs(yj - lastDrawn) < minY)
                        continue;
                    dc.SelectPen(m_Colors.m_clrGrid, PS_DOT, 1);
                    dc.MoveTo(plot.left, yj);
                    dc.LineTo(plot.right, yj);
                    label(m_strYMinorFormat, vj, yj, (i - 1) * s + j);
                    lastDrawn = yj;
                }
            }
            dc.SelectPen(m_Colors.m_clrGrid, PS_DASH, 1);
            dc.MoveTo(plot.left, y);
            dc.LineTo(plot.right, y);
            label(m_strYMajorFormat, v, y, i * s);
            prev = f;
            lastY = y;
            lastDrawn = y;
        }
    }

    // Axes with arrow heads.
    dc.SelectBrush(m_Colors.m_clrAxes);
    dc.SelectPen(m_Colors.m_clrAxes, kFlat, 1);
    {
        // The Y axis runs along the last plot column, at the right, with its labels in the margin
        // beyond it.
        const int x = plot.right - 1;
        const int t = vis.top + 1;
        dc.MoveTo(x, plot.bottom);
        dc.LineTo(x, t);
        const POINT head[4] = {{x, t},
                               {x + m_nArrowHalfWidth, t + m_nArrowLength},
                               {x, t + m_nArrowLength - m_nArrowNotch},
                               {x - m_nArrowHalfWidth, t + m_nArrowLength}};
        dc.Polygon(head, 4);
        if (!m_strYName.empty()) {
            RECT r = {0, 0, 0, 0};
            dc.DrawText(m_strYName, r, kMeasure);
            const int left = x + 1 + m_nArrowHalfWidth + m_nLabelGap;
            r = {left, vis.top, left + r.right, vis.top + r.bottom};
            dc.DrawText(m_strYName, r, kDraw);
        }
    }
    {
        // std::clamp needs ordered limits, so a reversed range uses the minimum as the axis base.
        const int base = m_nMax >= m_nMin ? std::clamp(m_nXAxisBase, m_nMin, m_nMax) : m_nMin;
        const int y = ValueToRow(base, plot);
        const int x2 = plot.right + rm - 2;
        dc.MoveTo(plot.left, y);
        dc.LineTo(x2, y);
        const POINT head[4] = {{x2, y},
                               {x2 - m_nArrowLength, y + m_nArrowHalfWidth},
                               {x2 - m_nArrowLength + m_nArrowNotch, y},
                               {x2 - m_nArrowLength, y - m_nArrowHalfWidth}};
        dc.Polygon(head, 4);
        if (!m_strXName.empty()) {
            RECT r = {0, 0, 0, 0};
            dc.DrawText(m_strXName, r, kMeasure);
            // Below the arrow head where the picture leaves room for it; where a Y label is there, above
            // the axis just left of the Y axis (below it when the axis runs along the plot's top).
            const int w = r.right, h = r.bottom;
            // The name moves up when the visible bottom is too near, but its top does not rise
            // above the axis row.
            const int top = std::max(y, std::min(y + m_nArrowHalfWidth + 1, static_cast<int>(vis.bottom) - h));
            r = {x2 + 2 - w, top, x2 + 2, top + h};
            // Touching counts: the texts need a pixel or two between them to read apart.
            constexpr int kApart = 2;
            const bool meets = std::any_of(yLabels.begin(), yLabels.end(), [&](const RECT& l) {
                return l.left - kApart < r.right && r.left < l.right + kApart && l.top < r.bottom && r.top < l.bottom;
            });
            if (meets) {
                // Ends the name left of the Y axis and clear of its arrow head.
                const int right = plot.right - 2 - m_nArrowHalfWidth;
                const int above = y - 1 - h;
                const int inside = above >= static_cast<int>(plot.top) ? above : y + 2;
                r = {right - w, inside, right, inside + h};
            }
            dc.DrawText(m_strXName, r, kDraw);
        }
    }

    OnDrawGraph(dc, bounds, client, vis, plot, m_nTopExtra + textHeight);

    // Cursor readout.
    std::string readout;
    if (m_bHover) {
        dc.SelectPen(m_Colors.m_clrCursor, kFlat, 1);
        // The pointer is kept in client coordinates and the drawing is in picture ones, so the
        // scrolled-off width is added.
        const int cx = m_nHoverX + vis.left;
        const int p = HitSampleIndex(m_nHoverX);
        readout = GetReadoutText(p);
        if (p >= 0) {
            if (m_aStates[static_cast<DWORD>(p)] == LCGRAPH_VALUE) {
                const int y = ValueToRow(m_aValues[static_cast<DWORD>(p)], plot);
                dc.MoveTo(plot.left, y);
                dc.LineTo(plot.right, y);
            }
            dc.MoveTo(cx, plot.bottom);
            dc.LineTo(cx, plot.top);
        } else if (int best = 0; MaxShownValue(best)) {
            const int y = ValueToRow(best, plot);
            dc.MoveTo(plot.left, y);
            dc.LineTo(plot.right, y);
        }
    }

    // Status texts.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_Colors.m_clrText);
    std::string state;
    JoinTo(state, m_bPaused ? std::string("пауза") : std::string(), ", ");
    JoinTo(state, readout, ", ");
    std::string line1 = GetWindowText();
    // Title, pause mark and readout share one line, for example a title followed by "пауза,
    // значение: 5"; empty parts leave no separator.
    JoinTo(line1, state, " ");
    if (!line1.empty()) {
        RECT r = {vis.left + m_nLabelGap, vis.top, vis.left + m_nLabelGap, vis.top};
        // The measuring call enlarges r in place from its top left corner, and the drawing call
        // uses the result.
        dc.DrawText(line1, r, kMeasure);
        dc.DrawText(line1, r, kDraw);
    }
    std::string line2 = m_tmViewCaption.IsRunning() ? StrFormat("Вид: %s", ViewName(m_dwView)) : std::string();
    JoinTo(line2, m_strHint, "\n");
    if (!line2.empty()) {
        // On the background colour, so that the grid does not run through the text.
        RECT r = {plot.left + m_nLabelGap, plot.top, plot.left + m_nLabelGap, plot.top};
        dc.DrawText(line2, r, kMeasure);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(m_Colors.m_clrBackground);
        dc.DrawText(line2, r, kDraw);
        dc.SetBkMode(TRANSPARENT);
    }
}

// ---- messages ----

LRESULT LCStaticGraph::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        // Timer messages end here and do not reach the base class.
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return LCStaticPict::WindowProc(message, wParam, lParam);
}

void LCStaticGraph::OnTimer(UINT_PTR id)
{
    // Both timers are offered the id, and Tick tells whether its own time has run out. The caption
    // needs no clearing, since DrawPict asks whether its timer is running.
    if (m_tmViewCaption.IsRunning() && m_tmViewCaption.Tick(id)) {
        m_tmViewCaption.Stop();
        Redraw();
    }
    if (m_tmHint.IsRunning() && m_tmHint.Tick(id)) {
        m_strHint.clear();
        m_tmHint.Stop();
        Redraw();
    }
}

void LCStaticGraph::OnHScroll(UINT code, int pos, HWND bar)
{
    if (!bar)
        bar = m_HScroll.GetSafeHwnd();
    // The whole visible part is repainted from the samples rather than scrolled.
    SetRedraw(FALSE);
    LCStaticPict::OnHScroll(code, pos, bar);
    SetRedraw(TRUE);
    Redraw();
    UpdateWindow();
}

bool LCStaticGraph::InClient(int x, int y) const
{
    // The strips under shown scroll bars do not count as client area, so clicks and moves over
    // them leave the graph alone.
    RECT r = AdjustedClientRect();
    if (m_bVScrollShown)
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (m_bHScrollShown)
        r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void LCStaticGraph::OnLButtonDown(int x, int y)
{
    if (InClient(x, y)) {
        // While paused, ReserveSamples turns the count to 0, so samples that arrive then are
        // dropped, not queued.
        m_bPaused = 1;
        Redraw();
    }
}

void LCStaticGraph::OnLButtonUp(int x, int y)
{
    if (InClient(x, y)) {
        m_bPaused = 0;
        Redraw();
    }
}

void LCStaticGraph::OnRButtonUp(int x, int y)
{
    if (InClient(x, y))
        SetViewMode(m_dwView + 1);
}

void LCStaticGraph::OnMouseMove(int x, int y)
{
    if (InClient(x, y))
        SetHover(1, x, y);
    else
        SetHover(0, -1, -1);
}

void LCStaticGraph::OnCaptureChanged()
{
    SetHover(0, -1, -1);
}

void LCStaticGraph::OnMouse(UINT message, int x, int y)
{
    switch (message) {
    case kLButtonDown: OnLButtonDown(x, y); break;
    case kLButtonUp: OnLButtonUp(x, y); break;
    case kRButtonUp: OnRButtonUp(x, y); break;
    case kMouseMove: OnMouseMove(x, y); break;
    default: break;
    }
}

void LCStaticGraph::OnMouseLeave()
{
    // Leaving the widget ends the hover in the same way as losing the capture.
    OnCaptureChanged();
}
