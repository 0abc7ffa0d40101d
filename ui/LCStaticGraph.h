// Scrolling graph: a picture control that plots a stream of integer samples, one column per sample,
// with grids, labels, arrowed axes, a cursor readout and status texts. Samples are shown in a
// sequential view (newest at the right end) or a cyclic one (written at a sweeping position with a
// cleared gap ahead of it). The left button held pauses it; the right button switches the view.
#pragma once

#include <string>

#include "foundation/LCCollectCSE.h"
#include "platform/WinTypes.h"
#include "ui/LCStaticPict.h"
#include "foundation/LCWndTimer.h"

// Sample states.
constexpr DWORD LCGRAPH_EMPTY = 0;
constexpr DWORD LCGRAPH_CLEARED = 1;
constexpr DWORD LCGRAPH_VALUE = 2;
constexpr DWORD LCGRAPH_SKIPPED = 3;

// View modes.
constexpr DWORD LCGRAPH_SEQUENTIAL = 0;
constexpr DWORD LCGRAPH_CYCLIC = 1;

class LCStaticGraphColorScheme {
public:
    virtual ~LCStaticGraphColorScheme() = default;

    COLORREF m_clrBackground = 0xE0E4E8;
    COLORREF m_clrGrid = 0x888888;
    COLORREF m_clrAxes = 0x000000;
    COLORREF m_clrCursor = 0xC0A000;
    COLORREF m_clrText = 0x000000;
    COLORREF m_clrCurve = 0xE03030;
    COLORREF m_clrSkipped = 0xB0B4B8;
};

class LCStaticGraph : public LCStaticPict {
public:
    LCStaticGraph();
    ~LCStaticGraph() override;

    void PreSubclassWindow() override;
    void DrawPict(LCGDIDC& dc) override;
    // Called after the axes are drawn, before the cursor and the texts.
    virtual void OnDrawGraph(LCGDIDC& dc, const RECT& bounds, const RECT& client, const RECT& visible, const RECT& plot,
                             int plotTop);

    void SetCapacity(DWORD n);
    DWORD GetCapacity() const { return m_aValues.GetCount(); }
    void AddValues(const BYTE* samples, DWORD count);
    void AddSkipped(DWORD count);
    void ClearValues();
    void SetViewMode(DWORD mode);
    void ShowMouseHint();
    void GetPlotRect(RECT& r) const;
    int HitSampleIndex(int clientX) const;
    void SetHover(BYTE flag, int x, int y);
    // The readout for array position p (-1: over a margin, the maximum shown).
    std::string GetReadoutText(int p) const;
    // Column of the newest sample (sequential) or of the sweep's end (cyclic).
    DWORD GetReferenceColumn() const;
    // Picture row of a value.
    int ValueToRow(int value, const RECT& plot) const;
    // Margins in use: a margin of -1 is worked out (left 16; right wide enough for the Y labels).
    int GetLeftMargin() const;
    int GetRightMargin() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A null bar means the graph's own horizontal bar (SB_RIGHT returns to the newest samples).
    void OnHScroll(UINT code, int pos, HWND bar) override;
    void OnTimer(UINT_PTR id);
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    void OnRButtonUp(int x, int y);
    void OnMouseMove(int x, int y);
    void OnCaptureChanged();

    LCWndTimer m_tmViewCaption;
    LCWndTimer m_tmHint;
    UINT m_nViewCaptionTicks = 30;
    int m_nLeftMargin = 16;
    int m_nRightMargin = 22;
    // Width of a Y label for an automatic right margin; -1: measured from the labels of the range.
    int m_nLabelWidth = -1;
    int m_nTopExtra = 0;
    int m_nBottomExtra = 0;
    int m_nLabelGap = 1;
    int m_nSamplesPerUnit = 1;
    int m_nMin = 0;
    int m_nMax = 1;
    int m_nXMajorStep = 1;
    int m_nXSubdiv = 2;
    int m_nXMinSpacing = -1;
    std::string m_strXMajorFormat = "%g";
    std::string m_strXMinorFormat = "%g";
    int m_nYMajor = 1;
    int m_nYSubdiv = 2;
    int m_nYMinSpacing = -1;
    std::string m_strYMajorFormat = "%i";
    std::string m_strYMinorFormat = "%i";
    int m_nXAxisBase = 0;
    std::string m_strXName;
    std::string m_strYName;
    int m_nArrowLength = 10;
    int m_nArrowHalfWidth = 3;
    int m_nArrowNotch = 1;
    BYTE m_bHover = 0;
    int m_nHoverX = -1;
    int m_nHoverY = -1;
    LCAint m_aValues;
    LCADWORD m_aStates;
    DWORD m_dwFill = 0;
    DWORD m_dwHead = 0;
    DWORD m_dwView = LCGRAPH_SEQUENTIAL;
    BYTE m_bPaused = 0;
    BYTE m_bNormalizeLabels = 0;
    DWORD m_dwGapWidth = 10;
    std::string m_strHint;
    LCStaticGraphColorScheme m_Colors;

protected:
    void OnMouse(UINT message, int x, int y) override;
    void OnMouseLeave() override;

private:
    DWORD ReserveSamples(DWORD& count, const BYTE** data);
    void FinishAdd(DWORD start, DWORD count);
    void Rotate(DWORD newStartOfOldHead);
    bool InClient(int x, int y) const;
    // Largest value among the samples in the plot's columns.
    bool MaxShownValue(int& best) const;
    int TextHeight() const;
    std::string FormatLabel(const std::string& format, double value, bool integer) const;
    void DrawLabel(LCGDIDC& dc, const std::string& text, int x, int y, int mode, int shiftNum = 0, int shiftDen = 1);
};
