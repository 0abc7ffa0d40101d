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

namespace {
constexpr UINT kTpl = 9133;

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

    MsgBoxRecorder boxes;
    ThrowingDlg dlg;
    ASSERT_TRUE(dlg.Create(kTpl));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    EXPECT_NO_THROW(QCoreApplication::sendEvent(dlg.GetWidget(), &press));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("mouse filter failed"), std::string::npos);
    dlg.DestroyWindow();
}
