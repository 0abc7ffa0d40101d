/*
 * Draws horizontal level lines with short labels over a graph. OnDrawGraph walks the levels behind
 * m_pLevels and m_dwLevels and takes the row of each visible one from LevelRow. The two subclass
 * constructors point that pair at their embedded arrays, so the pointer and the count must change
 * together.
 */
#include "devicedlg/SCStaticGraphLevels.h"

#include <cmath>

#include "ui/LCGDIDC.h"

// The 1 added to the span keeps m_nMax just under the top edge. With a range of 0 to 99 and a plot
// 200 high, value 0 gives plotTop + 200 and value 50 gives plotTop + 100.
int SCStaticGraphLevels::LevelRow(int value, const RECT& plot, int plotTop) const
{
    const double span = static_cast<double>(m_nMax) - m_nMin + 1;
    const double y = (1.0 - (static_cast<double>(value) - m_nMin) / span) * (static_cast<double>(plot.bottom) - plot.top);
    return plotTop + static_cast<int>(std::trunc(y));
}

void SCStaticGraphLevels::OnDrawGraph(LCGDIDC& dc, const RECT&, const RECT&, const RECT&, const RECT& plot, int plotTop)
{
    dc.SetBkMode(TRANSPARENT);
    int x = plot.right - m_nTextSpacing;
    for (DWORD i = 0; i < m_dwLevels; ++i) {
        const SCStaticGraphLevel& level = m_pLevels[i];
        if (level.m_bHidden)
            continue;
        dc.SelectPen(level.m_clrLine, PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 1);
        const int y = LevelRow(level.m_nValue, plot, plotTop);
        dc.MoveTo(plot.left, y);
        dc.LineTo(plot.right, y);
        if (!level.m_pszLabel || !*level.m_pszLabel)
            continue;
        dc.SetTextColor(level.m_clrLine);
        RECT r{0, 0, 0, 0};
        // This call only measures the text, so that the rectangle below can end at x and rest its
        // bottom on the line.
        dc.DrawText(level.m_pszLabel, r, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP);
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        r = RECT{x - w, y + 1 - h, x, y + 1};
        dc.DrawText(level.m_pszLabel, r, DT_NOPREFIX | DT_NOCLIP);
        // Only a drawn label uses up width. With x at 199, spacing 1 and a label 10 wide, the next
        // label ends at 188.
        x -= w + m_nTextSpacing;
    }
}

void SCStaticGraphLevels::RedrawLevels()
{
    // One redraw paints all levels, so the first visible one ends the search.
    for (DWORD i = 0; i < m_dwLevels; ++i)
        if (!m_pLevels[i].m_bHidden) {
            Redraw();
            return;
        }
}

SCStaticGraphZebinMI::SCStaticGraphZebinMI()
{
    m_pLevels = m_aLevels;
    m_dwLevels = 3;
    const COLORREF colours[3] = {SCRgb(192, 32, 0), SCRgb(176, 144, 0), SCRgb(32, 128, 0)};
    const char* labels[3] = {"П", "М", "Б"};
    for (int i = 0; i < 3; ++i) {
        m_aLevels[i].m_clrLine = colours[i];
        m_aLevels[i].m_pszLabel = labels[i];
    }
}

SCStaticGraphSirvel::SCStaticGraphSirvel()
{
    m_pLevels = m_aLevels;
    m_dwLevels = 1;
    m_aLevels[0].m_clrLine = SCRgb(192, 0, 144);
    m_aLevels[0].m_pszLabel = "П";
}
