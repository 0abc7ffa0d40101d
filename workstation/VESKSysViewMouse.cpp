// The scheme view's mouse, keys, scrolling and messages.
#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

#include <cmath>

#include "bus/core/LCPTPIPDevice.h"
#include "platform/Format.h"
#include "ui/CCtlCommon.h"
#include "workstation/MainFrm.h"
#include "workstation/PCSchemeDlg.h"
#include "workstation/VESKSysView.h"

namespace {
// Each reason for holding the mouse has its own bit in m_dwCapture, so ending one reason does not
// release the window capture while another still needs it.
constexpr DWORD kCaptureLeft = 0x1;
constexpr DWORD kCaptureRight = 0x2;
constexpr DWORD kCaptureOver = 0x8;
constexpr int kWheelStep = 25;

POINT PointOf(LPARAM lParam)
{
    // The macros keep the sign: with the mouse captured, a point left of or above the window
    // arrives as a negative coordinate.
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

bool Contains(const RECT& r, POINT p)
{
    // The right and bottom edges are outside: a rectangle from 0 to 100 holds 99 but not 100.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
}  // namespace

// Messages go to the view's own handlers first and then on to CView; only timer 1 ends here with
// 0.
LRESULT CVESKSysView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY: OnDestroy(); break;
    case WM_VSCROLL:
    case WM_HSCROLL: OnScroll(message, wParam, lParam); break;
    case WM_KEYDOWN: OnKeyDown(static_cast<int>(wParam)); break;
    case WM_KEYUP: OnKeyUp(static_cast<int>(wParam)); break;
    case WM_CAPTURECHANGED: OnCaptureChanged(); break;
    case WM_LBUTTONDOWN: OnLButtonDown(wParam, PointOf(lParam)); break;
    case WM_LBUTTONUP: OnLButtonUp(wParam, PointOf(lParam)); break;
    case WM_MBUTTONDOWN:
        if (CMainFrame* frame = Frame())
            frame->OpenDevicePanel();
        break;
    case WM_RBUTTONDOWN: OnRButtonDown(wParam, PointOf(lParam)); break;
    case WM_RBUTTONUP: OnRButtonUp(); break;
    case WM_MOUSEMOVE: OnMouseMove(wParam, PointOf(lParam)); break;
    // The cast to SHORT keeps the direction: one notch back arrives as 0xFF88 and must become
    // -120, not 65416.
    case WM_MOUSEWHEEL: OnMouseWheel(static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam)))); break;
    case WM_MOUSEHWHEEL: {
        // Whole notches only: a delta of 240 gives 2 notches and so a scroll of 50, while anything
        // under WHEEL_DELTA gives 0.
        const int notches = static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))) / WHEEL_DELTA;
        if (m_ScrollRect.m_HLine.ScrollBy(notches * kWheelStep) != 0)
            Repaint();
        break;
    }
    case WM_TIMER:
        if (wParam == 1) {
            OnSchemeCheck();
            return 0;
        }
        break;
    case WM_WINDOWPOSCHANGED: OnWindowPosChanged(reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    // Forgetting the cached cursor makes the next SetCursorTo apply its cursor again, even if it
    // is the same one.
    case WM_SETCURSOR: m_nCurrentCursor = 0; break;
    default: break;
    }
    return CView::WindowProc(message, wParam, lParam);
}

void CVESKSysView::SetCursorTo(UINT cursor)
{
    // Both the cached id and the cursor really in place must match before the call is skipped.
    if (m_nCurrentCursor == cursor && GetCursorId() == cursor)
        return;
    m_nCurrentCursor = cursor;
    SetCursor(cursor);
}

// Chooses the hand for a segment the operator may switch now and the "no" cursor otherwise.
// Without a frame, or with a negative index, there is nothing to ask, so the answer is "no".
UINT CVESKSysView::OperabilityCursor(int object)
{
    CMainFrame* frame = Frame();
    if (!frame || object < 0)
        return IDC_NO;
    PCAlarmMsgData rec;
    frame->FillSegmentMsgData(object, rec);
    // A record still in a negative state after the fill counts as not operable, as does one
    // without manual control or with its remote segment offline.
    if (rec.m_nState < 0 || !frame->IsManualControlAllowed(rec) || frame->IsRemoteSegmentOffline(rec.m_strSource))
        return IDC_NO;
    if (rec.m_nChanelKind == static_cast<LONG>(LCPTPIPDevice::KindOutput) && rec.m_nState == 0)
        return IDC_NO;
    return frame->IsSegmentOperable(rec.m_strSource) ? IDC_HAND : IDC_NO;
}

