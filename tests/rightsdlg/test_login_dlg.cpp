// The login dialog: prompts and buttons for the default user and a logged-in user, the list and the
// typed login, log-in, log-out, the wrong-password road through the access-denied dialog, the
// password-change hand-off.
#include <QAbstractItemView>

#include "tests/rightsdlg/RightsDlgTestKit.h"

using namespace rightsdlgtest;

namespace {
// Expected while the default user is current. The whole text is compared, so the line break counts
// too.
const char kShort[] = "Укажите логин и пароль\nучётной записи пользователя:";
const char kLong[] =
    "Укажите логин и пароль учётной записи пользователя\nили завершите текущий сеанс с помощью кнопки «Выход»:";
const char kWrong[] =
    "Указана неправильная комбинация логин/пароль.\n\nЧтобы повторить попытку, нажмите кнопку\n"
    "«Сменить пользователя».\n\nЧтобы отказаться от смены пользователя, нажмите кнопку «Отмена».";
}  // namespace

// Adds nothing to the shared fixture; the separate type gives these tests their own suite name.
class LoginDlgTest : public RightsDlgTest {};

TEST_F(LoginDlgTest, DefaultUserSeesTheShortPromptAndOnlyTheLoginButton)
{
    PCLoginDlg* dlg = m_dialogs->ShowLoginDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(Visible(*dlg));
    EXPECT_EQ(Text(*dlg), "Смена пользователя");
    EXPECT_EQ(Text(dlg->m_stPrompt), kShort);
    EXPECT_TRUE(dlg->IsListMode());
    EXPECT_TRUE(Visible(dlg->m_cbLogins));
    EXPECT_FALSE(Visible(dlg->m_edLogin));
    EXPECT_TRUE(Visible(dlg->m_btnLogin));
    EXPECT_FALSE(Visible(dlg->m_btnLogout));
    EXPECT_FALSE(Visible(dlg->m_btnChangePassword));
    EXPECT_EQ(Text(dlg->m_btnCancel), "Отмена (45)");
    // An empty text gives an engaged empty string. The nullopt in
    // TextOutsideTheCodePageNeverMatches is a different answer, for text that cannot be converted.
    EXPECT_EQ(dlg->GetTypedLogin(), std::string());
    // Only usable users are offered: the operators' groups are disabled, the default user never is.
    ASSERT_EQ(dlg->m_cbLogins.GetCount(), 1);
    EXPECT_EQ(dlg->m_cbLogins.GetLBText(0), "Администратор");
    EXPECT_EQ(LineEdit(dlg->m_edPassword)->echoMode(), QLineEdit::Password);
    // Centred on the screen.
    RECT r;
    dlg->GetWindowRect(&r);
    // Integer division drops the odd pixel: a dialog 401 wide on a screen of 1920 is expected at
    // (1920 - 401) / 2 = 759.
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
    SaveScreenshot(*dlg, "login_default_user.png");
}

