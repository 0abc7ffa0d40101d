// The up-down control of a dialog template: a click on an arrow steps the buddy edit's number by the
// acceleration table's increment within the range and tells the dialog EN_CHANGE of the buddy.
#include <QAbstractButton>
#include <gtest/gtest.h>

#include "tests/ui/UiTestParent.h"
#include "ui/CDialogEx.h"
#include "ui/CEdit.h"
#include "ui/CSpinButtonCtrl.h"
#include "ui/DlgTemplate.h"

namespace {
using AppFirst = UiTestApp;

constexpr UINT kTemplate = 9701;

class SpinDlg : public CDialogEx {
public:
    SpinDlg() : CDialogEx(kTemplate) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return CDialogEx::WindowProc(message, wParam, lParam);
    }
    std::vector<WPARAM> commands;
};
}  // namespace

TEST(SpinButtonCtrl, ArrowsStepTheBuddyWithinTheRange)
{
    AppFirst app;
    DlgTemplate t;
    t.id = kTemplate;
    t.cx = 100;
    t.cy = 40;
    t.items = {{DlgCtl::Edit, 10, "", 5, 5, 40, 12}, {DlgCtl::Spin, 11, "", 46, 5, 11, 12, UDS_SETBUDDYINT}};
    RegisterDlgTemplate(t);
    SpinDlg dlg;
    ASSERT_TRUE(dlg.Create(kTemplate));
    CEdit edit;
    CSpinButtonCtrl spin;
    ASSERT_TRUE(edit.SubclassDlgItem(10, &dlg));
    ASSERT_TRUE(spin.SubclassDlgItem(11, &dlg));
    spin.SetBuddy(&edit);
    spin.SetRange32(0, 9);
    const UDACCEL accel{0, 4};
    spin.SetAccel(&accel, 1);
    edit.SetWindowText("3");

    // A real click on the up arrow.
    auto buttons = spin.GetWidget()->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    buttons[0]->click();
    EXPECT_EQ(edit.GetWindowText(), "7");
    ASSERT_EQ(dlg.commands.size(), 1u);
    EXPECT_EQ(dlg.commands[0], MAKEWPARAM(10, EN_CHANGE));
    buttons[0]->click();
    EXPECT_EQ(edit.GetWindowText(), "9");  // clamped
    buttons[0]->click();
    EXPECT_EQ(dlg.commands.size(), 2u);  // unchanged text: no notice
    buttons[1]->click();
    EXPECT_EQ(spin.GetPos32(), 5);
    spin.EnableWindow(FALSE);
    spin.Step(true);
    EXPECT_EQ(edit.GetWindowText(), "5");
    dlg.DestroyWindow();
}
