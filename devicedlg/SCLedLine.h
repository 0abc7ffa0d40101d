// LED lines: a row of up to 32 rectangular cells drawn into a picture control, lit from the bits
// of a device reply. SCLedLineQX21 lights cells by a mask (bit 0 the rightmost cell), SCLedLineQX31
// a bar of the first cells from the left, SCLedLineOmbrex two masks with labels and a legend, and
// SCLedLineQX21ModeF one of eleven positions with the middle pair marked.
#pragma once

#include <QFont>

#include "devicedlg/SCDevParItems.h"
#include "ui/LCStaticPict.h"

constexpr COLORREF SCRgb(BYTE r, BYTE g, BYTE b) { return r | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16; }

class SCLedLineQX21 : public LCStaticPict {
public:
    static constexpr int kMaxCells = 32;

    void PreSubclassWindow() override;
    void RecalcLayout() override;
    void DrawPict(LCGDIDC& dc) override;

    // At most 32 cells; the layout follows and the line is redrawn.
    void SetCount(int count);
    int GetCount() const { return m_nCount; }
    // The cell of bit i (an empty rectangle without a picture).
    const RECT& GetCellRect(int i) const { return m_Cells[i]; }

    COLORREF m_clrBackground = 0;
    COLORREF m_clrOff = SCRgb(80, 0, 0);
    COLORREF m_clrOn = SCRgb(255, 0, 0);
    COLORREF m_clrFrame = SCRgb(96, 0, 0);
    // Bit i lights cell i (SCLedLineQX31: the number of lit cells).
    DWORD m_dwMask = 0;
    int m_nGap = 2;
    int m_nCellWidth = 5;
    bool m_bFrame = true;

protected:
    // Cell k from the left spans x0 + k (w + g) .. + w, g .. bottom; fromRight numbers them from
    // the right.
    void Layout(int bottomReserve, bool fromRight);
    void DrawCell(LCGDIDC& dc, int i, bool lit);

    int m_nCount = 8;
    RECT m_Cells[kMaxCells] = {};
};

class SCLedLineQX31 : public SCLedLineQX21 {
public:
    void RecalcLayout() override;
    void DrawPict(LCGDIDC& dc) override;
};

class SCLedLineOmbrex : public SCLedLineQX21 {
public:
    SCLedLineOmbrex();
    void RecalcLayout() override;
    void DrawPict(LCGDIDC& dc) override;
    // The font of the labels and the legend.
    static QFont LabelFont();
    // The height of a line of that font, and the band at the bottom that holds the legend (15
    // pixels, or a line where that is taller).
    static int LabelLineHeight();
    int GetLegendTop() const;
    // Where label i is drawn: from just below its cell down to the legend (empty without a cell).
    RECT GetLabelRect(int i) const;

    COLORREF m_clrInterference = SCRgb(255, 255, 128);
    DWORD m_dwInterference = 0;
    // Labels under the cells, item i under cell i; null: none.
    const SCDevParItemTable* m_pLabels = nullptr;
};

class SCLedLineQX21ModeF : public SCLedLineQX21 {
public:
    static constexpr int kPositions = 11;
    static const BYTE kMasks[kPositions];
    static const COLORREF kColours[kPositions];

    void DrawPict(LCGDIDC& dc) override;

    // Clamped to 10; a new position lights its mask and redraws.
    void SetPosition(int position);
    void SetPosition0() { SetPosition(0); }
    void SetPosition1() { SetPosition(1); }
    void SetPosition9() { SetPosition(9); }
    // A device mode-F code: 0, 1 position 1; 4..10 position code - 2; 13, 14 position 9; others 10.
    void SetModeCode(unsigned code);
    static int PositionOfCode(unsigned code);
    int GetPosition() const { return m_nPosition; }

private:
    int m_nPosition = 0;
};
