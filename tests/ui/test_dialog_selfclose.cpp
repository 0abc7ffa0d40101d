// A dialog that destroys itself from a notice of one of its controls, inside the event loop.
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/ui/test_gdi_app.h"
#include "ui/CDialogEx.h"
#include "ui/CEdit.h"
#include "ui/DlgTemplate.h"

namespace {
constexpr UINT kTpl = 9141;
constexpr UINT kIdEdit = 5, kIdList = 6;

class ClosingDlg : public CDialogEx {
public:
    ClosingDlg() : CDialogEx(kTpl) {}
    CEdit m_edit;
    int destroyed = 0;

protected:
    BOOL OnInitDialog() override
    {
        m_edit.SubclassDlgItem(kIdEdit, this);
        return CDialogEx::OnInitDialog();
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (HIWORD(wParam) == EN_CHANGE || HIWORD(wParam) == LBN_SELCHANGE) {
            DestroyWindow();
            return TRUE;
        }
        return CDialogEx::OnCommand(wParam, lParam);
    }
    void OnDestroy() override { ++destroyed; }
};

// Runs fn as a handler of the event loop, then lets the loop's deferred deletions happen.
template <class F>
void InEventLoop(F&& fn)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        fn();
        loop.quit();
    });
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

TEST(DialogSelfCloseTest, ControlNoticeDestroysTheDialog)
{
    EnsureGdiTestApp();
    DlgTemplate t;
    t.id = kTpl;
    t.cx = 200;
    t.cy = 100;
    t.pixels = true;
    t.items = {{DlgCtl::Edit, kIdEdit, "", 10, 10, 100, 20}, {DlgCtl::ListBox, kIdList, "", 10, 40, 100, 50}};
    RegisterDlgTemplate(t);

    ClosingDlg dlg;
    ASSERT_TRUE(dlg.Create(kTpl));
    QPointer<QWidget> widget = dlg.GetWidget();
    QPointer<QWidget> edit = dlg.m_edit.GetWidget();
    InEventLoop([&] {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(edit, &k);
        // Destroyed at once: no handles, nothing bound, even while the widgets wait for deletion.
        EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
        EXPECT_EQ(dlg.m_edit.GetSafeHwnd(), nullptr);
        EXPECT_EQ(dlg.m_edit.GetWidget(), nullptr);
        EXPECT_EQ(dlg.destroyed, 1);
    });
    EXPECT_TRUE(widget.isNull());
    EXPECT_TRUE(edit.isNull());

    // Created again, the same happens from the list's selection notice.
    ASSERT_TRUE(dlg.Create(kTpl));
    ASSERT_NE(dlg.m_edit.GetWidget(), nullptr);
    widget = dlg.GetWidget();
    auto* list = static_cast<QListWidget*>(dlg.GetDlgItem(kIdList)->GetWidget());
    list->addItem("x");
    InEventLoop([&] { list->setCurrentRow(0); });
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    EXPECT_EQ(dlg.destroyed, 2);
    EXPECT_TRUE(widget.isNull());
}