// The window capture is taken only with the first bit; later reasons just add theirs. Pair each
// call with Uncapture of the same bit.
void CVESKSysView::Capture(DWORD bit)
{
    if (m_dwCapture == 0 && GetCapture() != GetSafeHwnd())
        SetCapture(GetSafeHwnd());
    m_dwCapture |= bit;
}

void CVESKSysView::Uncapture(DWORD bit)
{
    // The bit goes before the test, so the capture is released only when the last reason ends, and
    // only if this window still holds it.
    m_dwCapture &= ~bit;
    if (m_dwCapture == 0 && GetCapture() == GetSafeHwnd())
        ReleaseCapture();
}

// Forgets the pressed segment. Cursor mode 1 belongs to the press and returns to 0; mode 2 belongs
// to panning and is left for the code that ends the pan.
void CVESKSysView::EndPress()
{
    m_bPress = false;
    m_PressHit = LCGDILayerHit();
    if (m_nCursorMode == 1)
        m_nCursorMode = 0;
}

void CVESKSysView::ActivateTop()
{
    if (auto* doc = dynamic_cast<CVESKSysDoc*>(GetDocument()))
        if (QWidget* clock = doc->m_CurrentDateTime.GetWidget())
            clock->raise();
    // The focus is needed for the view to get the Escape, Ctrl and F12 keys handled below.
    if (QWidget* w = GetWidget()) {
        w->window()->activateWindow();
        w->setFocus();
    }
}

bool CVESKSysView::HitTest(POINT picture, LCGDILayerHit& hit) const
{
    // The record is reset and given the point before the test, so a miss still carries the
    // position for the status text.
    hit = LCGDILayerHit();
    hit.x = picture.x;
    hit.y = picture.y;
    return m_pScheme && m_pScheme->m_SegmentLayer.HitTest(picture, hit, 0, 0);
}

void CVESKSysView::OnLButtonDown(WPARAM keys, POINT pt)
{
    ActivateTop();
    if (!Contains(m_ScrollRect.m_rcView, pt))
        return;
    // The hover comes from the last mouse move, not from pt. A press on empty background starts a
    // pan if either direction has a scroll bar; a press on a segment counts only without Ctrl and
    // outside editing.
    if (m_Hover.nObject < 0) {
        Capture(kCaptureLeft);
        if (m_ScrollRect.m_HLine.HasBar() || m_ScrollRect.m_VLine.HasBar()) {
            m_bPan = true;
            m_bPanStart = true;
            // The press point and both scroll positions are the fixed base of the pan: OnMouseMove
            // measures from them and Escape returns to them.
            m_PanPoint = pt;
            m_nPanH = GetScrollX();
            m_nPanV = GetScrollY();
            SetCursorTo(IDC_SIZEALL);
            m_nCursorMode = 2;
        }
    } else if (!(keys & MK_CONTROL) && !m_pEditor->IsEditing()) {
        Capture(kCaptureLeft);
    } else {
        return;
    }
    m_bPress = true;
    m_PressHit = m_Hover;
    // Mode 2 is skipped, so a pan keeps its four-way cursor.
    if (m_nCursorMode == 0 || m_nCursorMode == 1) {
        SetCursorTo(m_Hover.nObject < 0 ? IDC_NO : OperabilityCursor(m_Hover.nObject));
        m_nCursorMode = 1;
    }
}

void CVESKSysView::OnLButtonUp(WPARAM keys, POINT)
{
    // A click needs the same segment under the mouse at press and release. It is worked out first
    // because EndPress wipes the record it compares.
    const bool click = m_bPress && m_PressHit.nObject >= 0 && m_Hover.nObject == m_PressHit.nObject;
    EndPress();
    if (m_bPan) {
        m_bPan = false;
        m_bPanStart = false;
        if (m_nCursorMode == 2)
            m_nCursorMode = 0;
    }
    Uncapture(kCaptureLeft);
    m_nLineDrag = 0;
    if (m_bInfoShown && !(keys & MK_CONTROL)) {
        m_bInfoShown = false;
        if (CMainFrame* frame = Frame())
            frame->ResetStatusText();
    }
    // The frame is told last, when the press, pan and capture of this button are already cleared.
    if (click)
        if (CMainFrame* frame = Frame())
            frame->OnSegmentClick();
}

