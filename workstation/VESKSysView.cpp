/*
 * Shows the scheme over a background picture in a scrollable view, and arranges the child frame
 * and the side panels around it. A paint goes from the widget to OnDraw, which brings the first
 * working bitmap up to date through Compose and copies it to the window; the magnifier works on
 * the other two bitmaps. A dirty flag or a changed scroll position recomposes everything, while
 * InvalidateSchemeObject only collects stale rectangles. Picture coordinates less the scroll
 * position give working-bitmap coordinates, and adding the view's corner gives client ones.
 * OnInitialUpdate must run first, since drawing and resizing wait for m_bReady.
 */
#include "workstation/VESKSysView.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "foundation/LCFileName.h"
#include "platform/PlatformFile.h"
#include "platform/SystemMetrics.h"
#include "ui/CMDIFrameWnd.h"
#include "ui/CWinApp.h"
#include "ui/LCGDIDC.h"
#include "workstation/MainFrm.h"
#include "workstation/PCSchemeDlg.h"
#include "workstation/VESKSys.h"

IMPLEMENT_DYNAMIC(CVESKSysView, CView)

namespace {
constexpr UINT kBackground1 = 60005;
constexpr UINT kBackground2 = 60006;
constexpr UINT_PTR kCheckTimer = 1;
constexpr UINT kCheckPeriod = 500;
// This width and the height below repeat VESK_ACTION_BAR_WIDTH and VESK_STRIP_HEIGHT, which
// PlaceSidePanels uses. Change them together, or the child frame jumps at the first resize.
constexpr int kActionBarWidth = 332;
constexpr int kStripHeight = 73;
constexpr BYTE kMagnifierAlpha = 192;
constexpr COLORREF kMagnifierFrame = RGB(0, 160, 192);
const char* const kNoBackground = "Фоновое изображение схемы не загружено: участки показаны на белом фоне.";
}  // namespace

// The view's widget: paints through the view and keeps no background of its own.
class CVESKSysViewWidget : public QWidget {
public:
    CVESKSysViewWidget(CVESKSysView* view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        // Qt no longer erases the background, so paintEvent has to cover the whole exposed area
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // OnDraw may return without drawing, so the white fill is what shows until the view is
        // ready.
        painter.fillRect(event->rect(), Qt::white);
        LCGDIDC dc(painter, width(), height());
        m_view->OnDraw(dc);
    }

private:
    CVESKSysView* m_view;
};

DWORD WSFrameSegmentList::GetSegmentCount() const
{
    // The frame is looked up at each call and no pointer is kept; without a main frame the list is
    // simply empty.
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return frame ? frame->GetBus().GetSegments().GetCount() : 0;
}

const char* WSFrameSegmentList::GetSegmentName(DWORD index) const
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    const LCPTPIPSegment* seg = frame ? frame->GetBus().GetSegments().GetSegment(index) : nullptr;
    return seg ? seg->GetName().c_str() : "";
}

CVESKSysView::CVESKSysView()
{
    // The order counts: m_nBackground is an index into this list, and LoadBackground looks the
    // picture's file up by it.
    m_Backgrounds.AddResourceStr(kBackground1);
    m_Backgrounds.AddResourceStr(kBackground2);
    m_pOwnScheme = std::make_unique<PCScheme>(m_Segments);
    m_pScheme = m_pOwnScheme.get();
    m_pEditor = std::make_unique<PCSchemeDlg>(this);
}

CVESKSysView::~CVESKSysView()
{
    // The editor, then the scheme, then the bitmaps and the scroll area (members, in reverse order).
    m_pEditor.reset();
    // Cleared before its owner frees the scheme; the drawing and rectangle code tests this pointer
    // for null.
    m_pScheme = nullptr;
    m_pOwnScheme.reset();
    if (GetSafeHwnd())
        DestroyWindow();
}

QWidget* CVESKSysView::CreateViewWidget(QWidget* parent)
{
    return new CVESKSysViewWidget(this, parent);
}

CMainFrame* CVESKSysView::Frame() const
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

void CVESKSysView::OnInitialUpdate()
{
    // The child frame stands in the frame's client area only now: the window's creation work runs here.
    EnableMouseMessages();
    OnCreate();
}

