// The rights dialogs where the platform can fade them, as the workstation shows them: the fade runs
// on the dialog's timers, so the event loop runs until it is over.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "tests/rightsdlg/RightsDlgTestKit.h"

using namespace rightsdlgtest;

namespace {
// Runs the event loop until the condition holds (false when it does not within a few seconds).
template <class F>
bool PumpUntil(F&& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
}  // namespace

class FadingTest : public RightsDlgTest {
protected:
    FadingTest() { CWndWidget::SetLayeringAvailable(true); }
};

TEST_F(FadingTest, LoginAndAccessDeniedFadeInAndOutInTurn)
{
    PCLoginDlg* login = m_dialogs->ShowLoginDlg();
    ASSERT_TRUE(PumpUntil([&] { return Visible(*login) && (login->m_dwState & LCDAB_SHOWN); }));
    EXPECT_TRUE(login->IsLayered());
    EXPECT_EQ(Text(login->m_stPrompt), "Укажите логин и пароль\nучётной записи пользователя:");
    EXPECT_EQ(Text(login->m_btnCancel), "Отмена (45)");

    Type(login->m_cbLogins, "Нет такого");
    Click(*login, IDC_RAS_LOGIN);
    PCAccessDeniedDlg* denied = m_dialogs->GetAccessDeniedDlg();
    ASSERT_NE(denied, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Visible(*denied) && !Visible(*login); }));

    Click(*denied, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return Visible(*login) && !Visible(*denied); }));
    EXPECT_EQ(login->GetTypedLogin(), std::string("Нет такого"));
    Click(*login, IDCANCEL);
    ASSERT_TRUE(PumpUntil([&] { return !Visible(*login); }));
    EXPECT_FALSE(login->IsCountdownRunning());
}
