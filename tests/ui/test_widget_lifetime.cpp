// Window objects whose widgets are deleted under them (a parent widget deleted first).
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "tests/ui/UiTestParent.h"
#include "ui/CComboBox.h"
#include "ui/CEdit.h"
#include "ui/CListBox.h"
#include "ui/CListCtrl.h"
#include "ui/CSliderCtrl.h"
#include "ui/CTabCtrl.h"

namespace {

// A parent window over a widget the test deletes on its own.
class HeapParent : public CWndWidget {
public:
    // The widget is created by this class but deleted by DeleteParentFirst, so there is no
    // destructor here to delete it a second time.
    HeapParent() : m_w(new QWidget)
    {
        m_w->resize(400, 300);
        Attach(m_w, 0, false);
    }
    QWidget* m_w;
};

// T is named by the caller and F is deduced from the lambda. A failed ASSERT returns from this
// helper only, so the test goes on to the next control class.
template <class T, class F>
void DeleteParentFirst(F&& afterwards)
{
    HeapParent parent;
    auto ctl = std::make_unique<T>();
    ASSERT_TRUE(ctl->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 80}, &parent, 100));
    // Kept from before the deletion, because IsWindow has to be asked about the old handle value
    // once the widget is gone.
    const HWND h = ctl->GetSafeHwnd();
    // Qt deletes child widgets with their parent, so this one delete also takes the control's
    // widget while both window objects live on.
    delete parent.m_w;
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(IsWindow(parent.GetSafeHwnd()));
    EXPECT_EQ(ctl->GetWidget(), nullptr);
    afterwards(*ctl);
    // Runs the control's destructor at a point where its widget no longer exists.
    ctl.reset();
}

}  // namespace

TEST(WidgetLifetimeTest, ControlsOutliveTheirWidgets)
{
    UiTestApp app;
    DeleteParentFirst<CListCtrl>([](CListCtrl& list) {
        list.InsertItem(0, "a");
        list.DeleteAllItems();
    });
    DeleteParentFirst<CListBox>([](CListBox&) {});
    DeleteParentFirst<CComboBox>([](CComboBox&) {});
    DeleteParentFirst<CEdit>([](CEdit&) {});
    DeleteParentFirst<CTabCtrl>([](CTabCtrl&) {});
    DeleteParentFirst<CSliderCtrl>([](CSliderCtrl&) {});
}

TEST(WidgetLifetimeTest, ObjectTakesANewWidgetAfterItsOwnWasDeleted)
{
    UiTestApp app;
    QWidget parent;
    CEdit edit;
    // The second and third rounds start with an object that has already lost a widget, so anything
    // left over from the round before would show here.
    for (int round = 0; round < 3; ++round) {
        auto* w = new QLineEdit(&parent);
        ASSERT_TRUE(edit.SubclassWidget(w, 7)) << round;
        EXPECT_EQ(CWndWidget::FromWidget(w), &edit);
        edit.SetWindowText("x");
        EXPECT_EQ(w->text(), QStringLiteral("x"));
        delete w;
        EXPECT_EQ(edit.GetSafeHwnd(), nullptr);
    }
}

namespace {
// A child window that destroys itself (and its widget) on a key.
class SelfDestroying : public CWndWidget {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
            DestroyWindow();
            return 0;  // not taken: the key would go on to the widget
        }
        return CWndWidget::WindowProc(message, wParam, lParam);
    }
};
}  // namespace

TEST(WidgetLifetimeTest, KeyHandlerDestroysItsOwnWindow)
{
    UiTestApp app;
    QWidget parent;
    SelfDestroying wnd;
    auto* edit = new QLineEdit(&parent);
    ASSERT_TRUE(wnd.Attach(edit, 5, true));
    // QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching the dangling edit pointer.
    QPointer<QLineEdit> guard(edit);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent is synchronous and no event loop runs before the checks, so a widget merely queued
    // with deleteLater would fail them.
    QCoreApplication::sendEvent(edit, &esc);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(parent.findChildren<QLineEdit*>().isEmpty());
}
