// Top-level dialogs and boxes: made without a parent they belong to the main frame (transient for
// its window), a fixed one offers only its close button and cannot stay iconified or maximised, a
// shown one is active, a box is at least as wide as its caption.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/UiTestParent.h"
#include "ui/CDialogEx.h"
#include "ui/CWinApp.h"
#include "ui/DlgTemplate.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"

namespace {

constexpr UINT kTpl = 0x7E60;

// Runs the event loop until the condition holds, within a generous limit.
bool PumpUntil(const std::function<bool()>& done)
{
    // The condition is tested before any event is processed, so one that already holds returns at
    // once. Each pass handles events for at most 20 ms, and the limit is 10000 ms in all.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Evaluated once more after the loop, so a condition met during the last pass still counts as
    // success.
    return done();
}

void RegisterTemplate()
{
    DlgTemplate t;
    t.id = kTpl;
    t.caption = "Окно";
    t.cx = 200;
    t.cy = 100;
    t.pixels = true;
    // The single button gives the focus test a child control to call SetFocus on.
    t.items = {{DlgCtl::PushButton, IDOK, "OK", 10, 10, 60, 20}};
    RegisterDlgTemplate(t);
}

bool OnlyClose(const QWidget* w)
{
    const Qt::WindowFlags f = w->windowFlags();
    // The window type has to be masked and compared whole, because type values share bits:
    // Qt::Window is 1 and Qt::Dialog is 3, so f & Qt::Dialog would be nonzero for a plain window
    // too.
    return (f & Qt::WindowType_Mask) == Qt::Dialog && (f & Qt::WindowCloseButtonHint) && (f & Qt::WindowTitleHint) &&
           !(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

class WindowOwnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTemplate();
        app.m_pMainWnd = &frame;
        frame.m_widget.show();
        // windowHandle() is null until the widget has a native window. Without this wait the owner
        // checks could compare two null pointers and pass for nothing.
        ASSERT_TRUE(PumpUntil([&] { return frame.m_widget.windowHandle() && frame.m_widget.isVisible(); }));
    }
    // Members are destroyed in reverse order, frame before app, so the pointer is cleared while
    // the frame still exists.
    void TearDown() override { app.m_pMainWnd = nullptr; }

    // Declared first so that it is built before the frame's widget and destroyed after it.
    UiTestApp qt;
    CWinApp app;
    UiTestParent frame;
};

}  // namespace

TEST_F(WindowOwnerTest, AParentlessDialogBelongsToTheFrameComesUpActiveAndStaysNormal)
{
    UiTestParent other;
    other.m_widget.show();
    struct Case {
        const char* what;
        CWndWidget* parent;
        QWidget* owner;  // the window it is transient for
    };
    const Case cases[] = {{"no parent", nullptr, &frame.m_widget}, {"a parent of its own", &other, &other.m_widget}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDialogEx dlg;
        ASSERT_TRUE(dlg.Create(kTpl, c.parent));
        QWidget* w = dlg.GetWidget();
        EXPECT_TRUE(OnlyClose(w));
        dlg.ShowWindow(SW_SHOW);
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_EQ(w->windowHandle()->transientParent(), c.owner->windowHandle());
        // Activation is granted by the window system and arrives as an event, so it is waited for
        // and not read straight after ShowWindow.
        EXPECT_TRUE(PumpUntil([&] { return w->isActiveWindow(); }));
        // A focus call inside it (a list refilled as events arrive) takes no activation from another window.
        frame.m_widget.activateWindow();
        // The frame must really be active first; otherwise the SetFocus below would have no
        // activation to take away and the check would prove nothing.
        ASSERT_TRUE(PumpUntil([&] { return frame.m_widget.isActiveWindow(); }));
        dlg.GetDlgItem(IDOK)->SetFocus();
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame.m_widget.isActiveWindow());
        // The states are set directly, which needs no title bar button. The dialog has to come
        // back to WindowNoState and be visible for the wait to succeed.
        for (Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
            w->setWindowState(state);
            EXPECT_TRUE(PumpUntil([&] { return w->windowState() == Qt::WindowNoState && w->isVisible(); }))
                << state;
        }
        dlg.DestroyWindow();
    }
}

TEST_F(WindowOwnerTest, WithoutAShownFrameADialogHasNoOwner)
{
    // m_pMainWnd still points to the frame here, so the test shows that a main window which is set
    // but hidden is not used as owner.
    frame.m_widget.hide();
    CDialogEx dlg;
    ASSERT_TRUE(dlg.Create(kTpl, nullptr));
    dlg.ShowWindow(SW_SHOW);
    ASSERT_NE(dlg.GetWidget()->windowHandle(), nullptr);
    EXPECT_EQ(dlg.GetWidget()->windowHandle()->transientParent(), nullptr);
}

TEST_F(WindowOwnerTest, ABoxBelongsToTheFrameAndIsAsWideAsItsCaption)
{
    // The second pair sets a long caption over a text of three characters, so the text alone would
    // not make the box wide enough.
    const struct {
        const char* caption;
        const char* text;
    } cases[] = {{"Сохранение схемы", "Схема сохранена."},
                 {"Сообщение об ошибке с длинным заголовком окна", "Да."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        bool seen = false;
        // The timer is queued before the box opens and fires inside the box's own modal loop.
        // Capturing locals by reference works because ShowQtMessageBox does not return until the
        // box is closed.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_TRUE(OnlyClose(box));
            ASSERT_NE(box->windowHandle(), nullptr);
            EXPECT_EQ(box->windowHandle()->transientParent(), frame.m_widget.windowHandle());
            const int caption = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box->windowTitle());
            EXPECT_GT(box->width(), caption);
            // Ends the modal loop, which lets the ShowQtMessageBox call below return.
            box->done(0);
        });
        ShowQtMessageBox(MessageBoxCall{nullptr, c.text, c.caption, MB_ICONINFORMATION});
        // Fails if the timer found no message box, since the ASSERT inside the lambda leaves only
        // the lambda.
        EXPECT_TRUE(seen);
    }
}
