// The login dialog: an operator logs in (from the list of logins or by typing one), logs out to the
// default user or starts a password change; it hides itself after "LoginDlgTimeout" seconds.
#pragma once

#include <optional>
#include <string>

#include "rightsdlg/PCCountdownDlg.h"
#include "ui/CComboBox.h"
#include "ui/CEdit.h"

class PCLoginDlg : public PCCountdownDlg {
public:
    explicit PCLoginDlg(PCRightsDlgHost& host);
    ~PCLoginDlg() override;

    BOOL DestroyWindow() override;

    // Puts a login into both login controls (null: none); the list selects an equal entry.
    void SetLogin(const char* login);
    // Shows "Сменить пароль" or "Вход" as the typed login is the current user's or not.
    void UpdateButtons(const std::optional<std::string>& typed);
    void RefillLogins();
    // Logs in with the typed login and password; a failure hands over to the access-denied dialog.
    bool TryLogin();
    // The text of the active login control; none when it does not convert to CP1251.
    std::optional<std::string> GetTypedLogin() const;
    bool IsListMode() const { return m_bListMode; }

    static constexpr UINT kDataChangedMsg = 0x404;
    static constexpr UINT kUserChangedMsg = 0x405;
    static constexpr WORD kEditChange = 5;  // CBN_EDITCHANGE

    CWndWidget m_stPrompt;
    CComboBox m_cbLogins;
    CEdit m_edLogin;
    CEdit m_edPassword;
    CWndWidget m_btnChangePassword;
    CWndWidget m_btnLogin;
    CWndWidget m_btnLogout;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnShowing() override;

private:
    void OnUserChanged();
    void OnSettingsChanged(WPARAM wParam);
    void SetListMode(bool listMode, bool carryText);
    void LogOut();
    void ChangePassword();
    void OnLoginChosen();
    bool IsDefaultUserCurrent() const;
    CWndWidget& ActiveLoginControl() { return m_bListMode ? static_cast<CWndWidget&>(m_cbLogins) : m_edLogin; }

    bool m_bListMode = true;
    PCRightsSubscription m_UserSub;
    PCRightsSubscription m_DataSub;
};
