// The change-password dialog: the current user sets a new password (typed twice) or removes it; it
// hides itself after "AccessDeniedDlgTimeout" seconds.
#pragma once

#include <string>

#include "rightsdlg/PCCountdownDlg.h"
#include "ui/CEdit.h"

class PCChangePasswordDlg : public PCCountdownDlg {
public:
    explicit PCChangePasswordDlg(PCRightsDlgHost& host);

    BOOL DestroyWindow() override;
    // The user whose password changes and the login handed back to the login dialog.
    void SetTarget(const char* login, ULONGLONG userID);
    // Checks the two edits and stores the new password; false with the reason in the prompt.
    bool Validate();
    void RemovePassword();

    ULONGLONG GetTargetID() const { return m_TargetID; }
    const std::string& GetLogin() const { return m_strLogin; }

    CWndWidget m_stPrompt;
    CEdit m_edNew;
    CEdit m_edConfirm;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnShowing() override;

private:
    void BackToLogin();
    void ClearEdits();
    void TellChangesLastUntilExit();

    ULONGLONG m_TargetID = 0;
    std::string m_strLogin;
};
