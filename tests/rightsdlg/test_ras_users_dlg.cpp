// The users-and-rights editor: the default rows, refusals of forbidden ticks, stores, several groups
// at once compared and changed by right ID, "Активировать" and "Сменить пароль", selection by ID.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "rights/SCRASRightRec.h"
#include "rightsdlg/PCRASUsersDlg.h"
#include "tests/rightsdlg/RightsDlgTestKit.h"

using namespace rightsdlgtest;

namespace {
// Rows of the groups list, which are also the record numbers of Groups() and the arguments of
// GroupID(). SelectionSurvivesAProfileChangeByID swaps two records, and from then on a number
// names a place, not a user.
constexpr int kAdmin = 0, kDefault = 1, kOp1 = 2, kOp2 = 3, kOp3 = 4;
}  // namespace

// Keeps the editor between a test's steps, so that Open(), Select() and the destructor work on the
// same dialog.
class RASUsersDlgTest : public RightsDlgTest {
protected:
    // Runs before m_dlg and the base fixture are destroyed, so the window goes while the dialog
    // object and the dialogs it was given still exist. m_dlg is null in a test that does not call
    // Open().
    ~RASUsersDlgTest() override
    {
        if (m_dlg)
            m_dlg->DestroyWindow();
    }

    // The tests prepare the profile before this call. The returned reference lasts until the
    // fixture ends or Open() runs again. Create is checked with EXPECT, since a fatal ASSERT
    // cannot be used in a function that returns a value.
    PCRASUsersDlg& Open()
    {
        m_dlg = std::make_unique<PCRASUsersDlg>(*m_dialogs, nullptr);
        EXPECT_TRUE(m_dlg->Create(IDD_RAS_USERS));
        m_dlg->ShowWindow(SW_SHOW);
        return *m_dlg;
    }
    // Selects the group rows (the focus on `focus`) as a click would, the delayed notice included.
    void Select(std::initializer_list<int> rows, int focus)
    {
        LCDBTableCtrl& l = m_dlg->m_lcGroups;
        // Clears the old selection first, so just the given rows are left selected.
        l.SelectAllItems(false);
        for (int r : rows)
            l.SelectItem(r, true);
        l.SetItemState(focus, LVIS_FOCUSED, LVIS_FOCUSED);
        // Sending the timer message delivers the delayed notice now, without waiting for a running
        // event loop.
        SendMessage(l.GetSafeHwnd(), WM_TIMER, LCLIST_SELTIMER_ID, 0);
    }
    // Asks the active profile, not the list, so it shows what was stored rather than what is
    // drawn.
    bool HasRight(DWORD group, ULONGLONG right) { return m_ras->m_ActiveProfile.GroupHasRight(GroupID(group), right); }

    std::unique_ptr<PCRASUsersDlg> m_dlg;
};

