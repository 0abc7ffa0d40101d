// Errors of a dialog's handlers reached from Qt's event dispatch are shown, never thrown through it.
#include <QMouseEvent>
#include <QPointingDevice>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/common/MsgBoxRecorder.h"
#include "tests/ui/test_gdi_app.h"
#include "ui/CCtlCommon.h"
#include "ui/CDialogEx.h"
#include "ui/DlgTemplate.h"
#include "ui/LCStatic.h"
#include "foundation/LCExceptions.h"

namespace {
constexpr UINT kTpl = 9133;

// Throws a plain standard exception, not one of the program's own, so a handler that caught just
// the latter would fail the test.
class ThrowingDlg : public CDialogEx {
public:
    ThrowingDlg() : CDialogEx(kTpl) {}
    BOOL PreTranslateMessage(MSG*) override { throw std::runtime_error("mouse filter failed"); }
};
}  // namespace

TEST(DialogGuardTest, AnyExceptionOfPreTranslateMessageIsShown)
{
    EnsureGdiTestApp();
    DlgTemplate t;
    t.id = kTpl;
    t.caption = "Сбой";
    t.cx = 200;
    t.cy = 100;
    t.pixels = true;
    RegisterDlgTemplate(t);

    // Created before the event is sent, so that the message box raised by the guard is recorded.
    MsgBoxRecorder boxes;
    ThrowingDlg dlg;
    ASSERT_TRUE(dlg.Create(kTpl));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    // sendEvent delivers within the call, so an exception that got past the guard would surface
    // here.
    EXPECT_NO_THROW(QCoreApplication::sendEvent(dlg.GetWidget(), &press));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("mouse filter failed"), std::string::npos);
    dlg.DestroyWindow();
}

namespace {
// A static control whose handlers fail.
class ThrowingStatic : public LCStatic {
public:
    int painted = 0;

protected:
    // The counter is raised before the throw, which lets the test tell a handler that failed from
    // one that was not called.
    void OnPaint(QPainter&) override
    {
        ++painted;
        throw std::runtime_error("paint failed");
    }
    void OnMouse(UINT, int, int) override { LCThrowUserException("Сбой мыши"); }
};
}  // namespace

TEST(DialogGuardTest, StaticControlHandlerErrorsAreShown)
{
    EnsureGdiTestApp();
    MsgBoxRecorder boxes;
    // Declared before the control, so it is destroyed after it.
    QWidget parent;
    parent.resize(100, 100);
    ThrowingStatic st;
    ASSERT_TRUE(st.Create("", RECT{0, 0, 50, 50}, &parent, 1));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    EXPECT_NO_THROW(QCoreApplication::sendEvent(st.GetWidget(), &press));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("Сбой мыши"), std::string::npos);

    // grab() paints within the call. One paint adds one box to the one from the mouse press, which
    // makes two in all.
    EXPECT_NO_THROW(st.GetWidget()->grab());
    EXPECT_EQ(st.painted, 1);
    EXPECT_EQ(boxes.Count(), 2u);
}