int CVESKSysView::OnCreate()
{
    CWndWidget* child = GetParent();
    CMainFrame* frame = Frame();
    // On this way out m_bReady stays false and no timer starts. OnInitialUpdate ignores the
    // result, so the view just stays blank.
    if (!child || !frame || !frame->GetMDIClient())
        return -1;
    // Comes before LoadBackground, which takes the size of the working bitmaps from the client
    // area this call settles.
    LayoutSidePanels();
    m_ScrollRect.m_VLine.SetOwner(GetSafeHwnd(), GetWidget());
    m_ScrollRect.m_VLine.SetID(1);
    m_ScrollRect.m_VLine.SetStyle(WS_CHILD | SBS_VERT | SBS_RIGHTALIGN);
    m_ScrollRect.m_HLine.SetOwner(GetSafeHwnd(), GetWidget());
    m_ScrollRect.m_HLine.SetID(2);
    m_ScrollRect.m_HLine.SetStyle(WS_CHILD | SBS_BOTTOMALIGN);
    LoadBackground();
    // Set only now, so the size changes made by the layout above don't reach the bitmap code in
    // OnWindowPosChanged.
    m_bReady = true;
    frame->RefreshAllSegmentStates();
    if (!m_Work[0].IsNull())
        m_bDirty = true;
    Invalidate(FALSE);
    // The scheme's load result is checked after the start-up work, from the message loop.
    // OnSchemeCheck stops the timer, so the check runs once.
    if (m_nCheckTimer == 0)
        m_nCheckTimer = ::SetTimer(GetSafeHwnd(), kCheckTimer, kCheckPeriod, nullptr);
    return 0;
}

void CVESKSysView::LayoutSidePanels()
{
    CWndWidget* child = GetParent();
    CMainFrame* frame = Frame();
    QWidget* client = frame ? frame->GetMDIClient() : nullptr;
    if (!child || !client)
        return;
    const int width = client->width();
    const int height = client->height();
    // The clock panel (bottom right), the alarm strip (bottom, beside the clock) and the action bar
    // (left column) are the document's; the child frame takes the rest and stays there.
    if (auto* doc = dynamic_cast<CVESKSysDoc*>(GetDocument()))
        doc->CreateSidePanels(client, frame);
    const int actionBarWidth = kActionBarWidth;
    const int stripHeight = kStripHeight;
    if (QWidget* w = child->GetWidget(); w && w->isMaximized())
        child->ShowWindow(SW_RESTORE);
    child->SetWindowPos(nullptr, actionBarWidth, 0, width - actionBarWidth, height - stripHeight,
                        SWP_NOOWNERZORDER | SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE);
    // Must come last: a locked frame turns down moves and sizes, and the SetWindowPos above would
    // have no effect.
    if (auto* childFrame = dynamic_cast<CChildFrame*>(child))
        childFrame->LockPosition();
}

