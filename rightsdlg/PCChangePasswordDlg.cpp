/*
 * Takes a new password typed twice, or a request to remove the password, and passes it to the
 * rights object for the user given to SetTarget. Validate is the common path for the OK button and
 * the change button; they differ only in where they lead afterwards. The prompt line doubles as
 * the place for error messages, and typing into an edit brings the ordinary prompt back. Typed
 * passwords are wiped from the local strings and cleared from the edits once they have been used.
 */
#include "rightsdlg/PCChangePasswordDlg.h"

#include <QLabel>

#include "platform/MessageBox.h"
#include "rights/SCRAS.h"
#include "rightsdlg/PCLoginDlg.h"
#include "rightsdlg/PCRightsDlgTemplates.h"
#include "rightsdlg/PCTypedText.h"

namespace {
const char kPrompt[] =
    "Укажите новый пароль и его подтверждение или\nснимите пароль с данной учётной записи пользователя:";
const char kNoUser[] = "Недопустимый идентификатор пользователя\nНажмите кнопку «Отмена».";
const char kNoNew[] = "Новый пароль не указан.\nУкажите новый пароль и его подтверждение:";
const char kNoConfirm[] = "Подтверждение пароля не указано.\nУкажите новый пароль и его подтверждение:";
const char kMismatch[] = "Новый пароль и его подтверждение не совпадают.\nУкажите новый пароль и его подтверждение:";
const char kBadChars[] =
    "Пароль содержит символы, недопустимые в учётной записи.\nУкажите новый пароль и его подтверждение:";
const char kCaption[] = "Система прав доступа";
const char kUntilExit[] =
    "Пароль изменён до завершения работы программы: файл базы данных системы прав доступа открыт только "
    "для чтения, изменения в него не записываются.";
constexpr UINT kBoxStyle = MB_TASKMODAL | MB_TOPMOST;
}  // namespace

PCChangePasswordDlg::PCChangePasswordDlg(PCRightsDlgHost& host)
    : PCCountdownDlg(IDD_CHANGE_PASSWORD, host, "AccessDeniedDlgTimeout")
{
}

BOOL PCChangePasswordDlg::DestroyWindow()
{
    m_stPrompt.DestroyWindow();
    m_edNew.DestroyWindow();
    m_edConfirm.DestroyWindow();
    return PCCountdownDlg::DestroyWindow();
}

BOOL PCChangePasswordDlg::OnInitDialog()
{
    PCApplyTemplateStyles(*this);
    SubclassDlgItem(IDC_RAS_PROMPT, &m_stPrompt);
    // The controls are bound before the base call, which starts the first fade-in and through it
    // OnShowing, where the edits are cleared and focused.
    m_edNew.SubclassDlgItem(IDC_RAS_PASSWORD, this);
    m_edConfirm.SubclassDlgItem(IDC_RAS_CONFIRM, this);
    PCCountdownDlg::OnInitDialog();
    SubscribeSettings();
    return TRUE;
}

// The ID chooses the account, while the login is only handed back to the login dialog. An ID of 0
// puts the "invalid user" text in the prompt. A null login becomes an empty one.
void PCChangePasswordDlg::SetTarget(const char* login, ULONGLONG userID)
{
    m_TargetID = userID;
    m_strLogin = login ? login : "";
    m_stPrompt.SetWindowText(userID ? kPrompt : kNoUser);
}

void PCChangePasswordDlg::ClearEdits()
{
    m_edNew.SetWindowText("");
    m_edConfirm.SetWindowText("");
}

void PCChangePasswordDlg::OnShowing()
{
    if (PCLoginDlg* login = m_Host.GetLoginDlg(); login && login->GetSafeHwnd())
        login->StartFadeOut();
    ClearEdits();
    m_edNew.SetFocus();
}