// Enables a second login, logs in with it through the list, then opens the dialog again to see
// what a logged-in user changes. The later checks rest on the log-in in the middle.
TEST_F(LoginDlgTest, LoggedInUserGetsTheLongPromptAndTheSwappingButtons)
{
    EnableGroup(2);
    PCLoginDlg* dlg = m_dialogs->ShowLoginDlg();
    // The list is refilled as the data change: "Оператор 1" is offered now, in sorted order.
    ASSERT_EQ(dlg->m_cbLogins.GetCount(), 2);
    EXPECT_EQ(dlg->m_cbLogins.GetLBText(0), "Администратор");
    EXPECT_EQ(dlg->m_cbLogins.GetLBText(1), "Оператор 1");
    // Dropped, the list shows every login at once, whatever height the template gives the combo.
    auto* combo = qobject_cast<QComboBox*>(dlg->m_cbLogins.GetWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->maxVisibleItems(), 30);
    // The rows are measured while the popup is open, since a hidden view need not have its final
    // size yet.
    combo->showPopup();
    QAbstractItemView* rows = combo->view();
    EXPECT_GE(rows->viewport()->height(), 2 * rows->sizeHintForRow(0));
    combo->hidePopup();

    dlg->m_cbLogins.SetCurSel(1);
    // In Win32 a selection made by the program raises no CBN_SELCHANGE, so the notice a user's
    // choice would cause is sent by hand. The dialog answers it by moving the focus to the
    // password.
    SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_RAS_LOGIN_LIST, CBN_SELCHANGE), 0);
    EXPECT_EQ(Focused(*dlg), dlg->m_edPassword.GetWidget());
    Click(*dlg, IDC_RAS_LOGIN);  // no password set
    EXPECT_EQ(m_ras->m_CurrentUser.m_strLogin, "Оператор 1");
    EXPECT_FALSE(Visible(*dlg));

    dlg = m_dialogs->ShowLoginDlg();
    EXPECT_TRUE(Visible(*dlg));
    EXPECT_EQ(Text(dlg->m_stPrompt), kLong);
    EXPECT_EQ(dlg->GetTypedLogin(), std::string("Оператор 1"));
    EXPECT_TRUE(Visible(dlg->m_btnChangePassword));
    EXPECT_TRUE(Visible(dlg->m_btnLogout));
    EXPECT_FALSE(Visible(dlg->m_btnLogin));
    SaveScreenshot(*dlg, "login_logged_in.png");

    // «Админ» is not a complete login, yet it brings the log-in button back: the buttons depend on
    // whether the text equals the current user's login.
    Type(dlg->m_cbLogins, "Админ");
    EXPECT_TRUE(Visible(dlg->m_btnLogin));
    EXPECT_FALSE(Visible(dlg->m_btnChangePassword));
    Type(dlg->m_cbLogins, "Оператор 1");
    EXPECT_FALSE(Visible(dlg->m_btnLogin));
    EXPECT_TRUE(Visible(dlg->m_btnChangePassword));
}

// Follows one failed attempt through both dialogs: the login dialog hides, the access-denied
// dialog keeps the login, its OK button leads back, and the right password then succeeds.
TEST_F(LoginDlgTest, WrongPasswordGoesThroughTheAccessDeniedDialogAndBackWithTheSameLogin)
{
    SetPassword("Администратор", "Admin1");
    PCLoginDlg* login = m_dialogs->ShowLoginDlg();
    Type(login->m_cbLogins, "Администратор");
    // Differs from the stored «Admin1» in the case of the first letter alone, so the refusal also
    // shows that case matters.
    Type(login->m_edPassword, "admin1");
    PressEnter(*login);
    EXPECT_FALSE(Visible(*login));
    EXPECT_EQ(Text(login->m_edPassword), "");  // the typed password is not kept
    EXPECT_TRUE(m_ras->m_CurrentUser.m_dwFlags & SCRAS_USER_DEFAULT);

    PCAccessDeniedDlg* denied = m_dialogs->GetAccessDeniedDlg();
    ASSERT_NE(denied, nullptr);
    EXPECT_TRUE(Visible(*denied));
    EXPECT_EQ(Text(*denied), "Отказано в доступе");
    EXPECT_EQ(Text(denied->m_stMessage), kWrong);
    EXPECT_EQ(denied->m_strLogin, "Администратор");
    SaveScreenshot(*denied, "access_denied_wrong_login.png");

    Click(*denied, IDOK);  // "Сменить пользователя"
    EXPECT_FALSE(Visible(*denied));
    EXPECT_TRUE(Visible(*login));
    EXPECT_EQ(login->GetTypedLogin(), std::string("Администратор"));

    Type(login->m_edPassword, "Admin1");
    Click(*login, IDC_RAS_LOGIN);
    EXPECT_EQ(m_ras->m_CurrentUser.m_strLogin, "Администратор");
    EXPECT_FALSE(Visible(*login));
    EXPECT_FALSE(Visible(*denied));
}

// Starts from a logged-in user, because the log-out button is hidden for the default one. The
// second ShowLoginDlg shows that the prompt and the login text were reset along with the user.
TEST_F(LoginDlgTest, LogOutMakesTheDefaultUserCurrent)
{
    LogIn("Администратор");
    PCLoginDlg* dlg = m_dialogs->ShowLoginDlg();
    ASSERT_TRUE(Visible(dlg->m_btnLogout));
    Click(*dlg, IDC_RAS_LOGOUT);
    EXPECT_TRUE(m_ras->m_CurrentUser.m_dwFlags & SCRAS_USER_DEFAULT);
    EXPECT_FALSE(Visible(*dlg));
    dlg = m_dialogs->ShowLoginDlg();
    EXPECT_EQ(Text(dlg->m_stPrompt), kShort);
    EXPECT_FALSE(Visible(dlg->m_btnLogout));
    EXPECT_EQ(dlg->GetTypedLogin(), std::string());
}