void CVESKSysView::LoadBackground()
{
    std::string folder;
    if (CVESKSysApp* app = GetVESKSysApp())
        app->GetAppFolder(folder);
    // The cast lets one comparison refuse negative indexes too: -1 becomes 4294967295, which is
    // beyond the count.
    const char* entry = static_cast<DWORD>(m_nBackground) < m_Backgrounds.GetCount()
                            ? m_Backgrounds.GetStr(static_cast<DWORD>(m_nBackground))
                            : "";
    LCFileName path(folder, entry ? entry : "");
    path.Normalize();
    const bool loaded = m_Background.LoadFromFile(PlatformNativePath(path.GetPath()));
    // A failed load also drops the earlier picture, so the view never shows a background that
    // doesn't belong to the current index.
    if (!loaded)
        m_Background.DeleteObject();
    RECT rc;
    GetClientRect(&rc);
    LONG contentW = m_Background.GetWidth();
    LONG contentH = m_Background.GetHeight();
    if (!loaded && m_pScheme) {
        // Without a background the scroll area still reaches every segment.
        for (DWORD i = 0; i < m_pScheme->GetObjectCount(); ++i) {
            // Ten pixels are left beyond the outermost segment: a rectangle ending at 1490 makes
            // the content 1500 wide.
            const RECT r = GetObjectPictureRect(static_cast<int>(i));
            contentW = std::max(contentW, r.right + 10);
            contentH = std::max(contentH, r.bottom + 10);
        }
    }
    m_ScrollRect.m_HLine.SetContentExtent(contentW);
    m_ScrollRect.m_VLine.SetContentExtent(contentH);
    m_ScrollRect.SetViewSize(RectWidth(rc), RectHeight(rc));
    // Works from the two content extents and the view size, so it follows all three.
    m_ScrollRect.UpdateLayout();
    // Without a background the segments are still drawn, on white.
    for (LCBitmap& work : m_Work) {
        // At least 1 x 1, so that a client area of no size still gives valid bitmaps.
        if (!work.CreateCompatibleBitmap(std::max<LONG>(1, RectWidth(rc)), std::max<LONG>(1, RectHeight(rc)))) {
            // All three bitmaps exist or none does: elsewhere m_Work[0].IsNull() stands for the
            // whole set.
            for (LCBitmap& w : m_Work)
                w.DeleteObject();
            return;
        }
        work.GetImage().fill(Qt::white);
    }
    if (CWndWidget* child = GetParent())
        child->SetWindowText("Схема объекта");
    if (!loaded)
        SetStatusText(kNoBackground);
    m_bDirty = true;
    Invalidate(FALSE);
}

// Only the view size is renewed; the content extents stay as LoadBackground set them.
void CVESKSysView::RecalcScroll()
{
    RECT rc;
    GetClientRect(&rc);
    m_ScrollRect.SetViewSize(RectWidth(rc), RectHeight(rc));
    m_ScrollRect.UpdateLayout();
}

// With the view's left edge at 0 and a scroll of 300, client x 50 is picture x 350.
// PictureToClient is the exact inverse.
POINT CVESKSysView::ClientToPicture(POINT client) const
{
    return POINT{client.x - m_ScrollRect.m_rcView.left + GetScrollX(), client.y - m_ScrollRect.m_rcView.top + GetScrollY()};
}

POINT CVESKSysView::PictureToClient(POINT picture) const
{
    return POINT{picture.x - GetScrollX() + m_ScrollRect.m_rcView.left, picture.y - GetScrollY() + m_ScrollRect.m_rcView.top};
}

void CVESKSysView::Compose(const RECT& area)
{
    ComposeArea(m_Work[0].GetImage(), m_Background.GetImage(), m_pScheme, GetScrollX(), GetScrollY(), area);
}

