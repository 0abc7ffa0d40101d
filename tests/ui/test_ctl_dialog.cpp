// The controls as members of a dialog, taken over from its template.
#include <QCoreApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/test_gdi_app.h"
#include "ui/DlgTemplate.h"
#include "ui/LCDialog.h"
#include "ui/LCEditEx.h"
#include "ui/LCListBox.h"
#include "ui/LCSliderCtrl.h"
#include "ui/LCTabCtrl.h"

namespace {
constexpr UINT kTpl = 9107;
// OnInitDialog does not take this tab control over; the end of the test attaches a separate object
// to it.
constexpr UINT kIdTab2 = 1542;
constexpr UINT kIdTab = 1541, kIdList = 1103, kIdEdit = 1559, kIdSlider = 1558;

// Attaches its members to the template's controls by id and records what they send, so a test can
// compare whole notice sequences. Both overrides pass the message on to LCDialog after recording
// it.
class CtlDlg : public LCDialog {
public:
    CtlDlg() : LCDialog(kTpl) {}
    LCTabCtrl m_tab;
    LCListBox m_list;
    LCEditEx m_edit;
    LCSliderCtrl m_slider;
    std::vector<WPARAM> commands;
    std::vector<UINT> notices;

protected:
    BOOL OnInitDialog() override
    {
        m_tab.SubclassDlgItem(kIdTab, this);
        m_list.SubclassDlgItem(kIdList, this);
        m_edit.SubclassDlgItem(kIdEdit, this);
        m_slider.SubclassDlgItem(kIdSlider, this);
        return LCDialog::OnInitDialog();
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Leaves the dialog's own OK and Cancel out of the record, so that it holds the controls'
        // notices alone.
        if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)
            commands.push_back(wParam);
        return LCDialog::OnCommand(wParam, lParam);
    }

public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY)
            notices.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        return LCDialog::WindowProc(message, wParam, lParam);
    }
};

TEST(CtlDialogTest, TemplateControlsKeepTheirStylesAndNotices)
{
    EnsureGdiTestApp();
    DlgTemplate t;
    t.id = kTpl;
    t.caption = "Элементы";
    t.cx = 400;
    t.cy = 300;
    t.pixels = true;
    // The styles given here are checked after creation: LBS_EXTENDEDSEL through IsMultiSel,
    // TBS_TOOLTIPS through GetToolTips.
    t.items = {
        {DlgCtl::TabControl, kIdTab, "", 10, 10, 380, 150},
        {DlgCtl::ListBox, kIdList, "", 10, 170, 150, 100, LBS_EXTENDEDSEL},
        {DlgCtl::Edit, kIdEdit, "", 170, 170, 60, 20},
        {DlgCtl::Slider, kIdSlider, "", 170, 200, 138, 15, TBS_TOOLTIPS},
        {DlgCtl::TabControl, kIdTab2, "", 240, 170, 150, 100},
    };
    // The dialog knows its template by id alone, so the template is registered before Create.
    RegisterDlgTemplate(t);

    CtlDlg dlg;
    ASSERT_TRUE(dlg.Create(kTpl));
    ASSERT_NE(dlg.m_tab.GetTabBar(), nullptr);
    ASSERT_NE(dlg.m_list.GetListWidget(), nullptr);
    ASSERT_NE(dlg.m_edit.GetLineEdit(), nullptr);
    EXPECT_TRUE(dlg.m_list.IsMultiSel());
    EXPECT_NE(dlg.m_slider.GetToolTips(), nullptr);

    // One selection notice per selection, none from the view's own signal.
    dlg.m_list.AddString("a");
    dlg.m_list.AddString("b");
    dlg.m_list.SelectItem(0);
    dlg.m_list.SelectItem(1);
    // The round brackets matter: this is two equal notices, while braces would list the number 2
    // and one notice.
    EXPECT_EQ(dlg.commands, (std::vector<WPARAM>(2, MAKEWPARAM(kIdList, LBN_SELCHANGE))));
    EXPECT_EQ(dlg.m_list.GetSelCount(), 2);

    // A replaced character is an edit of the text like any other.
    dlg.commands.clear();
    // The comma has to be allowed although it is replaced, because the filter tests the typed
    // character first and would swallow it.
    dlg.m_edit.SetAllowedChars("0123456789.,");
    dlg.m_edit.SetReplacedChars(",", ".");
    {
        auto* keyboard = const_cast<QInputDevice*>(QInputDevice::primaryKeyboard());
        keyboard->setParent(nullptr);  // not destroyed with the application object at exit
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, 0, 0, 0, QStringLiteral(","), false, 1,
                    keyboard);
        QCoreApplication::sendEvent(dlg.m_edit.GetWidget(), &e);
    }
    EXPECT_EQ(dlg.m_edit.GetWindowText(), ".");
    EXPECT_EQ(dlg.commands, (std::vector<WPARAM>{MAKEWPARAM(kIdEdit, EN_CHANGE)}));

    // Tab notices reach the dialog.
    dlg.m_tab.InsertItem(0, "Первая");
    dlg.m_tab.InsertItem(1, "Вторая");
    dlg.m_tab.SelectTab(1);
    // The exact list also shows that inserting gives no notice, although a QTabBar makes its first
    // tab current by itself.
    EXPECT_EQ(dlg.notices, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));

    // A control object that goes before its template widget leaves nothing connected to it.
    auto extra = std::make_unique<LCTabCtrl>();
    ASSERT_TRUE(extra->SubclassDlgItem(kIdTab2, &dlg));
    extra->InsertItem(0, "x");
    extra->InsertItem(1, "y");
    // The widget belongs to the dialog and outlives the control object, so the pointer stays valid
    // after the reset.
    QTabBar* bar = extra->GetTabBar();
    extra.reset();
    dlg.notices.clear();
    // Tab 0 is current, so moving to 1 makes the bar emit its change signal; setting 0 again would
    // emit nothing and prove nothing.
    bar->setCurrentIndex(1);
    EXPECT_TRUE(dlg.notices.empty());
    dlg.DestroyWindow();
}
}  // namespace
