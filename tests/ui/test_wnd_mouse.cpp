// The mouse messages of a window: buttons with their key flags, moves preceded by WM_SETCURSOR,
// the wheels, leaving the window, the cursor shapes and the mouse capture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <vector>

#include "tests/ui/test_gdi_app.h"
#include "ui/CCtlCommon.h"
#include "ui/CWndWidget.h"

namespace {

struct Msg {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Records the messages it receives in arrival order and still hands each to the base class, so the
// default handling runs as in an ordinary window.
class MouseWindow : public CWndWidget {
public:
    MouseWindow() : m_w(new QWidget)
    {
        m_w->resize(200, 100);
        Attach(m_w, 0, true);
        EnableMouseMessages();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Placement and visibility messages come from the window system and not from the mouse,
        // and would upset the exact message counts the tests rely on.
        if (message != WM_WINDOWPOSCHANGED && message != WM_SIZE && message != WM_MOVE && message != WM_SHOWWINDOW)
            log.push_back({message, wParam, lParam});
        return CWndWidget::WindowProc(message, wParam, lParam);
    }
    QWidget* m_w;
    std::vector<Msg> log;
};

void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // button is the one that changed and buttons is the set held after the event. A left press
    // therefore names the left button in both, while its release passes Qt::NoButton as the set.
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(WndMouse, ButtonsMovesAndWheelsBecomeTheirMessages)
{
    EnsureGdiTestApp();
    MouseWindow wnd;
    QWidget* w = wnd.m_w;
    SendMouse(w, QEvent::MouseMove, QPoint(10, 20), Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
    SendMouse(w, QEvent::MouseButtonPress, QPoint(11, 21), Qt::LeftButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, QPoint(12, 22), Qt::LeftButton, Qt::NoButton);
    SendMouse(w, QEvent::MouseButtonPress, QPoint(1, 2), Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
    SendMouse(w, QEvent::MouseButtonRelease, QPoint(1, 2), Qt::RightButton, Qt::NoButton);
    SendMouse(w, QEvent::MouseButtonPress, QPoint(3, 4), Qt::MiddleButton, Qt::MiddleButton);
    // The angle is in eighths of a degree, so 240 is 30 degrees, or two ordinary wheel notches of
    // 120, delivered in one event.
    QWheelEvent up(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &up);
    QWheelEvent side(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(-120, 0), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &side);

    // x and y are the low and high words of lParam. For WM_SETCURSOR those are the hit-test code
    // and the message that caused it, not a position. Button-up rows expect 0 because the flags
    // describe the buttons still held after the release.
    const struct {
        UINT message;
        WPARAM wParam;
        int x, y;
    } kExpected[] = {
        {WM_SETCURSOR, 0, HTCLIENT, static_cast<int>(WM_MOUSEMOVE)},
        {WM_MOUSEMOVE, MK_CONTROL, 10, 20},
        {WM_LBUTTONDOWN, MK_LBUTTON, 11, 21},
        {WM_LBUTTONUP, 0, 12, 22},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, 1, 2},
        {WM_RBUTTONUP, 0, 1, 2},
        {WM_MBUTTONDOWN, MK_MBUTTON, 3, 4},
    };
    // Six mouse events give seven rows, as the move yields WM_SETCURSOR as well as WM_MOUSEMOVE,
    // and the two wheel events make nine. An ASSERT is used because the indexing below needs all
    // nine entries.
    ASSERT_EQ(wnd.log.size(), std::size(kExpected) + 2);
    for (size_t i = 0; i < std::size(kExpected); ++i) {
        const Msg& m = wnd.log[i];
        EXPECT_EQ(m.message, kExpected[i].message) << i;
        // The table's wParam of 0 for WM_SETCURSOR is only a filler and is not compared.
        if (m.message != WM_SETCURSOR) {
            EXPECT_EQ(m.wParam, kExpected[i].wParam) << i;
        }
        EXPECT_EQ(GET_X_LPARAM(m.lParam), kExpected[i].x) << i;
        EXPECT_EQ(GET_Y_LPARAM(m.lParam), kExpected[i].y) << i;
    }
    const Msg& wheel = wnd.log[std::size(kExpected)];
    EXPECT_EQ(wheel.message, WM_MOUSEWHEEL);
    // The delta is a signed value in the high word of wParam. The DWORD cast drops the upper half
    // of a 64-bit wParam, and the SHORT cast restores the sign.
    EXPECT_EQ(static_cast<SHORT>(HIWORD(static_cast<DWORD>(wheel.wParam))), 240);
    const Msg& hwheel = wnd.log[std::size(kExpected) + 1];
    EXPECT_EQ(hwheel.message, WM_MOUSEHWHEEL);
    // Qt's x of -120 is a tilt to the right: the message's delta is +120.
    EXPECT_EQ(static_cast<SHORT>(HIWORD(static_cast<DWORD>(hwheel.wParam))), 120);
}

TEST(WndMouse, CursorShapesAndCaptureChanges)
{
    EnsureGdiTestApp();
    MouseWindow a;
    MouseWindow b;
    const struct {
        UINT id;
        Qt::CursorShape shape;
    } kShapes[] = {{IDC_HAND, Qt::PointingHandCursor}, {IDC_NO, Qt::ForbiddenCursor},
                   {IDC_SIZEALL, Qt::SizeAllCursor}, {IDC_ARROW, Qt::ArrowCursor}};
    for (const auto& s : kShapes) {
        a.SetCursor(s.id);
        EXPECT_EQ(a.GetCursorId(), s.id);
        EXPECT_EQ(a.m_w->cursor().shape(), s.shape);
    }

    // SetCapture returns the previous holder, so null here also confirms that the test starts with
    // the mouse uncaptured.
    EXPECT_EQ(SetCapture(a.GetSafeHwnd()), nullptr);
    EXPECT_EQ(GetCapture(), a.GetSafeHwnd());
    // Emptied so that the count of one below covers only what the change of holder sends.
    a.log.clear();
    // Taken by another window: the first is told, with the new holder.
    EXPECT_EQ(SetCapture(b.GetSafeHwnd()), a.GetSafeHwnd());
    ASSERT_EQ(a.log.size(), 1u);
    EXPECT_EQ(a.log[0].message, WM_CAPTURECHANGED);
    EXPECT_EQ(a.log[0].lParam, reinterpret_cast<LPARAM>(b.GetSafeHwnd()));
    b.log.clear();
    EXPECT_TRUE(ReleaseCapture());
    ASSERT_EQ(b.log.size(), 1u);
    EXPECT_EQ(b.log[0].message, WM_CAPTURECHANGED);
    // On a plain release there is no new holder, so lParam is 0 where the takeover above carried
    // b's handle.
    EXPECT_EQ(b.log[0].lParam, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // A holder that goes away holds nothing.
    {
        // The window is destroyed at the end of this block while it still holds the capture;
        // GetCapture must not go on returning its handle.
        MouseWindow c;
        SetCapture(c.GetSafeHwnd());
    }
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(WndMouse, LeftAndRightModifierKeysThroughTheOverride)
{
    // sides is a bit set: 1 left Ctrl, 2 left Shift, 4 right Ctrl, 8 right Shift. The last case,
    // 12, is 4 + 8 and so expects both right-hand keys down and both left-hand ones up.
    const struct {
        int sides;
        bool lctrl, lshift, rctrl, rshift;
    } kCases[] = {{0, false, false, false, false}, {1, true, false, false, false}, {2, false, true, false, false},
                  {4, false, false, true, false},  {8, false, false, false, true},  {12, false, false, true, true}};
    for (const auto& c : kCases) {
        SetKeySideOverride(c.sides);
        // GetKeyState reports a key as down in its high bit, 0x8000; the low bit is the toggle
        // state and is masked out.
        EXPECT_EQ((GetKeyState(VK_LCONTROL) & 0x8000) != 0, c.lctrl) << c.sides;
        EXPECT_EQ((GetKeyState(VK_LSHIFT) & 0x8000) != 0, c.lshift) << c.sides;
        EXPECT_EQ((GetKeyState(VK_RCONTROL) & 0x8000) != 0, c.rctrl) << c.sides;
        EXPECT_EQ((GetKeyState(VK_RSHIFT) & 0x8000) != 0, c.rshift) << c.sides;
        // The side-neutral code must report down when either side is, so cases 1, 4 and 12 all set
        // it.
        EXPECT_EQ((GetKeyState(VK_CONTROL) & 0x8000) != 0, c.lctrl || c.rctrl) << c.sides;
    }
    // Without this the last case's value of 12 would stay in force for later tests.
    SetKeySideOverride(-1);
}
