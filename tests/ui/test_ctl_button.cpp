// Button check states and radio groups of a template dialog.
#include <QAbstractButton>
#include <QCheckBox>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/test_gdi_app.h"
#include "ui/CButton.h"
#include "ui/DlgTemplate.h"
#include "ui/LCDialog.h"

namespace {
constexpr UINT kTpl = 9131;
// Two radio groups, each started by a button with the group style, a check box and a push button.
constexpr UINT kRadA1 = 1201, kRadA2 = 1202, kRadA3 = 1203, kRadB1 = 1211, kRadB2 = 1212;
constexpr UINT kCheck = 1220, kPush = 1221;

class ButtonDlg : public LCDialog {
public:
    ButtonDlg() : LCDialog(kTpl) {}
    CButton m_radB2;  // a member, as the dialogs keep them
    std::vector<WPARAM> commands;

protected:
    BOOL OnInitDialog() override
    {
        m_radB2.SubclassDlgItem(kRadB2, this);
        return LCDialog::OnInitDialog();
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(wParam);
        return LCDialog::OnCommand(wParam, lParam);
    }
};

void RegisterButtons()
{
    DlgTemplate t;
    t.id = kTpl;
    t.cx = 300;
    t.cy = 200;
    t.pixels = true;
    t.items = {
        {DlgCtl::RadioButton, kRadA1, "A1", 10, 10, 80, 18, WS_GROUP},
        {DlgCtl::RadioButton, kRadA2, "A2", 10, 30, 80, 18},
        {DlgCtl::RadioButton, kRadA3, "A3", 10, 50, 80, 18},
        {DlgCtl::RadioButton, kRadB1, "B1", 110, 10, 80, 18, WS_GROUP},
        {DlgCtl::RadioButton, kRadB2, "B2", 110, 30, 80, 18},
        {DlgCtl::CheckBox, kCheck, "C", 10, 80, 80, 18, WS_GROUP},
        {DlgCtl::PushButton, kPush, "P", 10, 110, 80, 24},
    };
    RegisterDlgTemplate(t);
}

QAbstractButton* Button(ButtonDlg& dlg, UINT id)
{
    return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id)->GetWidget());
}

std::vector<UINT> Checks(const ButtonDlg& dlg)
{
    std::vector<UINT> out;
    for (UINT id : {kRadA1, kRadA2, kRadA3, kRadB1, kRadB2})
        out.push_back(dlg.IsDlgButtonChecked(id));
    return out;
}

struct ButtonTest : ::testing::Test {
    void SetUp() override
    {
        EnsureGdiTestApp();
        RegisterButtons();
        ASSERT_TRUE(dlg.Create(kTpl));
    }
    ButtonDlg dlg;
};

TEST(DlgRadioGroupsTest, AGroupRunsFromItsGroupStyleToTheNext)
{
    RegisterButtons();
    EXPECT_EQ(DlgRadioGroups(*FindDlgTemplate(kTpl)), (std::vector<int>{1, 1, 1, 2, 2, 3, 3}));
}

TEST_F(ButtonTest, AClickMovesTheCheckWithinItsOwnGroupOnly)
{
    Button(dlg, kRadA2)->click();
    Button(dlg, kRadB1)->click();
    EXPECT_EQ(Checks(dlg), (std::vector<UINT>{0, 1, 0, 1, 0}));
    Button(dlg, kRadA3)->click();
    EXPECT_EQ(Checks(dlg), (std::vector<UINT>{0, 0, 1, 1, 0}));
    // A click on the checked button leaves it checked; the member's button belongs to its group.
    Button(dlg, kRadA3)->click();
    Button(dlg, kRadB2)->click();
    EXPECT_EQ(Checks(dlg), (std::vector<UINT>{0, 0, 1, 0, 1}));
    EXPECT_EQ(dlg.m_radB2.GetCheck(), BST_CHECKED);
    // Every click is a BN_CLICKED of its id.
    EXPECT_EQ(dlg.commands, (std::vector<WPARAM>{MAKEWPARAM(kRadA2, BN_CLICKED), MAKEWPARAM(kRadB1, BN_CLICKED),
                                                 MAKEWPARAM(kRadA3, BN_CLICKED), MAKEWPARAM(kRadA3, BN_CLICKED),
                                                 MAKEWPARAM(kRadB2, BN_CLICKED)}));
}

TEST_F(ButtonTest, CheckRadioButtonSetsARangeAndSendsNoClick)
{
    dlg.CheckRadioButton(kRadA1, kRadA3, kRadA2);
    dlg.CheckRadioButton(kRadB1, kRadB2, kRadB2);
    EXPECT_EQ(Checks(dlg), (std::vector<UINT>{0, 1, 0, 0, 1}));
    dlg.CheckRadioButton(kRadA1, kRadA3, kRadA1);
    EXPECT_EQ(Checks(dlg), (std::vector<UINT>{1, 0, 0, 0, 1}));
    // An id outside the range clears the whole range.
    dlg.CheckRadioButton(kRadA1, kRadA3, 0);
    EXPECT_EQ(Checks(dlg), (std::vector<UINT>{0, 0, 0, 0, 1}));
    EXPECT_TRUE(dlg.commands.empty());
}

TEST_F(ButtonTest, CheckStatesThroughEveryCall)
{
    // The dialog's calls, on an item and on a member.
    dlg.CheckDlgButton(kCheck, BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), static_cast<UINT>(BST_CHECKED));
    dlg.CheckDlgButton(kCheck, BST_INDETERMINATE);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), static_cast<UINT>(BST_INDETERMINATE));
    EXPECT_EQ(qobject_cast<QCheckBox*>(Button(dlg, kCheck))->checkState(), Qt::PartiallyChecked);
    dlg.CheckDlgButton(kCheck, BST_UNCHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kCheck), static_cast<UINT>(BST_UNCHECKED));

    dlg.CheckDlgButton(kRadB2, BST_CHECKED);
    EXPECT_EQ(dlg.m_radB2.GetCheck(), BST_CHECKED);
    dlg.m_radB2.SetCheck(BST_UNCHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kRadB2), static_cast<UINT>(BST_UNCHECKED));

    // The messages behind them.
    ::SendMessage(dlg.m_radB2.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(::SendMessage(dlg.m_radB2.GetSafeHwnd(), BM_GETCHECK, 0, 0), BST_CHECKED);
    const HWND check = dlg.GetDlgItem(kCheck)->GetSafeHwnd();
    ::SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(::SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);

    // A push button is never checked; unknown ids read as unchecked.
    dlg.CheckDlgButton(kPush, BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kPush), static_cast<UINT>(BST_UNCHECKED));
    dlg.CheckDlgButton(4711, BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(4711), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_TRUE(dlg.commands.empty());
}
}  // namespace
