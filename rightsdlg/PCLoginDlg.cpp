/*
 * Lets the operator log in, log out or go on to changing the password. The login is taken from
 * either a list or a plain edit, whichever the rights options select, and GetTypedLogin hides that
 * choice from the rest of the code. Three subscriptions keep the dialog in step with the rights
 * object: user changes update the prompt and buttons, data changes refill the list, and settings
 * changes switch the login control. Login attempts end in a new current user or in the
 * access-denied dialog, which receives the login for a retry.
 */
#include "rightsdlg/PCLoginDlg.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/MessageBox.h"
#include "rights/SCRAS.h"
#include "rightsdlg/PCAccessDeniedDlg.h"
#include "rightsdlg/PCChangePasswordDlg.h"
#include "rightsdlg/PCRightsDlgTemplates.h"
#include "rightsdlg/PCTypedText.h"
#include "ui/QtText.h"

namespace {

const char kShortPrompt[] = "Укажите логин и пароль\nучётной записи пользователя:";
const char kLongPrompt[] =
    "Укажите логин и пароль учётной записи пользователя\nили завершите текущий сеанс с помощью кнопки «Выход»:";
const char kWrongLogin[] =
    "Указана неправильная комбинация логин/пароль.\n\nЧтобы повторить попытку, нажмите кнопку\n"
    "«Сменить пользователя».\n\nЧтобы отказаться от смены пользователя, нажмите кнопку «Отмена».";

// The login list of the rights object over the dialog's combo box, kept in byte order as a sorted
// combo box keeps its items.
class ComboLoginList : public SCRASLoginList {
public:
    explicit ComboLoginList(CComboBox& combo) : m_combo(combo) {}
    void ResetContent() override { m_combo.ResetContent(); }
    void AddString(const char* login) override
    {
        // Finds the first item greater than the new login, so equal logins go after those already
        // there. With "Boris" and "ivan" in the list, "admin" goes to index 1, because capital
        // Latin letters precede small ones in byte order.
        int i = 0;
        const int n = m_combo.GetCount();
        while (i < n && m_combo.GetLBText(i).compare(login) <= 0)
            ++i;
        m_combo.InsertString(i, login);
    }

private:
    CComboBox& m_combo;
};

// Does nothing for a control that is not bound to a window, so it can be called before
// initialisation or after destruction.
void ShowControl(CWndWidget& control, bool show)
{
    if (control.GetSafeHwnd())
        control.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

}  // namespace

PCLoginDlg::PCLoginDlg(PCRightsDlgHost& host) : PCCountdownDlg(IDD_LOGIN, host, "LoginDlgTimeout") {}

PCLoginDlg::~PCLoginDlg()
{
    m_UserSub.Unsubscribe();
    m_DataSub.Unsubscribe();
}

BOOL PCLoginDlg::DestroyWindow()
{
    // The subscriptions end before the controls go, so that no notification refills or relabels
    // controls being destroyed.
    m_UserSub.Unsubscribe();
    m_DataSub.Unsubscribe();
    for (CWndWidget* c : {static_cast<CWndWidget*>(&m_stPrompt), static_cast<CWndWidget*>(&m_cbLogins),
                          static_cast<CWndWidget*>(&m_edLogin), static_cast<CWndWidget*>(&m_edPassword),
                          &m_btnChangePassword, &m_btnLogin, &m_btnLogout})
        c->DestroyWindow();
    return PCCountdownDlg::DestroyWindow();
}

BOOL PCLoginDlg::OnInitDialog()
{
    PCApplyTemplateStyles(*this);
    SubclassDlgItem(IDC_RAS_PROMPT, &m_stPrompt);
    m_cbLogins.SubclassDlgItem(IDC_RAS_LOGIN_LIST, this);
    m_edLogin.SubclassDlgItem(IDC_RAS_LOGIN_EDIT, this);
    m_edPassword.SubclassDlgItem(IDC_RAS_PASSWORD, this);
    SubclassDlgItem(IDC_RAS_CHANGE_PASSWORD, &m_btnChangePassword);
    SubclassDlgItem(IDC_RAS_LOGIN, &m_btnLogin);
    SubclassDlgItem(IDC_RAS_LOGOUT, &m_btnLogout);
    // Both login controls start hidden; the first settings notification, sent on subscribing,
    // decides which one appears.
    ShowControl(m_cbLogins, false);
    ShowControl(m_edLogin, false);
    ShowControl(m_btnLogout, false);
    // Typing in the list's edit field is a notice of its own.
    if (QComboBox* combo = m_cbLogins.GetComboBox(); combo && combo->lineEdit()) {
        // The lambda holds the window handle rather than the object and checks it before sending.
        // QLineEdit emits textEdited for the user's typing only, so text set from code does not
        // come back through this path.
        const HWND dlg = GetSafeHwnd();
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [dlg] {
            if (IsWindow(dlg))
                SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDC_RAS_LOGIN_LIST, kEditChange), 0);
        });
    }

    PCCountdownDlg::OnInitDialog();
    SCRAS& ras = m_Host.GetRAS();
    // Subscribing comes after all controls are bound, since the notification for an added
    // subscriber already runs the handlers that use them.
    m_UserSub.Subscribe(ras.m_Observers[SCRAS_LIST_USER_CHANGED], GetSafeHwnd(), kUserChangedMsg);
    m_DataSub.Subscribe(ras.m_Observers[SCRAS_LIST_DATA_CHANGED], GetSafeHwnd(), kDataChangedMsg);
    SubscribeSettings();
    return TRUE;
}

