// The change-password dialog: the validation prompts with their focus and selection, a changed
// password in every use, the password removal question, the way back to the login dialog.
#include "tests/rightsdlg/RightsDlgTestKit.h"

using namespace rightsdlgtest;

namespace {
// Drives the change-password dialog as an operator would and checks three things after each act:
// the prompt, the visible dialog and the password that FindUser accepts. Refused input keeps the
// dialog open with nothing stored. Accepted input is stored and hides it, and Enter or Cancel also
// brings the login dialog back. This is the prompt shown before any error, and again once the
// operator corrects the new password.
const char kPrompt[] =
    "Укажите новый пароль и его подтверждение или\nснимите пароль с данной учётной записи пользователя:";
}  // namespace

class ChangePasswordDlgTest : public RightsDlgTest {
protected:
    // Makes the user current, shows the dialog and only then sets its target. UserID gives 0 for a
    // login it cannot find, which the dialog treats as an invalid user, so pass a login from the
    // default database. The dialog belongs to m_dialogs and must not be deleted here.
    PCChangePasswordDlg* Open(const char* login)
    {
        LogIn(login);
        PCChangePasswordDlg* dlg = m_dialogs->ShowChangePasswordDlg();
        dlg->SetTarget(login, UserID(login));
        return dlg;
    }
};