TEST_F(LoginDlgTest, TypedModeUsesThePlainEditAndFollowsTheOption)
{
    // Bit 0x1 switches from the list to the plain edit. It is set before the dialog is shown, so
    // no notice is needed here.
    m_ras->m_PropertiesRec.m_dwOptions |= 0x1;
    PCLoginDlg* dlg = m_dialogs->ShowLoginDlg();
    EXPECT_FALSE(dlg->IsListMode());
    EXPECT_TRUE(Visible(dlg->m_edLogin));
    EXPECT_FALSE(Visible(dlg->m_cbLogins));
    Type(dlg->m_edLogin, "Администратор");
    // Selects characters 2 to 4, «мин». The log-in below must still use the whole text.
    LineEdit(dlg->m_edLogin)->setSelection(2, 3);
    Click(*dlg, IDC_RAS_LOGIN);
    EXPECT_EQ(m_ras->m_CurrentUser.m_strLogin, "Администратор");

    // Back to the list on a settings notice: the text and its selection move with the mode.
    dlg = m_dialogs->ShowLoginDlg();
    LineEdit(dlg->m_edLogin)->setSelection(2, 3);
    m_ras->m_PropertiesRec.m_dwOptions &= ~0x1u;
    // Clearing the bit changes the record alone; the open dialog switches its mode when these
    // observers are notified.
    m_ras->m_Observers[SCRAS_LIST_SETTINGS_CHANGED].Notify();
    EXPECT_TRUE(dlg->IsListMode());
    EXPECT_TRUE(Visible(dlg->m_cbLogins));
    EXPECT_EQ(dlg->GetTypedLogin(), std::string("Администратор"));
    EXPECT_EQ(LineEdit(dlg->m_cbLogins)->selectionStart(), 2);
    EXPECT_EQ(LineEdit(dlg->m_cbLogins)->selectionLength(), 3);
}

TEST_F(LoginDlgTest, TextOutsideTheCodePageNeverMatches)
{
    // "Администратор" with a Latin "А" and with a character CP1251 lacks: neither logs in, and the
    // second is not turned into a '?' that could match anything.
    SetPassword("Администратор", "?");
    PCLoginDlg* dlg = m_dialogs->ShowLoginDlg();
    Type(dlg->m_cbLogins, "Администратор");
    Type(dlg->m_edPassword, QString::fromUtf8("\xE2\x98\x83"));  // a snowman
    Click(*dlg, IDC_RAS_LOGIN);
    EXPECT_TRUE(m_ras->m_CurrentUser.m_dwFlags & SCRAS_USER_DEFAULT);
    ASSERT_NE(m_dialogs->GetAccessDeniedDlg(), nullptr);
    EXPECT_TRUE(Visible(*m_dialogs->GetAccessDeniedDlg()));

    dlg = m_dialogs->ShowLoginDlg();
    Type(dlg->m_cbLogins, QString::fromUtf8("Администратор\xE2\x98\x83"));
    EXPECT_EQ(dlg->GetTypedLogin(), std::nullopt);
    Type(dlg->m_edPassword, "?");
    Click(*dlg, IDC_RAS_LOGIN);
    EXPECT_TRUE(m_ras->m_CurrentUser.m_dwFlags & SCRAS_USER_DEFAULT);
    // The unconvertible login is passed on as empty text, not as a shortened or altered name.
    EXPECT_EQ(m_dialogs->GetAccessDeniedDlg()->m_strLogin, "");
}

// One dialog has to replace the other, and the target is checked by ID as well as by login.
TEST_F(LoginDlgTest, ChangePasswordHandsTheCurrentUserToTheChangePasswordDialog)
{
    LogIn("Администратор");
    PCLoginDlg* login = m_dialogs->ShowLoginDlg();
    ASSERT_TRUE(Visible(login->m_btnChangePassword));
    Click(*login, IDC_RAS_CHANGE_PASSWORD);
    PCChangePasswordDlg* change = m_dialogs->GetChangePasswordDlg();
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(Visible(*change));
    EXPECT_FALSE(Visible(*login));
    EXPECT_EQ(change->GetTargetID(), UserID("Администратор"));
    EXPECT_EQ(change->GetLogin(), "Администратор");
}
