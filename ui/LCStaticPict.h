// Picture control: an owner-drawn static control that shows an off-screen picture of any size,
// double-buffered, with its own scroll bars when the picture is larger than the control. The
// picture is drawn by the owner (on its subscribed message) or by a derived class (DrawPict).
#pragma once

#include "platform/WinTypes.h"
#include "ui/LCBitmap.h"
#include "ui/LCGDIDC.h"
#include "foundation/LCHWNDMessages.h"
#include "ui/LCScrollBar.h"
#include "ui/LCStatic.h"

constexpr UINT LCSTATICPICT_VSCROLL_ID = 9991;
constexpr UINT LCSTATICPICT_HSCROLL_ID = 9992;

class LCStaticPict : public LCStatic {
public:
    LCStaticPict();
    ~LCStaticPict() override;

    virtual void RecalcLayout() {}
    virtual void DrawPict(LCGDIDC& dc);
    virtual void DrawOverlay(LCGDIDC&) {}

    // Makes the picture a bitmap of that size (kept, and only marked for redrawing, when the size
    // is unchanged); false when it cannot be made.
    bool CreatePict(int width, int height);
    bool DeletePict();
    bool HasPict() const { return !m_Pict.IsNull(); }
    LCBitmap& GetPict() { return m_Pict; }

    void UpdateScrollBars();
    void ShowVScrollBar();
    void ShowHScrollBar();
    void SetupScrollBar(bool vertical);
    void HideScrollBars();
    void DestroyScrollBars();
    void SetVScrollStyle(DWORD style);
    void SetHScrollStyle(DWORD style);

    int GetHScrollPos() const;
    int GetVScrollPos() const;
    void GetPictRect(RECT& r) const;
    void GetVisiblePictRect(RECT& r) const;
    void GetPictBounds(RECT& r) const;

    // Marks the picture for redrawing and invalidates the control without erasing.
    void Redraw();
    // The owner-draw entry: paints the control through the painter.
    void DrawItem(QPainter& painter);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Scroll messages of the control's own bars.
    virtual void OnVScroll(UINT code, int pos, HWND bar);
    virtual void OnHScroll(UINT code, int pos, HWND bar);

    LCBitmap m_Pict;
    LCScrollBar m_VScroll;
    LCScrollBar m_HScroll;
    LCHWNDMessage m_OwnerDraw;
    DWORD m_dwVScrollStyle = 0;
    DWORD m_dwHScrollStyle = 0;
    BYTE m_bVScrollShown = 0;
    BYTE m_bHScrollShown = 0;
    BYTE m_bPictDirty = 0;
    BYTE m_bFitToControl = 0;

protected:
    void OnPaint(QPainter& painter) override;
    void OnSizeChanged() override;
    void OnScroll(bool vertical, UINT code, int pos);
    // Client rectangle after AdjustClientRect.
    RECT AdjustedClientRect() const;

private:
    void PlaceBar(bool vertical);
};