TEST_F(ChangePasswordDlgTest, InputErrorsAreToldInThePromptWithFocusAndSelection)
{
    PCChangePasswordDlg* dlg = Open("Администратор");
    EXPECT_EQ(Text(*dlg), "Смена пароля");
    EXPECT_EQ(Text(dlg->m_stPrompt), kPrompt);
    EXPECT_EQ(LineEdit(dlg->m_edNew)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(LineEdit(dlg->m_edConfirm)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Focused(*dlg), dlg->m_edNew.GetWidget());

    // Each row holds the two typed texts and the expected outcome. The second row shows the order
    // of the checks: a missing new password is reported even when a confirmation is present.
    const struct {
        const char* fresh;
        const char* confirm;
        const char* prompt;
        bool focusConfirm;
        bool bothSelected;
    } cases[] = {
        {"", "", "Новый пароль не указан.\nУкажите новый пароль и его подтверждение:", false, false},
        {"", "x", "Новый пароль не указан.\nУкажите новый пароль и его подтверждение:", false, false},
        {"abc", "", "Подтверждение пароля не указано.\nУкажите новый пароль и его подтверждение:", true, false},
        {"abc", "abd", "Новый пароль и его подтверждение не совпадают.\nУкажите новый пароль и его подтверждение:",
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        // The new password must be typed first, because typing it empties the confirmation.
        Type(dlg->m_edNew, c.fresh);
        Type(dlg->m_edConfirm, c.confirm);
        // Two ticks take the button from 45 to 43, so the 45 expected below proves that the
        // refused click restarted the countdown.
        Tick(*dlg);
        Tick(*dlg);
        Click(*dlg, IDC_RAS_CHANGE_PASSWORD);
        EXPECT_TRUE(Visible(*dlg));
        EXPECT_EQ(Text(dlg->m_stPrompt), c.prompt);
        EXPECT_EQ(Focused(*dlg), (c.focusConfirm ? dlg->m_edConfirm : dlg->m_edNew).GetWidget());
        // Both texts of the mismatch row are three characters long, so a selection of size 3 means
        // the whole field; in the other rows nothing of that length may be selected.
        EXPECT_EQ(LineEdit(dlg->m_edNew)->selectedText().size() == 3, c.bothSelected);
        EXPECT_EQ(LineEdit(dlg->m_edConfirm)->selectedText().size() == 3, c.bothSelected);
        EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (45)");  // restarted
    }
    SaveScreenshot(*dlg, "change_password_mismatch.png");
    // The administrator starts without a password, so an empty one still being accepted shows that
    // the old state holds.
    EXPECT_EQ(m_ras->FindUser("Администратор", ""), UserID("Администратор"));  // nothing stored

    // Typing a new password empties the confirmation and restores the prompt.
    Type(dlg->m_edNew, "abcd");
    EXPECT_EQ(Text(dlg->m_edConfirm), "");
    EXPECT_EQ(Text(dlg->m_stPrompt), kPrompt);
}

TEST_F(ChangePasswordDlgTest, ANewPasswordHoldsInEveryProfileAndTheOldOneNoLonger)
{
    PCChangePasswordDlg* dlg = Open("Администратор");
    Type(dlg->m_edNew, "Новый1");
    Type(dlg->m_edConfirm, "Новый1");
    Click(*dlg, IDC_RAS_CHANGE_PASSWORD);
    EXPECT_FALSE(Visible(*dlg));
    // The dialog object lives on after hiding, so both fields must be emptied or the password
    // would still be there at the next showing.
    EXPECT_EQ(Text(dlg->m_edNew), "");
    EXPECT_EQ(Text(dlg->m_edConfirm), "");
    EXPECT_EQ(m_ras->FindUser("Администратор", "Новый1"), UserID("Администратор"));
    EXPECT_EQ(m_ras->FindUser("Администратор", ""), 0u);
    // The rights file is only read: the operator is told the change lasts until the program ends.
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_NE(m_boxes.Last().text.find("до завершения работы программы"), std::string::npos);
    EXPECT_EQ(m_boxes.Last().caption, "Система прав доступа");
    EXPECT_EQ(m_dialogs->GetLoginDlg(), nullptr);  // the button only hides
}

TEST_F(ChangePasswordDlgTest, EnterAndCancelGoBackToTheLoginWithTheLogin)
{
    PCChangePasswordDlg* dlg = Open("Администратор");
    Type(dlg->m_edNew, "p");
    Type(dlg->m_edConfirm, "p");
    // The key goes to the dialog itself, not to a button. Unlike a click on the change button,
    // Enter stores the password and then opens the login dialog.
    PressEnter(*dlg);
    ASSERT_NE(m_dialogs->GetLoginDlg(), nullptr);
    EXPECT_TRUE(Visible(*m_dialogs->GetLoginDlg()));
    EXPECT_FALSE(Visible(*dlg));
    EXPECT_EQ(m_dialogs->GetLoginDlg()->GetTypedLogin(), std::string("Администратор"));
    EXPECT_EQ(m_ras->FindUser("Администратор", "p"), UserID("Администратор"));

    dlg = m_dialogs->ShowChangePasswordDlg();
    EXPECT_FALSE(Visible(*m_dialogs->GetLoginDlg()));
    Type(dlg->m_edNew, "q");
    Type(dlg->m_edConfirm, "q");
    // Both fields match here, so only the choice of Cancel keeps "q" from being stored.
    Click(*dlg, IDCANCEL);
    EXPECT_TRUE(Visible(*m_dialogs->GetLoginDlg()));
    EXPECT_EQ(m_ras->FindUser("Администратор", "p"), UserID("Администратор"));  // nothing stored
}

TEST_F(ChangePasswordDlgTest, RemovingAPasswordAsksFirst)
{
    SetPassword("Администратор", "Admin1");
    PCChangePasswordDlg* dlg = Open("Администратор");
    // The answer has to be set before the click, since the question is raised and answered during
    // it.
    m_boxes.SetAnswer(IDNO);
    Click(*dlg, IDC_RAS_REMOVE_PASSWORD);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().text,
              "Вы уверены, что хотите снять пароль с учётной записи пользователя «Администратор»?");
    // The mask drops the icon and default-button bits, leaving only the set of buttons to compare.
    EXPECT_EQ(m_boxes.Last().type & MB_TYPEMASK, MB_YESNO);
    EXPECT_TRUE(Visible(*dlg));
    EXPECT_EQ(m_ras->FindUser("Администратор", "Admin1"), UserID("Администратор"));

    m_boxes.SetAnswer(IDYES);
    Click(*dlg, IDC_RAS_REMOVE_PASSWORD);
    EXPECT_FALSE(Visible(*dlg));
    EXPECT_EQ(m_ras->FindUser("Администратор", ""), UserID("Администратор"));

    // The default user is named as such.
    m_boxes.Clear();
    m_boxes.SetAnswer(IDNO);
    dlg = m_dialogs->ShowChangePasswordDlg();
    // With an empty login the user is known by the ID alone, and the question uses a descriptive
    // name instead.
    dlg->SetTarget("", Users().GetDefaultUserID());
    Click(*dlg, IDC_RAS_REMOVE_PASSWORD);
    EXPECT_EQ(m_boxes.Last().text,
              "Вы уверены, что хотите снять пароль с учётной записи пользователя «Пользователь по умолчанию»?");
}

TEST_F(ChangePasswordDlgTest, AnUnknownUserIsToldInThePromptAndByTheRemoval)
{
    PCChangePasswordDlg* dlg = m_dialogs->ShowChangePasswordDlg();
    dlg->SetTarget("", 0);
    EXPECT_EQ(Text(dlg->m_stPrompt), "Недопустимый идентификатор пользователя\nНажмите кнопку «Отмена».");
    // With ID 0 there is nobody to ask about, so the box carries the error instead of the question
    // and the dialog stays open.
    Click(*dlg, IDC_RAS_REMOVE_PASSWORD);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().text, "<Недопустимый идентификатор пользователя>");
    EXPECT_TRUE(Visible(*dlg));
}