bool PCLoginDlg::IsDefaultUserCurrent() const
{
    return (m_Host.GetRAS().m_CurrentUser.m_dwFlags & SCRAS_USER_DEFAULT) != 0;
}

void PCLoginDlg::OnShowing()
{
    if (PCAccessDeniedDlg* d = m_Host.GetAccessDeniedDlg(); d && d->GetSafeHwnd())
        d->StartFadeOut();
    if (PCChangePasswordDlg* d = m_Host.GetChangePasswordDlg(); d && d->GetSafeHwnd())
        d->StartFadeOut();
    // The default user's login is not offered: the field is left empty for a real one. Any other
    // current user is filled in, which makes the change-password button appear.
    if (IsDefaultUserCurrent()) {
        SetLogin(nullptr);
    } else {
        const std::string login = m_Host.GetRAS().m_CurrentUser.m_strLogin;
        SetLogin(login.c_str());
    }
    m_edPassword.SetWindowText("");
    ActiveLoginControl().SetFocus();
}

// Fills both login controls, whichever is visible. In the list an exact match is selected: with
// "admin" and "ivan", "ivan" selects index 1. An unlisted "petr" leaves the selection at -1 and
// goes into the edit field as selected text. Null empties both controls.
void PCLoginDlg::SetLogin(const char* login)
{
    if (QComboBox* combo = m_cbLogins.GetComboBox()) {
        int found = -1;
        if (login)
            for (int i = 0; i < m_cbLogins.GetCount() && found < 0; ++i)
                if (m_cbLogins.GetLBText(i) == login)
                    found = i;
        m_cbLogins.SetCurSel(found);
        if (found < 0) {
            combo->setEditText(login ? QtFromCp1251(login) : QString());
            if (combo->lineEdit())
                combo->lineEdit()->selectAll();
        }
    }
    if (m_edLogin.GetSafeHwnd()) {
        m_edLogin.SetWindowText(login ? login : "");
        m_edLogin.SetSel(0, -1);
        if (QLineEdit* e = m_edLogin.GetLineEdit())
            e->home(false);
    }
    // A login put here counts as typed: the buttons follow it.
    UpdateButtons(GetTypedLogin());
}

// No value means that the text could not be read, which is different from an empty login.
std::optional<std::string> PCLoginDlg::GetTypedLogin() const
{
    std::string text;
    const CWndWidget& active = m_bListMode ? static_cast<const CWndWidget&>(m_cbLogins) : m_edLogin;
    if (!PCGetTypedText(active, text))
        return std::nullopt;
    return text;
}

// Shows exactly one of the two buttons. If the current user is "ivan", typing "ivan" offers the
// password change and "ivan2" offers the login. Unreadable text counts as different, and the
// default user gets only the login button.
void PCLoginDlg::UpdateButtons(const std::optional<std::string>& typed)
{
    if (IsDefaultUserCurrent()) {
        ShowControl(m_btnChangePassword, false);
        ShowControl(m_btnLogin, true);
        return;
    }
    const bool same = typed && *typed == m_Host.GetRAS().m_CurrentUser.m_strLogin;
    ShowControl(m_btnChangePassword, same);
    ShowControl(m_btnLogin, !same);
}

void PCLoginDlg::OnUserChanged()
{
    const bool isDefault = IsDefaultUserCurrent();
    m_stPrompt.SetWindowText(isDefault ? kShortPrompt : kLongPrompt);
    ShowControl(m_btnLogout, !isDefault);
    UpdateButtons(GetTypedLogin());
}

void PCLoginDlg::RefillLogins()
{
    // The typed login is read before the list is refilled and put back afterwards, so a data
    // change does not lose what the operator has entered.
    const std::optional<std::string> typed = GetTypedLogin();
    ComboLoginList list(m_cbLogins);
    m_Host.GetRAS().FillLoginCombo(list);
    SetLogin(typed ? typed->c_str() : nullptr);
}

// Switches between the list and the plain edit. With carryText, and only on a real change of mode,
// the text and its selection move along: "ivanov" with 3 characters selected from position 2 looks
// the same in the other control.
void PCLoginDlg::SetListMode(bool listMode, bool carryText)
{
    QComboBox* combo = m_cbLogins.GetComboBox();
    QLineEdit* comboEdit = combo ? combo->lineEdit() : nullptr;
    QLineEdit* edit = m_edLogin.GetLineEdit();
    if (carryText && comboEdit && edit && listMode != m_bListMode) {
        QLineEdit* from = listMode ? edit : comboEdit;
        QLineEdit* to = listMode ? comboEdit : edit;
        const int start = from->selectionStart();
        const int length = from->selectionLength();
        if (listMode)
            combo->setEditText(from->text());
        else
            to->setText(from->text());
        // Qt reports a selection start of -1 when nothing is selected.
        if (start >= 0)
            to->setSelection(start, length);
        else
            to->deselect();
    }
    m_bListMode = listMode;
    ShowControl(m_edLogin, !listMode);
    ShowControl(m_cbLogins, listMode);
}