// Composes one area, given in working-bitmap coordinates: background first, then the scheme. A
// partial area is built in an image of its own size and copied in at the end, so nothing drawn for
// it can spill onto neighbouring pixels that are still valid.
void CVESKSysView::ComposeArea(QImage& work, const QImage& bg, PCSchemeBase* scheme, int scrollX, int scrollY, const RECT& area)
{
    const QRect r = QRect(area.left, area.top, RectWidth(area), RectHeight(area)).intersected(work.rect());
    if (r.isEmpty())
        return;
    // The picture point that falls on the target's top left pixel: with a scroll of 300 and an
    // area starting at 20, h is 320.
    const int h = scrollX + r.x();
    const int v = scrollY + r.y();
    const bool whole = r == work.rect();
    QImage part = whole ? QImage() : QImage(r.size(), work.format());
    QImage& target = whole ? work : part;
    // A background smaller than the bitmap leaves a margin, which takes the colour of the
    // background's bottom right pixel. The fill is also needed because a new QImage holds
    // undefined pixels.
    if (bg.width() < work.width() || bg.height() < work.height())
        target.fill(bg.isNull() ? QColor(Qt::white) : bg.pixelColor(bg.width() - 1, bg.height() - 1));
    LCGDIDC dc(target);
    if (!bg.isNull())
        dc.BitBlt(0, 0, std::min(target.width(), bg.width() - h), std::min(target.height(), bg.height() - v), bg, h, v);
    if (scheme) {
        LCGDIPaintCallbacks callbacks;
        // A highlighted segment blinks: odd counts are drawn with a black pen, even ones in its
        // own colour.
        callbacks.style = [](LCGDIStyleInfo& info) {
            const DWORD counter = info.pObject->m_dwHighlightCount;
            if (counter != 0 && (counter & 1) != 0)
                info.pen.m_Brush.m_clrColor = RGB(0, 0, 0);
        };
        callbacks.afterPaint = [](const LCGDIAfterPaintInfo& info) {
            const LCGDIObject* o = info.pObject;
            const long counter = static_cast<long>(o->m_dwHighlightCount);
            const long total = static_cast<long>(o->m_dwHighlight);
            // Totals below 2 get no ring, and a total of 2 is kept out of the division below,
            // where total - 2 would be zero.
            if (counter == 0 || total < 2 || !o->m_pBlock || !o->m_pPen)
                return;
            RECT b;
            o->m_pBlock->GetBoundRect(b);
            const int cx = b.left + (b.right - b.left) / 2 + o->m_nX + info.pOrigin->x;
            const int cy = b.top + (b.bottom - b.top) / 2 + o->m_nY + info.pOrigin->y;
            // The ring closes in on the segment as the counter falls. For a total of 20, counter
            // 19 gives 190, counter 10 gives 190 - 9 * 180 / 18 = 100, and counter 1 gives 10.
            const long radius = total == 2 ? 190 : 190 - (total - counter - 1) * 180 / (total - 2);
            QPainter& p = info.pDC->Painter();
            p.save();
            p.setPen(LCGDIMakeQPen(LCGDIPen(o->m_pPen->m_dwStyle, 2, LCGDIBrush(BS_SOLID, o->m_pPen->m_Brush.m_clrColor, 0))));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPoint(cx, cy), static_cast<int>(radius), static_cast<int>(radius));
            p.restore();
        };
        scheme->Draw(dc, nullptr, h, v, &callbacks);
    }
    if (!whole) {
        QPainter p(&work);
        // Source mode replaces the old pixels, alpha included, instead of blending the new ones
        // over them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(r.topLeft(), part);
    }
}

// Expects the plain picture already in the target. The enlarged part is laid over all of it at
// about 75% opacity (192 / 255), so the plain picture shows through, and a dashed frame marks the
// part being enlarged.
void CVESKSysView::DrawMagnifier(LCGDIDC& out)
{
    const QImage& base = m_Work[0].GetImage();
    m_Work[2].GetImage() = base.copy();
    const double z = m_dZoom;
    const int W = base.width();
    const int H = base.height();
    const double cx = m_Magnifier.x - GetScrollX();
    const double cy = m_Magnifier.y - GetScrollY();
    // Chosen so that the point under the magnifier keeps its place. With a width of 800, zoom 2
    // and cx 600, the source starts at 300 and is 400 wide, and (600 - 300) * 2 is 600 again.
    RECT src{static_cast<LONG>((1 - 1 / z) * cx), static_cast<LONG>((1 - 1 / z) * cy), 0, 0};
    src.right = src.left + static_cast<LONG>(W / z);
    src.bottom = src.top + static_cast<LONG>(H / z);
    m_ScrollRect.ClampRect(src);
    QPainter& p = out.Painter();
    p.save();
    p.setOpacity(kMagnifierAlpha / 255.0);
    p.drawImage(QRect(0, 0, W, H), m_Work[2].GetImage(), QRect(src.left, src.top, RectWidth(src), RectHeight(src)));
    p.setOpacity(1.0);
    QPen frame = LCGDIMakeQPen(LCGDIPen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 1, LCGDIBrush(BS_SOLID, kMagnifierFrame, 0)));
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen reaches one pixel past its width and height, hence the
    // - 1.
    p.drawRect(QRect(src.left, src.top, RectWidth(src) - 1, RectHeight(src) - 1));
    p.restore();
}