void CVESKSysView::OnRButtonDown(WPARAM, POINT pt)
{
    ActivateTop();
    const bool inside = Contains(m_ScrollRect.m_rcView, pt);
    if (inside)
        Capture(kCaptureRight);
    // The right button during a left press opens the device panel instead of the magnifier. Ending
    // the press first keeps the later left release from counting as a click.
    if (m_bPress && m_nLineDrag == 0) {
        EndPress();
        if (CMainFrame* frame = Frame())
            frame->OpenDevicePanel();
    } else if (!m_bMagnifier && inside) {
        // The magnifier's place is kept in picture coordinates, as OnMouseMove does when it
        // follows the mouse.
        m_Magnifier = ClientToPicture(pt);
        SetStatusText(StrFormat("Увеличение: x%.1lf    (регулируется колесиком мыши)", m_dZoom));
        m_bMagnifier = true;
        m_bDirty = true;
        Repaint();
    }
}

// The magnifier lasts only while the right button is held. The capture bit is dropped even if no
// magnifier was shown, since the press may have opened the device panel.
void CVESKSysView::OnRButtonUp()
{
    if (m_bMagnifier) {
        m_bMagnifier = false;
        if (CMainFrame* frame = Frame())
            frame->ResetStatusText();
        m_bDirty = true;
        Repaint();
    }
    Uncapture(kCaptureRight);
}

void CVESKSysView::OnMouseMove(WPARAM keys, POINT pt)
{
    if (m_bPan && m_bPanStart) {
        // The position is the starting one plus the distance dragged back: starting at 100, a drag
        // from x 300 to 280 asks for 120. Measuring from the start keeps rounding or range limits
        // from adding up over the moves.
        const int dh = m_ScrollRect.m_HLine.SetPos(m_nPanH + m_PanPoint.x - pt.x);
        const int dv = m_ScrollRect.m_VLine.SetPos(m_nPanV + m_PanPoint.y - pt.y);
        if (dh != 0 || dv != 0) {
            EndPress();
            Repaint();
        }
    }
    // Taken after the pan has moved the scroll lines, so the hit test uses the new position.
    const POINT picture = ClientToPicture(pt);
    RECT client;
    GetClientRect(&client);
    const bool over = Contains(client, pt);
    if (over && Contains(m_ScrollRect.m_rcView, pt)) {
        HitTest(picture, m_Hover);
        m_nBaseCursor = m_Hover.nObject < 0 ? IDC_ARROW : OperabilityCursor(m_Hover.nObject);
        if (m_nCursorMode == 0)
            SetCursorTo(m_nBaseCursor);
    } else {
        m_Hover = LCGDILayerHit();
        m_Hover.x = picture.x;
        m_Hover.y = picture.y;
    }
    // Holding the capture while the mouse is over the view lets the first move outside still
    // arrive here, which clears the hover and gives the capture up. A line drag holds it outside
    // too.
    if (over || m_nLineDrag != 0) {
        Capture(kCaptureOver);
    } else {
        m_nBaseCursor = IDC_ARROW;
        Uncapture(kCaptureOver);
    }
    // While a segment is pressed, moving off it shows "no" and moving back shows its own cursor
    // again, matching what a release would do.
    if (m_bPress && (m_nCursorMode == 0 || m_nCursorMode == 1)) {
        if (m_PressHit.nObject < 0)
            SetCursorTo(IDC_ARROW);
        else if (m_Hover.nObject == m_PressHit.nObject)
            SetCursorTo(OperabilityCursor(m_PressHit.nObject));
        else
            SetCursorTo(IDC_NO);
    }
    bool statusTaken = false;
    if (m_bMagnifier) {
        m_Magnifier = picture;
        statusTaken = true;
        Repaint();
    }
    if (m_nLineDrag != 0 && m_pScheme && Contains(m_ScrollRect.m_rcView, pt)) {
        LCGDIObject* object = m_pScheme->m_SegmentLayer.GetHitObject(m_LineDragHit);
        LCGDIVector* line = m_pScheme->m_SegmentLayer.GetHitVector(m_LineDragHit);
        if (object && line) {
            // The shift is counted from the previous move, so m_LineDragHit must take the new
            // point below. From 100:50 to 103:48 it is 3 and -2; mode 1 adds it to the end, mode 2
            // to the beginning, mode 3 to both.
            const LONG dx = picture.x - m_LineDragHit.x;
            const LONG dy = picture.y - m_LineDragHit.y;
            RECT* r = line->GetRect();
            if (m_nLineDrag == 1 || m_nLineDrag == 3) {
                r->right += dx;
                r->bottom += dy;
            }
            if (m_nLineDrag == 2 || m_nLineDrag == 3) {
                r->left += dx;
                r->top += dy;
            }
            m_LineDragHit.x = picture.x;
            m_LineDragHit.y = picture.y;
            m_pEditor->RefreshLineRow(m_LineDragHit.nObject, m_LineDragHit.nVector);
            m_bDirty = true;
            Repaint();
        }
    } else if (m_nLineDrag != 0 && !Contains(m_ScrollRect.m_rcView, pt)) {
        // Leaving the picture ends the line drag; coming back does not resume it.
        m_nLineDrag = 0;
    }
    if ((keys & MK_CONTROL) || m_nLineDrag != 0) {
        SetStatusText(PositionText(m_Hover));
        m_bInfoShown = true;
        statusTaken = true;
    }
    if (CMainFrame* frame = Frame())
        frame->SelectSegment(m_Hover.nObject, !statusTaken);
}