void PCLoginDlg::OnSettingsChanged(WPARAM wParam)
{
    // Bit 0x1 of the options selects the plain edit; when it is clear the list is used.
    const bool listMode = (m_Host.GetRAS().m_PropertiesRec.m_dwOptions & 0x1) == 0;
    // The first notification applies the mode even if it equals the stored one, because both
    // controls are still hidden. Later ones act only on a difference, so an unrelated settings
    // change leaves the field alone.
    if (wParam == LCHWNDMSGS_ADDED)
        SetListMode(listMode, false);
    else if (wParam == LCHWNDMSGS_NOTIFY && listMode != m_bListMode)
        SetListMode(listMode, true);
    if (!(wParam & 0x2))
        ReadTimeout();
}

LRESULT PCLoginDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kDataChangedMsg:
        if (wParam == LCHWNDMSGS_ADDED || wParam == LCHWNDMSGS_NOTIFY)
            RefillLogins();
        return 0;
    case kUserChangedMsg:
        if (wParam == LCHWNDMSGS_ADDED || wParam == LCHWNDMSGS_NOTIFY)
            OnUserChanged();
        return 0;
    // Handled here in place of the base's handling of the same message, which is why
    // OnSettingsChanged also reads the timeout.
    case kSettingsChangedMsg: OnSettingsChanged(wParam); return 0;
    default: return PCCountdownDlg::WindowProc(message, wParam, lParam);
    }
}

BOOL PCLoginDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == IDC_RAS_CHANGE_PASSWORD && code == BN_CLICKED) {
        ChangePassword();
        return TRUE;
    }
    if (id == IDC_RAS_LOGIN && code == BN_CLICKED) {
        OnOK();
        return TRUE;
    }
    if (id == IDC_RAS_LOGOUT && code == BN_CLICKED) {
        LogOut();
        return TRUE;
    }
    if (id == IDC_RAS_LOGIN_LIST && code == CBN_SELCHANGE) {
        OnLoginChosen();
        return TRUE;
    }
    if ((id == IDC_RAS_LOGIN_LIST && code == kEditChange) || (id == IDC_RAS_LOGIN_EDIT && code == EN_CHANGE)) {
        UpdateButtons(GetTypedLogin());
        return TRUE;
    }
    return PCCountdownDlg::OnCommand(wParam, lParam);
}

void PCLoginDlg::OnLoginChosen()
{
    const int sel = m_cbLogins.GetCurSel();
    // The chosen row's own text decides the buttons; without a selection the typed text does. The
    // focus then moves to the password, the next thing to enter.
    UpdateButtons(sel >= 0 ? std::optional<std::string>(m_cbLogins.GetLBText(sel)) : GetTypedLogin());
    m_edPassword.SetSel(0, -1);
    m_edPassword.SetFocus();
}

void PCLoginDlg::OnOK() { TryLogin(); }

// Returns true once the user has been switched. The password field is emptied before the lookup,
// so after a failure the password must be typed again.
bool PCLoginDlg::TryLogin()
{
    const std::optional<std::string> login = GetTypedLogin();
    std::string password;
    const bool passwordOk = PCGetTypedText(m_edPassword, password);
    m_edPassword.SetWindowText("");
    SCRAS& ras = m_Host.GetRAS();
    // Text that cannot be read skips the lookup and gives 0, the same result as a wrong login or
    // password, so the operator sees one message for all these cases.
    const ULONGLONG id = login && passwordOk ? ras.FindUser(login->c_str(), password.c_str()) : 0;
    PCWipeText(password);
    if (id) {
        ras.SetCurrentUser(id, false);
        StartFadeOut();
        return true;
    }
    // The login goes along so that the access-denied dialog can hand it back when the operator
    // chooses to try again.
    if (PCAccessDeniedDlg* denied = m_Host.ShowAccessDeniedDlg()) {
        denied->SetMessage(kWrongLogin);
        denied->m_strLogin = login ? *login : std::string();
    }
    return false;
}

// Logging out makes the profile's default user current; its notification then hides the logout
// button and shortens the prompt.
void PCLoginDlg::LogOut()
{
    SCRAS& ras = m_Host.GetRAS();
    ras.SetCurrentUser(ras.m_ActiveProfile.m_Users.GetDefaultUserID(), false);
    StartFadeOut();
}

void PCLoginDlg::ChangePassword()
{
    const std::optional<std::string> login = GetTypedLogin();
    // The ID is the current user's and is not looked up from the typed login. The two agree
    // because the button is shown only while the typed login equals the current one.
    const ULONGLONG id = m_Host.GetRAS().m_CurrentUser.m_ID;
    if (PCChangePasswordDlg* dlg = m_Host.ShowChangePasswordDlg())
        dlg->SetTarget(login ? login->c_str() : "", id);
}
