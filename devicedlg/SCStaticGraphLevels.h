// Level graphs: the analog graph with horizontal level lines over its curve, each with its own
// colour, value, short label and visibility. The subclasses embed a fixed set of levels.
#pragma once

#include "devicedlg/SCLedLine.h"
#include "ui/LCStaticGraph.h"

class SCStaticGraphLevel {
public:
    virtual ~SCStaticGraphLevel() = default;

    COLORREF m_clrLine = SCRgb(248, 248, 248);
    int m_nValue = 0;
    const char* m_pszLabel = "";
    bool m_bHidden = false;
};

class SCStaticGraphLevels : public LCStaticGraph {
public:
    // Draws the visible levels after the curve; labels stand right to left in level order.
    void OnDrawGraph(LCGDIDC& dc, const RECT& bounds, const RECT& client, const RECT& visible, const RECT& plot,
                     int plotTop) override;
    // Redraws when at least one level is visible.
    void RedrawLevels();
    // The picture row of a level value (not clamped).
    int LevelRow(int value, const RECT& plot, int plotTop) const;

    SCStaticGraphLevel* GetLevels() const { return m_pLevels; }
    DWORD GetLevelCount() const { return m_dwLevels; }
    SCStaticGraphLevel& Level(DWORD i) const { return m_pLevels[i]; }

    // Horizontal spacing of the labels.
    int m_nTextSpacing = 1;

protected:
    SCStaticGraphLevel* m_pLevels = nullptr;
    DWORD m_dwLevels = 0;
};

// "П" positive, "М" small and "Б" big threshold.
class SCStaticGraphZebinMI : public SCStaticGraphLevels {
public:
    SCStaticGraphZebinMI();
    SCStaticGraphLevel m_aLevels[3];
};

class SCStaticGraphSirvel : public SCStaticGraphLevels {
public:
    SCStaticGraphSirvel();
    SCStaticGraphLevel m_aLevels[1];
};
