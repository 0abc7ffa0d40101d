// The rights check with the access-denied dialog: a refused right's name in the text, the change of
// user with an emptied login, the login dialog and this one never showing together.
#include "tests/rightsdlg/RightsDlgTestKit.h"

using namespace rightsdlgtest;

class AccessDeniedDlgTest : public RightsDlgTest {};

TEST_F(AccessDeniedDlgTest, ARefusedRightShowsItsNameAndChangeUserEmptiesTheLogin)
{
    // Once the administrator has a password the default user loses right 1 and keeps the others.
    SetPassword("Администратор", "Admin1");
    EXPECT_TRUE(m_dialogs->CheckRight(SCRAS_RIGHT_SHUTDOWN));
    EXPECT_EQ(m_dialogs->GetAccessDeniedDlg(), nullptr);

    // A login dialog left open with a login in it goes when the refusal shows.
    PCLoginDlg* login = m_dialogs->ShowLoginDlg();
    Type(login->m_cbLogins, "Администратор");
    EXPECT_FALSE(m_dialogs->CheckRight(SCRAS_RIGHT_ADMIN));
    PCAccessDeniedDlg* denied = m_dialogs->GetAccessDeniedDlg();
    ASSERT_NE(denied, nullptr);
    EXPECT_TRUE(Visible(*denied));
    EXPECT_FALSE(Visible(*login));
    EXPECT_EQ(Text(denied->m_stMessage),
              "Отсутствует разрешение на выполнение действия:\n«Права доступа».\n\nНажмите кнопку «Сменить "
              "пользователя», чтобы зарегистрироваться в системе от имени пользователя, имеющего данное "
              "разрешение, и повторите попытку выполнения действия или отмените его кнопкой «Отмена».");
    EXPECT_EQ(Text(denied->m_btnCancel), "Отмена (45)");
    EXPECT_TRUE(m_boxes.Calls().empty());
    SaveScreenshot(*denied, "access_denied_right.png");

    Click(*denied, IDOK);
    EXPECT_FALSE(Visible(*denied));
    EXPECT_TRUE(Visible(*login));
    EXPECT_EQ(login->GetTypedLogin(), std::string());
}

TEST_F(AccessDeniedDlgTest, CancelOnlyHides)
{
    EXPECT_TRUE(m_dialogs->CheckRight(SCRAS_RIGHT_ADMIN));  // delegated while the administrator has no password
    m_dialogs->ShowAccessDeniedDlg();
    PCAccessDeniedDlg* denied = m_dialogs->GetAccessDeniedDlg();
    Click(*denied, IDCANCEL);
    EXPECT_FALSE(Visible(*denied));
    EXPECT_EQ(m_dialogs->GetLoginDlg(), nullptr);
    // Escape does the same.
    m_dialogs->ShowAccessDeniedDlg();
    SendMessage(denied->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(Visible(*denied));
}

TEST_F(AccessDeniedDlgTest, TheRefusalTextNamesEachRightOfTheCurrentGroup)
{
    const struct {
        int right;
        const char* name;
    } rows[] = {{1, "Права доступа"}, {3, "Настройка периферийных устройств"}, {8, "Приём тревожных сообщений"},
                {2, "Завершение работы"}, {99, ""}};
    for (const auto& r : rows) {
        const std::string text = m_dialogs->AccessDeniedText(r.right);
        EXPECT_EQ(text.rfind(std::string("Отсутствует разрешение на выполнение действия:\n«") + r.name + "».", 0), 0u)
            << r.right;
    }
}