void CVESKSysView::OnMouseWheel(int delta)
{
    if (m_bMagnifier) {
        const int notches = std::abs(delta) / WHEEL_DELTA;
        if (notches == 0)
            return;
        // One notch doubles or halves the zoom, two change it fourfold: from 4, one notch up gives
        // 8 and two give 16. The clamp keeps it from 2 to 16.
        double zoom = delta > 0 ? m_dZoom * (2.0 * notches) : m_dZoom / (2.0 * notches);
        zoom = std::clamp(zoom, 2.0, 16.0);
        if (std::fabs(zoom - m_dZoom) > 0.001) {
            m_dZoom = zoom;
            SetStatusText(StrFormat("Увеличение: x%.1lf", m_dZoom));
            m_bDirty = true;
            Repaint();
        }
        return;
    }
    // The minus makes a turn away from the user scroll up: a delta of 120 moves the position by
    // -25.
    if (m_ScrollRect.m_VLine.ScrollBy(-(delta / WHEEL_DELTA) * kWheelStep) != 0)
        Repaint();
}

void CVESKSysView::OnScroll(UINT, WPARAM wParam, LPARAM lParam)
{
    const UINT code = LCScrollCode(wParam);
    const HWND bar = reinterpret_cast<HWND>(lParam);
    int oldPos = 0;
    int newPos = 0;
    // The vertical line is asked first, and the horizontal one only if it declines; a message that
    // neither takes is dropped.
    if (!m_ScrollRect.m_VLine.OnScroll(&oldPos, code, bar, LCScrollPos(wParam), &newPos) &&
        !m_ScrollRect.m_HLine.OnScroll(&oldPos, code, bar, LCScrollPos(wParam), &newPos))
        return;
    if (code & 0x4000)
        return;
    m_bScrollTracking = code != SB_ENDSCROLL;
    if (newPos != oldPos)
        Repaint();
}

void CVESKSysView::OnKeyDown(int vk)
{
    // Ctrl+F12 opens the scheme editor, which asks right 1 itself.
    if (vk == VK_F12 && (GetKeyState(VK_CONTROL) & 0x8000)) {
        if (m_pEditor)
            m_pEditor->Open();
        return;
    }
    if (vk != VK_ESCAPE)
        return;
    // Escape blanks the pressed segment but leaves m_bPress set until the button is released, so
    // the release is no click.
    if (m_bPress) {
        m_PressHit = LCGDILayerHit();
        SetCursorTo(m_nBaseCursor);
        m_nCursorMode = 1;
    }
    if (m_bPan && m_bPanStart) {
        m_ScrollRect.m_HLine.SetPos(m_nPanH);
        m_ScrollRect.m_VLine.SetPos(m_nPanV);
        Repaint();
        // m_bPan stays set until release, but without m_bPanStart further moves no longer scroll.
        m_bPanStart = false;
        SetCursorTo(IDC_ARROW);
    }
}

void CVESKSysView::OnKeyUp(int vk)
{
    // During a line drag the position text stays, because the drag shows it without Ctrl.
    if (vk == VK_CONTROL && m_bInfoShown && m_nLineDrag == 0) {
        m_bInfoShown = false;
        if (CMainFrame* frame = Frame())
            frame->ResetStatusText();
    }
}

