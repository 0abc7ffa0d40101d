/*
 * Builds the control tables of the four rights dialogs and turns their style bits into settings of
 * the Qt widgets. Registration hands each table to the dialog layer under its template id.
 * PCApplyTemplateStyles later finds the same table through the dialog's template id and goes
 * through its items, so registration has to come first: when no template is found it returns
 * without setting anything, and password fields keep their normal echo.
 */
#include "rightsdlg/PCRightsDlgTemplates.h"

#include <QLabel>
#include <QLineEdit>

#include "platform/MessageBox.h"
#include "ui/CDialogEx.h"
#include "ui/CListCtrl.h"
#include "ui/DlgTemplate.h"

namespace {

// With LVS_OWNERDATA a list stores no rows: it is given a row count and asks its owner for the
// text of the rows it shows.
constexpr DWORD kListStyle = LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS;

// The combo box and the login edit share one rectangle, and so do the change-password and login
// buttons (7, 62), so just one of each pair can be on view at a time. The button row leaves gaps
// of 3 units: 7 + 66 + 3 = 76, 76 + 66 + 3 = 145, and 145 + 65 = 210 keeps the margin of 7 in a
// width of 217.
DlgTemplate LoginTemplate()
{
    DlgTemplate t;
    t.id = IDD_LOGIN;
    t.caption = "Смена пользователя";
    t.cx = 217;
    t.cy = 81;
    t.items = {
        {DlgCtl::Static, IDC_RAS_PROMPT, "Укажите логин и пароль\nучётной записи пользователя:", 7, 4, 203, 20},
        {DlgCtl::Static, 0xFFFF, "Логин:", 7, 29, 38, 8},
        {DlgCtl::ComboBoxEdit, IDC_RAS_LOGIN_LIST, "", 48, 27, 162, 12, WS_VSCROLL},
        {DlgCtl::Edit, IDC_RAS_LOGIN_EDIT, "", 48, 27, 162, 12},
        {DlgCtl::Static, 0xFFFF, "Пароль:", 7, 46, 38, 8},
        {DlgCtl::Edit, IDC_RAS_PASSWORD, "", 48, 44, 162, 12, PC_ES_PASSWORD},
        {DlgCtl::PushButton, IDC_RAS_CHANGE_PASSWORD, "Сменить пароль", 7, 62, 66, 14},
        {DlgCtl::DefPushButton, IDC_RAS_LOGIN, "Вход", 7, 62, 66, 14},
        {DlgCtl::PushButton, IDC_RAS_LOGOUT, "Выход", 76, 62, 66, 14},
        {DlgCtl::PushButton, IDCANCEL, "Отмена", 145, 62, 65, 14},
    };
    return t;
}

// The prompt starts empty and takes the height of the input rows too: 4 + 54 = 58 ends just above
// the buttons at 62.
DlgTemplate AccessDeniedTemplate()
{
    DlgTemplate t;
    t.id = IDD_ACCESS_DENIED;
    t.caption = "Отказано в доступе";
    t.cx = 217;
    t.cy = 81;
    t.items = {
        {DlgCtl::Static, IDC_RAS_PROMPT, "", 7, 4, 203, 54, PC_SS_WRAP},
        {DlgCtl::DefPushButton, IDOK, "Сменить пользователя", 57, 62, 85, 14},
        {DlgCtl::PushButton, IDCANCEL, "Отмена", 145, 62, 65, 14},
    };
    return t;
}

// The password and change-password ids also occur in the login template; an id has to be unique
// only within its own dialog. No button here is a default one.
DlgTemplate ChangePasswordTemplate()
{
    DlgTemplate t;
    t.id = IDD_CHANGE_PASSWORD;
    t.caption = "Смена пароля";
    t.cx = 217;
    t.cy = 81;
    t.items = {
        {DlgCtl::Static, IDC_RAS_PROMPT,
         "Укажите новый пароль и его подтверждение или\nснимите пароль с данной учётной записи пользователя:", 7, 4,
         203, 20},
        {DlgCtl::Static, 0xFFFF, "Новый пароль:", 7, 29, 58, 8},
        {DlgCtl::Edit, IDC_RAS_PASSWORD, "", 68, 27, 142, 12, PC_ES_PASSWORD},
        {DlgCtl::Static, 0xFFFF, "Подтверждение:", 7, 46, 58, 8},
        {DlgCtl::Edit, IDC_RAS_CONFIRM, "", 68, 44, 142, 12, PC_ES_PASSWORD},
        {DlgCtl::PushButton, IDC_RAS_REMOVE_PASSWORD, "Снять пароль", 7, 62, 66, 14},
        {DlgCtl::PushButton, IDC_RAS_CHANGE_PASSWORD, "Сменить пароль", 76, 62, 66, 14},
        {DlgCtl::PushButton, IDCANCEL, "Отмена", 145, 62, 65, 14},
    };
    return t;
}

// The right column repeats the left one moved by 276 units (7 to 283, 13 to 289); a change to one
// side needs the same change on the other.
DlgTemplate UsersTemplate()
{
    DlgTemplate t;
    t.id = IDD_RAS_USERS;
    t.caption = "Настройка прав доступа пользователей";
    t.cx = 560;
    t.cy = 245;
    t.items = {
        {DlgCtl::GroupBox, 0xFFFF, "Пользователи:", 7, 4, 270, 214},
        {DlgCtl::ListView, IDC_RAS_GROUPS, "", 13, 16, 258, 150, kListStyle},
        {DlgCtl::Static, IDC_RAS_GROUP_DESC, "Описание выбранной группы пользователей", 13, 170, 258, 44, PC_SS_WRAP},
        {DlgCtl::GroupBox, IDC_RAS_RIGHTS_CAPTION, "Разрешения:", 283, 4, 270, 214},
        {DlgCtl::ListView, IDC_RAS_RIGHTS, "", 289, 16, 258, 150, kListStyle},
        {DlgCtl::Static, IDC_RAS_RIGHT_DESC, "Описание выбранного разрешения", 289, 170, 258, 44, PC_SS_WRAP},
        {DlgCtl::PushButton, IDC_RAS_LOGIN, "Активировать", 7, 224, 70, 14},
        {DlgCtl::PushButton, IDC_RAS_USERS_PASSWORD, "Сменить пароль", 81, 224, 150, 14},
        {DlgCtl::Static, IDC_RAS_NOTE, "", 237, 222, 240, 18, PC_SS_WRAP},
        {DlgCtl::PushButton, IDCANCEL, "Закрыть", 483, 224, 70, 14},
    };
    return t;
}

}  // namespace