TEST_F(RASUsersDlgTest, DefaultRowsWithTicksPasswordStatesAndThePlaceholder)
{
    SetPassword("Оператор 1", "x");
    PCRASUsersDlg& dlg = Open();
    EXPECT_EQ(Text(dlg), "Настройка прав доступа пользователей");
    LCDBTableCtrl& groups = dlg.m_lcGroups;
    ASSERT_EQ(groups.GetItemCount(), 5);
    EXPECT_EQ(groups.GetColumnText(0), "№");
    EXPECT_EQ(groups.GetColumnText(1), "Пользователь");
    EXPECT_EQ(groups.GetColumnText(2), "Пароль");
    const struct {
        const char* name;
        bool ticked;
        const char* password;
    } rows[] = {{"Администратор", true, "Не установлен"},
                {"По умолчанию", true, "Недопустим"},
                {"Оператор 1", false, "Установлен"},
                {"Оператор 2", false, "Не установлен"},
                {"Оператор 3", false, "Не установлен"}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(groups.GetItemText(i, 0), std::to_string(i + 1));
        EXPECT_EQ(groups.GetItemText(i, 1), rows[i].name);
        EXPECT_EQ(groups.GetItemText(i, 2), rows[i].password);
        // State image 1 is an empty box and 2 a ticked one; the macro shifts the index left by 12,
        // so 2 becomes 0x2000. The placeholder row below has 0, no image at all.
        EXPECT_EQ(groups.GetDisplayStateImage(i), INDEXTOSTATEIMAGEMASK(rows[i].ticked ? 2 : 1));
    }
    // No group selected: one row without a check box.
    LCDBTableCtrl& rights = dlg.m_lcRights;
    ASSERT_EQ(rights.GetItemCount(), 1);
    EXPECT_EQ(rights.GetItemText(0, 1), "пользователь не выбран");
    EXPECT_EQ(rights.GetDisplayStateImage(0), 0u);
    EXPECT_EQ(Text(dlg.m_stRightsCaption), "Разрешения:");
    EXPECT_EQ(Text(dlg.m_stRightDesc), "Выберите пользователя чтобы отобразить для него набор разрешений.");
    // rfind with position 0 can match at the start alone, so a result of 0 means the text begins
    // with this phrase.
    EXPECT_EQ(Text(dlg.m_stGroupDesc).rfind("Установите или снимите «галочку», чтобы задействовать", 0), 0u);
    EXPECT_FALSE(dlg.m_btnActivate.IsWindowEnabled());
    EXPECT_FALSE(dlg.m_btnPassword.IsWindowEnabled());
    EXPECT_EQ(Text(dlg.m_btnPassword), "Сменить пароль");
    EXPECT_NE(Text(dlg.m_stNote).find("до завершения работы программы"), std::string::npos);
    SaveScreenshot(dlg, "ras_users_default.png");

    Select({kOp1}, kOp1);
    EXPECT_EQ(Text(dlg.m_stRightsCaption), "Разрешения для пользователя «Оператор 1»:");
    EXPECT_EQ(Text(dlg.m_stGroupDesc), "Дополнительный оператор рабочего места.");
    ASSERT_EQ(rights.GetItemCount(), 8);
    EXPECT_EQ(rights.GetItemText(0, 1), "Права доступа");
    EXPECT_EQ(rights.GetDisplayStateImage(0), INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(Text(dlg.m_stRightDesc).rfind("Установите или снимите «галочку», чтобы разрешить", 0), 0u);
    rights.SelectItem(1, true);
    SendMessage(rights.GetSafeHwnd(), WM_TIMER, LCLIST_SELTIMER_ID, 0);
    EXPECT_EQ(Text(dlg.m_stRightDesc), "Позволяет открывать панели управления периферийныйми устройствами и "
                                       "осуществлять дистанционный контроль и регулировку параметров.");
}

TEST_F(RASUsersDlgTest, ForbiddenGroupChangesAreRefusedAndTheTickStays)
{
    // Flag 0x1 is what gets this group's switching-off refused, and the group must be on for the
    // click to be such an attempt. The commit comes before Open(), so the editor starts from the
    // changed profile.
    Groups()[kOp3][SCRAS_GRP_ENABLE].SetValueAsBOOL(true);
    Groups()[kOp3][SCRAS_GRP_FLAGS].SetValueAsU32(0x1);
    ASSERT_TRUE(m_ras->CommitProfile(true));
    PCRASUsersDlg& dlg = Open();
    const struct {
        int row;
        const char* text;
    } cases[] = {
        {kDefault, "Группа «По умолчанию» не может быть отключена ни в одном профиле, так как это приведёт к "
                   "блокировке учётной записи «Пользователя по умолчанию», которая автоматически активируется, когда "
                   "ни один из зарегистрированных пользователей не является активным."},
        {kAdmin, "Группа «Администратор» не может быть отключена ни в одном профиле, так как это приведёт к "
                 "блокировке всех учётных записей «администраторов». Если это сделать, то разрешение "
                 "«Администрирование» будет делегировано любому пользователю, включая «Пользователя по умолчанию»."},
        {kOp3, "В данном профиле отключение группы «Оператор 3» запрещено."},
    };
    for (const auto& c : cases) {
        m_boxes.Clear();
        dlg.m_lcGroups.ClickStateIcon(c.row);
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().text, c.text);
        EXPECT_EQ(m_boxes.Last().caption, "Система прав доступа");
        EXPECT_EQ(m_boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
        // Both sides are checked: the record still says enabled, and the row is still ticked.
        EXPECT_TRUE(Groups()[static_cast<DWORD>(c.row)][SCRAS_GRP_ENABLE].GetValueAsBOOL());
        EXPECT_EQ(dlg.m_lcGroups.GetDisplayStateImage(c.row), INDEXTOSTATEIMAGEMASK(2));
    }

    // An operator's group is switched on and off and stored each time.
    m_boxes.Clear();
    dlg.m_lcGroups.ClickStateIcon(kOp1);
    EXPECT_TRUE(m_ras->m_ActiveProfile.IsUserIDUsable(UserID("Оператор 1")));
    dlg.m_lcGroups.ClickStateIcon(kOp1);
    EXPECT_FALSE(m_ras->m_ActiveProfile.IsUserIDUsable(UserID("Оператор 1")));
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(RASUsersDlgTest, ForbiddenRightChangesAreRefusedOthersStored)
{
    // Flag 0x4 locks the rights of this group; the message of the third case depends on it.
    Groups()[kOp2][SCRAS_GRP_FLAGS].SetValueAsU32(0x4);
    ASSERT_TRUE(m_ras->CommitProfile(true));
    PCRASUsersDlg& dlg = Open();
    // `right` is a row of the rights list, not a right ID: row 0 is right 1, row 1 is right 3 and
    // row 2 is right 4.
    const struct {
        int group;
        int right;
        const char* text;
    } cases[] = {
        {kAdmin, 2, "Для пользователя «Администратор» должны быть разрешены все действия."},
        {kOp1, 0, "Действие «Права доступа» не может быть разрешено для пользователя «Оператор 1»."},
        {kOp2, 1, "В данном профиле изменение прав доступа для группы «Оператор 2» запрещено."},
        {kDefault, 0, "Действие «Права доступа» не может быть разрешено для пользователя «По умолчанию»."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_boxes.Clear();
        Select({c.group}, c.group);
        // Taken before the click because the cases start from different ticks; a refusal must
        // leave whichever it was.
        const UINT before = dlg.m_lcRights.GetDisplayStateImage(c.right);
        dlg.m_lcRights.ClickStateIcon(c.right);
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().text, c.text);
        EXPECT_EQ(dlg.m_lcRights.GetDisplayStateImage(c.right), before);
    }
    m_boxes.Clear();
    Select({kOp1}, kOp1);
    dlg.m_lcRights.ClickStateIcon(1);  // "Настройка периферийных устройств"
    EXPECT_EQ(m_boxes.Count(), 0u);
    EXPECT_TRUE(HasRight(kOp1, SCRAS_RIGHT_DEVICES));
    // The neighbour is checked too: the change must reach the selected group alone.
    EXPECT_FALSE(HasRight(kOp2, SCRAS_RIGHT_DEVICES));
}

TEST_F(RASUsersDlgTest, TwoGroupsShowTheirDifferencesAndChangeTogether)
{
    PCRASUsersDlg& dlg = Open();
    // The default group holds the rights of rows 1 to 7 and the operator holds none, so those rows
    // differ. Row 0 is off for both and does not.
    Select({kDefault, kOp1}, kDefault);
    EXPECT_EQ(Text(dlg.m_stRightsCaption), "Разрешения для пользователя «По умолчанию» и других выбранных:");
    EXPECT_EQ(Text(dlg.m_stGroupDesc), "Чтобы прочитать описание пользователя - выберите только одну строку в данном списке.");
    EXPECT_NE(Text(dlg.m_stRightDesc).find("Подсвеченные действия разрешены не для всех выбранных групп."),
              std::string::npos);
    EXPECT_FALSE(dlg.RightDiffers(0));  // right 1: neither has it
    COLORREF text = 0, back = 0;
    // False means the row has no colours of its own; the rows that differ get grey text on a light
    // blue background.
    EXPECT_FALSE(dlg.m_lcRights.GetItemColors(0, 1, text, back));
    for (DWORD row = 1; row < 8; ++row) {
        EXPECT_TRUE(dlg.RightDiffers(row)) << row;
        ASSERT_TRUE(dlg.m_lcRights.GetItemColors(static_cast<int>(row), 1, text, back));
        EXPECT_EQ(text, RGB(64, 64, 64));
        EXPECT_EQ(back, RGB(192, 208, 255));
    }
    EXPECT_FALSE(dlg.m_btnActivate.IsWindowEnabled());
    SaveScreenshot(dlg, "ras_users_two_groups.png");

    // Unticking a right of the default group's rows takes it from both (the operator had none).
    dlg.m_lcRights.ClickStateIcon(2);  // right 4
    // The click inverts the primary group's tick and stores the result in both: the default group
    // goes from yes to no, the operator stays at no.
    EXPECT_FALSE(HasRight(kDefault, SCRAS_RIGHT_OUTPUTS));
    EXPECT_FALSE(HasRight(kOp1, SCRAS_RIGHT_OUTPUTS));
    EXPECT_FALSE(dlg.RightDiffers(2));

    // Moving the focus inside the selection makes the operator the primary group.
    dlg.m_lcGroups.SetItemState(kOp1, LVIS_FOCUSED, LVIS_FOCUSED);
    // No timer message is needed here: the caption follows the focus at once.
    EXPECT_EQ(Text(dlg.m_stRightsCaption), "Разрешения для пользователя «Оператор 1» и других выбранных:");
    dlg.m_lcRights.ClickStateIcon(1);  // right 3: ticked for both
    // The new state is set, not toggled: the operator goes from no to yes, and the default group,
    // which had the right, keeps it.
    EXPECT_TRUE(HasRight(kOp1, SCRAS_RIGHT_DEVICES));
    EXPECT_TRUE(HasRight(kDefault, SCRAS_RIGHT_DEVICES));
}

TEST_F(RASUsersDlgTest, OtherGroupsAreComparedAndChangedByRightIDNotByRow)
{
    // "Оператор 2" keeps its rights in reverse order, with right 3 only; "Оператор 1" has right 3.
    SCRASUserGroupRightsDBT reversed(false);
    reversed.DelAllRecords();
    SCRASUserGroupRightsDBT defaults(false);
    // This form stops an unsigned counter at zero without wrapping into the loop: with 8 records
    // it visits 7 down to 0, so row 2 lands in row 7 - 2 = 5.
    for (DWORD i = defaults.m_nRecords; i-- > 0;) {
        SCRASRightRec rec;
        rec.Read(defaults, i);
        rec.m_bEnable = rec.m_ID == SCRAS_RIGHT_DEVICES;
        rec.Write(reversed, reversed.AddRecord());
    }
    Groups()[kOp2][SCRAS_GRP_RIGHTS].PackSaveTableToBIN(reversed);
    ASSERT_TRUE(m_ras->CommitProfile(true));
    PCRASUsersDlg& dlg = Open();
    Select({kOp1}, kOp1);
    dlg.m_lcRights.ClickStateIcon(1);
    ASSERT_TRUE(HasRight(kOp1, SCRAS_RIGHT_DEVICES));

    Select({kOp1, kOp2}, kOp1);
    // Matching by row would fail here: row 1 is right 3 in the first table, while row 1 of the
    // reversed one holds a right that is off.
    for (DWORD row = 0; row < 8; ++row)
        EXPECT_FALSE(dlg.RightDiffers(row)) << row;
    dlg.m_lcRights.ClickStateIcon(2);  // right 4, row 2 here, row 5 there
    EXPECT_TRUE(HasRight(kOp1, SCRAS_RIGHT_OUTPUTS));
    EXPECT_TRUE(HasRight(kOp2, SCRAS_RIGHT_OUTPUTS));
    EXPECT_FALSE(HasRight(kOp2, SCRAS_RIGHT_VIEWARCHIVE));  // what row 2 holds there
}

TEST_F(RASUsersDlgTest, ActivateAndChangePasswordFollowTheCurrentUser)
{
    PCRASUsersDlg& dlg = Open();
    Select({kDefault}, kDefault);
    EXPECT_FALSE(dlg.m_btnActivate.IsWindowEnabled());  // the current user's group
    Select({kOp1}, kOp1);
    EXPECT_FALSE(dlg.m_btnActivate.IsWindowEnabled());  // a disabled group
    // This group is enabled and not the current user's, so it can be activated. No password is
    // set, and the click below logs in at once.
    Select({kAdmin}, kAdmin);
    ASSERT_TRUE(dlg.m_btnActivate.IsWindowEnabled());
    Click(dlg, IDC_RAS_LOGIN);
    EXPECT_EQ(m_ras->m_CurrentUser.m_strLogin, "Администратор");
    EXPECT_FALSE(dlg.m_btnActivate.IsWindowEnabled());
    EXPECT_TRUE(dlg.m_btnPassword.IsWindowEnabled());
    EXPECT_EQ(Text(dlg.m_btnPassword), "Сменить пароль для: \"Администратор\"");
    EXPECT_TRUE(Visible(dlg));

    Click(dlg, IDC_RAS_USERS_PASSWORD);
    EXPECT_FALSE(Visible(dlg));
    PCChangePasswordDlg* change = m_dialogs->GetChangePasswordDlg();
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(Visible(*change));
    EXPECT_EQ(change->GetTargetID(), UserID("Администратор"));
}

TEST_F(RASUsersDlgTest, ActivatingAUserWithoutRightOneClosesTheEditor)
{
    SetPassword("Администратор", "Admin1");
    LogIn("Администратор");
    PCRASUsersDlg& dlg = Open();
    // The default group is not the current user's here, so the button is on. Its user lacks right
    // 1, so the editor closes, and does so without a message.
    Select({kDefault}, kDefault);
    ASSERT_TRUE(dlg.m_btnActivate.IsWindowEnabled());
    Click(dlg, IDC_RAS_LOGIN);
    EXPECT_TRUE(m_ras->m_CurrentUser.m_dwFlags & SCRAS_USER_DEFAULT);
    EXPECT_FALSE(Visible(dlg));
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(RASUsersDlgTest, SelectionSurvivesAProfileChangeByID)
{
    PCRASUsersDlg& dlg = Open();
    Select({kAdmin, kOp2}, kOp2);
    // The notice sent before a change drops the selection. The dialog has to remember the groups
    // by ID, since a row may hold another group afterwards.
    m_ras->m_Observers[SCRAS_LIST_PROFILE_CHANGING].Notify();
    EXPECT_EQ(dlg.m_lcGroups.GetSelectedCount(), 0);
    // The rows come back in another order: the same groups are selected again.
    SCRASGroupRec a, b;
    // Both records are read before either is written, or the swap would lose one. The
    // administrators' group moves from row 0 to row 4, and «Оператор 2» stays in row 3.
    a.Read(Groups(), kAdmin);
    b.Read(Groups(), kOp3);
    a.Write(Groups(), kOp3);
    b.Write(Groups(), kAdmin);
    m_ras->m_Observers[SCRAS_LIST_PROFILE_CHANGED].Notify();
    EXPECT_EQ(dlg.m_lcGroups.GetSelectedCount(), 2);
    EXPECT_TRUE(dlg.m_lcGroups.GetItemState(kOp3, LVIS_SELECTED));
    EXPECT_TRUE(dlg.m_lcGroups.GetItemState(kOp2, LVIS_SELECTED));
    EXPECT_EQ(dlg.m_lcGroups.GetFocusedItem(), kOp2);
    EXPECT_EQ(Text(dlg.m_stRightsCaption), "Разрешения для пользователя «Оператор 2» и других выбранных:");
}

TEST_F(RASUsersDlgTest, TheApplicationRunsItModally)
{
    // RunRASUsersDlg does not return until the editor closes, so the click is queued beforehand
    // and runs in the editor's event loop. The button is found by window title and caption, both
    // converted from CP1251 to compare with Qt's text.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QtFromCp1251("Настройка прав доступа пользователей"))
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    if (b->text() == QtFromCp1251("Закрыть"))
                        b->click();
    });
    EXPECT_EQ(m_dialogs->RunRASUsersDlg(nullptr), IDCANCEL);
}