// Once the capture is lost the button releases may never arrive, so press, pan and magnifier are
// all ended here. The bits are simply zeroed, as there is nothing left to release.
void CVESKSysView::OnCaptureChanged()
{
    m_dwCapture = 0;
    EndPress();
    m_bPan = false;
    m_bPanStart = false;
    if (m_nCursorMode == 2)
        m_nCursorMode = 0;
    if (m_bMagnifier) {
        m_bMagnifier = false;
        if (CMainFrame* frame = Frame())
            frame->ResetStatusText();
        m_bDirty = true;
        Invalidate(FALSE);
    }
}

// Replays a mouse move at the present cursor position with the real button and key states, so
// hover, cursor and selection are worked out again without the mouse moving.
void CVESKSysView::RefreshHover()
{
    if (!GetWidget())
        return;
    const QPoint p = GetWidget()->mapFromGlobal(QCursor::pos());
    WPARAM keys = 0;
    for (const auto& [vk, flag] : {std::pair{VK_LBUTTON, MK_LBUTTON}, std::pair{VK_RBUTTON, MK_RBUTTON},
                                   std::pair{VK_MBUTTON, MK_MBUTTON}, std::pair{VK_SHIFT, MK_SHIFT},
                                   std::pair{VK_CONTROL, MK_CONTROL}})
        if (GetKeyState(vk) & 0x8000)
            keys |= flag;
    OnMouseMove(keys, POINT{p.x(), p.y()});
}

std::string CVESKSysView::LineMeasureText(LONG x1, LONG y1, LONG x2, LONG y2)
{
    const double dx = static_cast<double>(x2) - x1;
    // Picture y grows downwards, so dy is turned round to make angles run counter-clockwise. From
    // 0:0 to 3:4, dy is -4, the arctangent about -53, and the text gives length 5.00 and angle
    // 307.
    const double dy = static_cast<double>(y1) - y2;
    double angle;
    if (std::fabs(dx) > 1e-12)
        angle = std::atan(dy / dx) * 180.0 / M_PI;
    else
        angle = dy < 0 ? -90.0 : 90.0;
    // The arctangent covers only half a circle: lines running left get 180 added, those running
    // down to the right or straight down get 360, which gives 0 up to 360.
    if (dx < 0)
        angle += 180.0;
    else if (dy < 0)
        angle += 360.0;
    return StrFormat(", Длина: %.2f, Угол: %.0f", std::sqrt(dx * dx + dy * dy), angle);
}

// The text grows in steps and stops at what is known: the position alone without an object, the
// type for any shape, and ends, middle, length and angle only for a line.
std::string CVESKSysView::PositionText(const LCGDILayerHit& hit) const
{
    std::string text = StrFormat("Позиция: %i:%i", static_cast<int>(hit.x), static_cast<int>(hit.y));
    if (hit.nObject < 0 || !m_pScheme)
        return text;
    text += StrFormat(", O:%lu V:%lu", static_cast<unsigned long>(static_cast<DWORD>(hit.nObject)),
                      static_cast<unsigned long>(static_cast<DWORD>(hit.nVector)));
    const LCGDIObject* object = m_pScheme->m_SegmentLayer.GetHitObject(hit);
    LCGDIVector* shape = m_pScheme->m_SegmentLayer.GetHitVector(hit);
    if (!object || !shape)
        return text;
    text += StrFormat(", Тип: %s", shape->GetTypeName());
    if (std::string(shape->GetTypeName()) != "Line")
        return text;
    const RECT* r = shape->GetRect();
    // A line's ends are stored relative to its object, so the object's and the layer's offsets are
    // added: left 10, object 100 and layer 5 give 115.
    const LONG ox = object->m_nX + m_pScheme->m_SegmentLayer.m_nOriginX;
    const LONG oy = object->m_nY + m_pScheme->m_SegmentLayer.m_nOriginY;
    const LONG x1 = r->left + ox, y1 = r->top + oy, x2 = r->right + ox, y2 = r->bottom + oy;
    text += StrFormat(", B: %i:%i", static_cast<int>(x1), static_cast<int>(y1));
    text += StrFormat(", E: %i:%i", static_cast<int>(x2), static_cast<int>(y2));
    text += StrFormat(", C: %i:%i", static_cast<int>(x1 + (x2 - x1) / 2), static_cast<int>(y1 + (y2 - y1) / 2));
    return text + LineMeasureText(x1, y1, x2, y2);
}
