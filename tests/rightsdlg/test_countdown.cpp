// The countdown the three modeless rights dialogs share: the seconds on the cancel button, the hide
// when the elapsed time reaches the timeout, a timeout of 0, the restart when shown again.
#include "tests/rightsdlg/RightsDlgTestKit.h"

using namespace rightsdlgtest;

namespace {
// Runs the same countdown checks on the login, access-denied and change-password dialogs through
// their common base, PCCountdownDlg. Each row names a dialog, the setting that holds its timeout
// and a function that shows it. Tick sends the timer message directly, so no real seconds pass.
// Showing a dialog again restarts its count, and a changed setting reaches an existing dialog
// through the settings notice.
struct Case {
    const char* name;
    const char* setting;
    PCCountdownDlg* (*show)(PCRightsDialogs&);
};
// The last two dialogs share one setting, so changing it affects both.
const Case kCases[] = {
    {"login", "LoginDlgTimeout", [](PCRightsDialogs& d) -> PCCountdownDlg* { return d.ShowLoginDlg(); }},
    {"access denied", "AccessDeniedDlgTimeout",
     [](PCRightsDialogs& d) -> PCCountdownDlg* { return d.ShowAccessDeniedDlg(); }},
    {"change password", "AccessDeniedDlgTimeout",
     [](PCRightsDialogs& d) -> PCCountdownDlg* { return d.ShowChangePasswordDlg(); }},
};
}  // namespace

class CountdownTest : public RightsDlgTest {};

TEST_F(CountdownTest, CountsDownFromTheTimeoutAndHidesWhenItIsReached)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PCCountdownDlg* dlg = c.show(*m_dialogs);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->GetTimeout(), 45u);
        EXPECT_TRUE(dlg->IsCountdownRunning());
        EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (45)");
        // Sends 44 ticks, which leaves 45 - 44 = 1; the 45th, sent separately below, reaches the
        // timeout and hides the dialog.
        for (int i = 1; i < 45; ++i)
            Tick(*dlg);
        EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (1)");
        EXPECT_TRUE(Visible(*dlg));
        Tick(*dlg);
        EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (0)");
        EXPECT_FALSE(Visible(*dlg));
        EXPECT_FALSE(dlg->IsCountdownRunning());
        Tick(*dlg);  // a late tick of a stopped timer changes nothing
        EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (0)");

        c.show(*m_dialogs);
        EXPECT_TRUE(Visible(*dlg));
        EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (45)");
        EXPECT_EQ(dlg->GetElapsed(), 0u);
    }
}

TEST_F(CountdownTest, TimeoutZeroHidesOnTheFirstTick)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_ras->m_PropertiesRec.m_Settings.SetValueAsU32(c.setting, 0);
        // No settings notice is sent here, so the dialogs are built anew to pick up the 0. This
        // destroys the old ones, and earlier dialog pointers must not be used afterwards.
        RightsDlgTest::m_dialogs = std::make_unique<PCRightsDialogs>(*m_ras);
        PCCountdownDlg* dlg = c.show(*m_dialogs);
        EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (0)");
        Tick(*dlg);
        EXPECT_FALSE(Visible(*dlg));
        // The count stays at 0 instead of going below it.
        EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (0)");
        // The rights object is kept for the next row, so the usual timeout is put back.
        m_ras->m_PropertiesRec.m_Settings.SetValueAsU32(c.setting, 45);
    }
}

TEST_F(CountdownTest, ShownAgainWhileVisibleStaysWhereItIsAndStartsCountingAfresh)
{
    PCCountdownDlg* dlg = m_dialogs->ShowAccessDeniedDlg();
    // An unusual position makes any move by the second showing visible.
    dlg->MoveWindow(30, 40, 400, 150);
    for (int i = 0; i < 10; ++i)
        Tick(*dlg);
    EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (35)");
    m_dialogs->ShowAccessDeniedDlg();
    RECT r;
    dlg->GetWindowRect(&r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (45)");
    Tick(*dlg);
    EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (44)");
}

TEST_F(CountdownTest, TheTimeoutIsReadAgainOnASettingsNotice)
{
    PCCountdownDlg* dlg = m_dialogs->ShowLoginDlg();
    m_ras->m_PropertiesRec.m_Settings.SetValueAsU32("LoginDlgTimeout", 5);
    m_ras->m_Observers[SCRAS_LIST_SETTINGS_CHANGED].Notify();
    // The notice alone updates the timeout; the button is checked after the next showing.
    EXPECT_EQ(dlg->GetTimeout(), 5u);
    m_dialogs->ShowLoginDlg();
    EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (5)");
}