void CVESKSysView::OnDraw(LCGDIDC& dc)
{
    // The document gives the view its place once it is open; nothing is drawn before the window is ready.
    const auto* doc = dynamic_cast<const CVESKSysDoc*>(GetDocument());
    if (!doc || !doc->IsOpened() || !m_bReady || m_Work[0].IsNull())
        return;
    const int h = GetScrollX();
    const int v = GetScrollY();
    // The bitmap holds just the part visible at the composed scroll position, so any scroll makes
    // all of it out of date.
    if (m_bDirty || h != m_nComposedH || v != m_nComposedV) {
        Compose(RECT{0, 0, m_Work[0].GetWidth(), m_Work[0].GetHeight()});
        m_bDirty = false;
        // The full composition has covered the waiting rectangles as well.
        m_Stale = QRegion();
        m_nComposedH = h;
        m_nComposedV = v;
    } else if (!m_Stale.isEmpty()) {
        for (const QRect& r : m_Stale)
            Compose(RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
        m_Stale = QRegion();
    }
    const RECT& view = m_ScrollRect.m_rcView;
    const LCBitmap* shown = &m_Work[0];
    if (m_bMagnifier && m_dZoom > 1) {
        // The magnifier draws on a copy: the first bitmap has to stay plain, because later stale
        // rectangles are patched into it.
        m_Work[1].GetImage() = m_Work[0].GetImage().copy();
        LCGDIDC mem(m_Work[1]);
        DrawMagnifier(mem);
        shown = &m_Work[1];
    }
    // The working bitmaps never shrink and may be larger than the view, so the copy is cut to the
    // smaller size.
    dc.BitBlt(view.left, view.top, std::min<int>(shown->GetWidth(), RectWidth(view)),
              std::min<int>(shown->GetHeight(), RectHeight(view)), shown->GetImage(), 0, 0);
    if (m_ScrollRect.m_bCorner)
        dc.FillSolidRect(m_ScrollRect.m_rcCorner, GetSysColor(COLOR_BTNFACE));
}

RECT CVESKSysView::GetObjectPictureRect(int index) const
{
    RECT r{0, 0, 0, 0};
    // A bad index or an object without a shape gives an empty rectangle, which
    // InvalidateSchemeObject takes as nothing to do.
    if (!m_pScheme || index < 0 || static_cast<DWORD>(index) >= m_pScheme->GetObjectCount())
        return r;
    const LCGDIObject* o = m_pScheme->GetObject(static_cast<DWORD>(index));
    if (!o || !o->m_pBlock || o->m_pBlock->GetCount() == 0)
        return r;
    o->m_pBlock->GetBoundRect(r);
    const LONG dx = o->m_nX + m_pScheme->m_SegmentLayer.m_nOriginX;
    const LONG dy = o->m_nY + m_pScheme->m_SegmentLayer.m_nOriginY;
    // Half the pen's width plus two spare pixels on each side. A pen 7 wide gives 3 + 2 = 5, so a
    // shape from 100 to 200 becomes 95 to 206, the extra 1 making the far edge exclusive.
    const LONG grow = (o->m_pPen ? static_cast<LONG>(o->m_pPen->m_dwWidth) / 2 : 0) + 2;
    return RECT{r.left + dx - grow, r.top + dy - grow, r.right + dx + grow + 1, r.bottom + dy + grow + 1};
}

void CVESKSysView::InvalidateSchemeObject(int index)
{
    const RECT r = GetObjectPictureRect(index);
    if (RectWidth(r) <= 0 || RectHeight(r) <= 0 || !GetWidget())
        return;
    // Working-bitmap coordinates, then the client's; a rectangle out of sight costs nothing. The
    // rectangles invalidated in one turn of the event loop are recomposed and painted together.
    const QRect work = QRect(r.left - GetScrollX(), r.top - GetScrollY(), RectWidth(r), RectHeight(r))
                           .intersected(m_Work[0].GetImage().rect());
    if (work.isEmpty())
        return;
    // These rectangles hold for the current scroll position only. If the view scrolls before the
    // next paint, OnDraw composes everything and discards them.
    m_Stale += work;
    // Under the magnifier the segment shows enlarged elsewhere: the whole zoomed view is painted anew.
    if (m_bMagnifier && m_dZoom > 1) {
        const RECT& view = m_ScrollRect.m_rcView;
        GetWidget()->update(QRect(view.left, view.top, RectWidth(view), RectHeight(view)));
        return;
    }
    GetWidget()->update(work.translated(m_ScrollRect.m_rcView.left, m_ScrollRect.m_rcView.top));
}

bool CVESKSysView::EnsureRectVisible(const RECT& picture, int margin)
{
    // Both directions are scrolled before the results are tested, so a horizontal move can't skip
    // the vertical one. Nothing is repainted here; true tells the caller that the view moved.
    const int dh = m_ScrollRect.m_HLine.EnsureVisible(margin, picture.left, picture.right);
    const int dv = m_ScrollRect.m_VLine.EnsureVisible(margin, picture.top, picture.bottom);
    return dh != 0 || dv != 0;
}

bool CVESKSysView::CenterRectVisible(const RECT& picture)
{
    return m_ScrollRect.CenterRect(picture);
}

bool CVESKSysView::IsPanningOrZooming() const
{
    // A pan counts only when both of its flags are set, while the magnifier counts as long as it
    // is on.
    return m_bScrollTracking || (m_bPan && m_bPanStart) || m_bMagnifier;
}

void CVESKSysView::SetStatusText(const std::string& text)
{
    if (CMainFrame* frame = Frame())
        frame->GetStatusBar().SetPaneText(0, text.c_str());
}

void CVESKSysView::Repaint()
{
    // Invalidate alone would wait for the event loop; UpdateWindow has the paint done at once.
    Invalidate(FALSE);
    UpdateWindow();
}

void CVESKSysView::OnSchemeCheck()
{
    ::KillTimer(GetSafeHwnd(), kCheckTimer);
    // The timer is stopped before the message box opens, because the box runs its own message loop
    // and a further tick would open a second one.
    m_nCheckTimer = 0;
    if (!m_pScheme || !m_pScheme->m_bError)
        return;
    MessageBoxA(nullptr, m_pScheme->m_strResult.c_str(), "Схема не загружена", MB_TOPMOST | MB_TASKMODAL | MB_ICONERROR);
    // The program ends as a failed start: a supervisor sees a non-zero exit status.
    if (CWinApp* app = AfxGetApp())
        app->m_nExitCode = 1;
    // Fetched only after the box has closed, as the frame may have gone in the meantime; the
    // window check is there for the same reason.
    CMainFrame* frame = Frame();
    if (frame && IsWindow(frame->GetSafeHwnd()) && frame->PrepareClose())
        frame->DestroyWindow();
}

void CVESKSysView::OnWindowPosChanged(const WINDOWPOS* wp)
{
    // Pure moves change nothing here, and before m_bReady the bitmaps are still LoadBackground's
    // work.
    if (!wp || (wp->flags & SWP_NOSIZE) || !m_bReady)
        return;
    RecalcScroll();
    // The window manager may size the frame after the view was made: working bitmaps smaller than
    // the client area grow to it (they never shrink), else part of the view would stay blank.
    RECT rc;
    GetClientRect(&rc);
    if (m_Work[0].IsNull() || (RectWidth(rc) <= m_Work[0].GetWidth() && RectHeight(rc) <= m_Work[0].GetHeight()))
        return;
    // Each side grows on its own: a bitmap of 800 x 600 and a client area of 900 x 500 give 900 x
    // 600.
    const LONG w = std::max<LONG>(RectWidth(rc), m_Work[0].GetWidth());
    const LONG h = std::max<LONG>(RectHeight(rc), m_Work[0].GetHeight());
    for (LCBitmap& work : m_Work) {
        if (!work.CreateCompatibleBitmap(w, h)) {
            for (LCBitmap& other : m_Work)
                other.DeleteObject();
            return;
        }
        work.GetImage().fill(Qt::white);
    }
    // The new bitmaps are blank, so patching stale rectangles would not be enough.
    m_bDirty = true;
    Invalidate(FALSE);
}

void CVESKSysView::OnDestroy()
{
    if (m_nCheckTimer) {
        ::KillTimer(GetSafeHwnd(), kCheckTimer);
        m_nCheckTimer = 0;
    }
    // Closing during a drag would otherwise leave the mouse captured by a window that is going
    // away.
    if (GetCapture() == GetSafeHwnd())
        ReleaseCapture();
    m_pEditor->DestroyWindow();
    // The panels are children of the frame's client area, not of this view, so they would not go
    // with its window.
    if (auto* doc = dynamic_cast<CVESKSysDoc*>(GetDocument()))
        doc->DestroySidePanels();
}