void PCRegisterRightsDlgTemplates()
{
    RegisterDlgTemplate(LoginTemplate());
    RegisterDlgTemplate(AccessDeniedTemplate());
    RegisterDlgTemplate(ChangePasswordTemplate());
    RegisterDlgTemplate(UsersTemplate());
}

void PCApplyTemplateStyles(CDialogEx& dialog)
{
    const DlgTemplate* tpl = FindDlgTemplate(dialog.m_nIDTemplate);
    if (!tpl)
        return;
    for (const DlgItem& item : tpl->items) {
        CWndWidget* ctl = dialog.GetDlgItem(item.id);
        // An item without a control gives a null widget; both casts then give null and the item is
        // skipped.
        QWidget* w = ctl ? ctl->GetWidget() : nullptr;
        auto* edit = qobject_cast<QLineEdit*>(w);
        if (edit && (item.style & PC_ES_PASSWORD))
            edit->setEchoMode(QLineEdit::Password);
        auto* label = qobject_cast<QLabel*>(w);
        // The bit is tested together with the widget's type, because a style bit has its meaning
        // only for its own kind of control.
        if (label && (item.style & PC_SS_WRAP)) {
            label->setWordWrap(true);
            // A QLabel centres its text vertically by default, which would leave a short
            // description floating in the middle of its area.
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
    }
}
