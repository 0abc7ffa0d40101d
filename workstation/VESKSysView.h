// The scheme view of the installation document: the site's background with the scheme's segment
// lines over it, scrolled and magnified; the operator's mouse becomes segment commands of the frame.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <QRegion>

#include "foundation/LCFileStr.h"
#include "ui/LCBitmap.h"
#include "ui/LCGDILayer.h"
#include "ui/LCScrollLine.h"
#include "workstation/VESKSysDoc.h"
#include "workstation/alarms/PCSchemeOwner.h"
#include "workstation/scheme/PCScheme.h"

class CMainFrame;
class PCSchemeDlg;

// The frame's segment names as the scheme's segment list (empty without a frame).
class WSFrameSegmentList : public PCSchemeSegmentList {
public:
    DWORD GetSegmentCount() const override;
    const char* GetSegmentName(DWORD index) const override;
};

class CVESKSysView : public CView, public PCSchemeOwner {
    DECLARE_DYNAMIC(CVESKSysView)
public:
    // Loads the scheme file (its failure shows half a second after the window is made).
    CVESKSysView();
    ~CVESKSysView() override;

    PCSchemeBase* GetOwnerScheme() const override { return m_pScheme; }

    // The window part: what WM_CREATE does once the child frame stands in the frame's client area;
    // -1 when the frame windows are missing.
    int OnCreate();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnInitialUpdate() override;
    // Paints the composed picture (recomposing what is dirty first).
    void OnDraw(LCGDIDC& dc);

    bool IsPanningOrZooming() const;
    void RefreshHover();
    bool EnsureRectVisible(const RECT& picture, int margin);
    bool CenterRectVisible(const RECT& picture);
    // A state pen of one object changed: only its rectangle is recomposed and repainted.
    void InvalidateSchemeObject(int index);
    // The picture rectangle an object covers (position, layer offset and half its pen width added);
    // empty for an object without lines.
    RECT GetObjectPictureRect(int index) const;

    // Recomposes an area of a working bitmap: the background from the scroll position (its
    // bottom-right colour, or white, where it does not reach) and the scheme over it.
    static void ComposeArea(QImage& work, const QImage& background, PCSchemeBase* scheme, int scrollX, int scrollY,
                            const RECT& area);
    // Picture point of a client point.
    POINT ClientToPicture(POINT client) const;
    POINT PictureToClient(POINT picture) const;
    int GetScrollX() const { return m_ScrollRect.m_HLine.GetPos(); }
    int GetScrollY() const { return m_ScrollRect.m_VLine.GetPos(); }
    const RECT& GetPictureRect() const { return m_ScrollRect.m_rcView; }
    double GetZoom() const { return m_dZoom; }
    bool IsMagnifierOn() const { return m_bMagnifier; }
    int GetCursorMode() const { return m_nCursorMode; }
    const LCGDILayerHit& GetHover() const { return m_Hover; }
    // The position text of a hover record (Ctrl+move).
    std::string PositionText(const LCGDILayerHit& hit) const;
    // Length and angle part of the position text for a line in picture coordinates.
    static std::string LineMeasureText(LONG x1, LONG y1, LONG x2, LONG y2);
    // The lay-out of the side panels around the child frame, in the frame's client area.
    void LayoutSidePanels();
    LCBitmap& GetComposed() { return m_Work[0]; }
    const LCBitmap& GetBackground() const { return m_Background; }
    PCSchemeDlg& GetEditor() { return *m_pEditor; }

    // The scheme shown: the view's own, unless a caller puts another in its place (null: none).
    PCSchemeBase* m_pScheme = nullptr;
    // The composed picture must be rebuilt as a whole.
    bool m_bDirty = false;
    // Line drag of the editor: 0 none, 1 end point, 2 begin point, 3 the whole line.
    int m_nLineDrag = 0;
    LCGDILayerHit m_LineDragHit;

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;

private:
    friend class CVESKSysViewWidget;
    CMainFrame* Frame() const;
    void LoadBackground();
    void RecalcScroll();
    void Compose(const RECT& area);
    void DrawMagnifier(LCGDIDC& dc);
    void SetStatusText(const std::string& text);
    void SetCursorTo(UINT cursor);
    UINT OperabilityCursor(int object);
    void Capture(DWORD bit);
    void Uncapture(DWORD bit);
    void EndPress();
    void ActivateTop();
    void Repaint();
    void OnSchemeCheck();
    bool HitTest(POINT picture, LCGDILayerHit& hit) const;
    void OnLButtonDown(WPARAM keys, POINT pt);
    void OnLButtonUp(WPARAM keys, POINT pt);
    void OnRButtonDown(WPARAM keys, POINT pt);
    void OnRButtonUp();
    void OnMouseMove(WPARAM keys, POINT pt);
    void OnMouseWheel(int delta);
    void OnScroll(UINT message, WPARAM wParam, LPARAM lParam);
    void OnKeyDown(int vk);
    void OnKeyUp(int vk);
    void OnCaptureChanged();
    void OnWindowPosChanged(const WINDOWPOS* wp);
    void OnDestroy();

    UINT_PTR m_nCheckTimer = 0;
    DWORD m_dwCapture = 0;
    int m_nCursorMode = 0;
    UINT m_nCurrentCursor = 0;
    UINT m_nBaseCursor = IDC_ARROW;
    bool m_bPress = false;
    LCGDILayerHit m_PressHit;
    bool m_bPan = false;
    bool m_bPanStart = false;
    POINT m_PanPoint{0, 0};
    int m_nPanH = 0;
    int m_nPanV = 0;
    bool m_bScrollTracking = false;
    bool m_bReady = false;
    int m_nComposedH = 0;
    int m_nComposedV = 0;
    LCGDILayerHit m_Hover;
    LCFileStr m_Backgrounds;
    int m_nBackground = 0;
    LCScrollRect m_ScrollRect;
    LCBitmap m_Background;
    std::array<LCBitmap, 4> m_Work;
    double m_dZoom = 4.0;
    bool m_bMagnifier = false;
    POINT m_Magnifier{0, 0};
    bool m_bInfoShown = false;
    // Working-bitmap rectangles to recompose before the next paint (a state pen's object).
    QRegion m_Stale;
    WSFrameSegmentList m_Segments;
    std::unique_ptr<PCScheme> m_pOwnScheme;
    std::unique_ptr<PCSchemeDlg> m_pEditor;
};