bool PCChangePasswordDlg::Validate()
{
    std::string pass, confirm;
    const bool passOk = PCGetTypedText(m_edNew, pass);
    const bool confirmOk = PCGetTypedText(m_edConfirm, confirm);
    const char* failure = nullptr;
    CEdit* focus = nullptr;
    bool selectBoth = false;
    // A field counts as empty only if its text could be read; a failed read falls through to the
    // bad-characters case. So "abc" with an empty confirmation asks for the confirmation, while
    // "abc" with "abd" reaches the mismatch case.
    if (pass.empty() && passOk) {
        failure = kNoNew;
        focus = &m_edNew;
    } else if (confirm.empty() && confirmOk) {
        failure = kNoConfirm;
        focus = &m_edConfirm;
    } else if (!passOk || !confirmOk) {
        failure = kBadChars;
        // If both fields are unreadable the focus goes to the first one.
        focus = passOk ? &m_edConfirm : &m_edNew;
        selectBoth = true;
    } else if (pass != confirm) {
        failure = kMismatch;
        focus = &m_edConfirm;
        selectBoth = true;
    }
    // On failure the edits keep their text for correction, and the countdown starts again so that
    // the operator has the full time for another try.
    if (failure) {
        PCWipeText(pass);
        PCWipeText(confirm);
        m_stPrompt.SetWindowText(failure);
        if (selectBoth) {
            m_edNew.SetSel(0, -1);
            m_edConfirm.SetSel(0, -1);
        }
        focus->SetFocus();
        RestartCountdown();
        return false;
    }
    SCRAS& ras = m_Host.GetRAS();
    const bool stored = ras.SetUserPassword(m_TargetID, pass.c_str());
    PCWipeText(pass);
    PCWipeText(confirm);
    ClearEdits();
    if (stored)
        TellChangesLastUntilExit();
    return true;
}

void PCChangePasswordDlg::TellChangesLastUntilExit()
{
    if (m_Host.GetRAS().m_bReadOnly)
        MessageBoxA(GetSafeHwnd(), kUntilExit, kCaption, MB_OK | MB_ICONINFORMATION | kBoxStyle);
}

// The login dialog is shown first and given the login second, because its own OnShowing would
// otherwise put the current user's login over it.
void PCChangePasswordDlg::BackToLogin()
{
    const std::string login = m_strLogin;
    if (PCLoginDlg* dlg = m_Host.ShowLoginDlg())
        dlg->SetLogin(login.c_str());
    StartFadeOut();
}

void PCChangePasswordDlg::OnOK()
{
    if (Validate())
        BackToLogin();
}

// Reached by cancelling, which returns to the login dialog. A countdown that runs out calls
// StartFadeOut directly and so does not bring that dialog up.
void PCChangePasswordDlg::OnCancel()
{
    ClearEdits();
    BackToLogin();
}

void PCChangePasswordDlg::RemovePassword()
{
    SCRAS& ras = m_Host.GetRAS();
    // The record carries only the ID here; ReadUser looks the account up by it and fills in the
    // flags and login used in the question.
    SCRASUserRec user(m_TargetID);
    std::string error;
    if (!ras.ReadUser(error, user)) {
        MessageBoxA(GetSafeHwnd(), error.c_str(), kCaption, MB_OK | MB_ICONWARNING | kBoxStyle);
        return;
    }
    const std::string name = (user.m_dwFlags & SCRAS_USER_DEFAULT) ? "Пользователь по умолчанию" : user.m_strLogin;
    const std::string question = "Вы уверены, что хотите снять пароль с учётной записи пользователя «" + name + "»?";
    if (MessageBoxA(GetSafeHwnd(), question.c_str(), kCaption, MB_YESNO | MB_ICONQUESTION | kBoxStyle) != IDYES)
        return;
    // Removing a password is storing an empty one, which the users table then shows as not set.
    if (ras.SetUserPassword(m_TargetID, ""))
        TellChangesLastUntilExit();
    StartFadeOut();
}

BOOL PCChangePasswordDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // The change button closes the dialog after success, whereas OnOK goes back to the login
    // dialog.
    if (id == IDC_RAS_CHANGE_PASSWORD && code == BN_CLICKED) {
        if (Validate())
            StartFadeOut();
        return TRUE;
    }
    if (id == IDC_RAS_REMOVE_PASSWORD && code == BN_CLICKED) {
        RemovePassword();
        return TRUE;
    }
    if (id == IDC_RAS_PASSWORD && code == EN_CHANGE) {
        // Only non-empty text restores the ordinary prompt, so clearing an edit from code does not
        // erase a message. Any change of the new password also empties the confirmation, which has
        // to be typed again.
        if (!m_edNew.GetWindowText().empty())
            m_stPrompt.SetWindowText(kPrompt);
        m_edConfirm.SetWindowText("");
        return TRUE;
    }
    if (id == IDC_RAS_CONFIRM && code == EN_CHANGE) {
        if (!m_edConfirm.GetWindowText().empty())
            m_stPrompt.SetWindowText(kPrompt);
        return TRUE;
    }
    return PCCountdownDlg::OnCommand(wParam, lParam);
}
