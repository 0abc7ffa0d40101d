// The access-denied dialog: says that an action was refused or that a login failed, and offers to
// change the user; it hides itself after "AccessDeniedDlgTimeout" seconds.
#pragma once

#include <string>

#include "rightsdlg/PCCountdownDlg.h"

class PCAccessDeniedDlg : public PCCountdownDlg {
public:
    explicit PCAccessDeniedDlg(PCRightsDlgHost& host);

    BOOL DestroyWindow() override;
    // The message shown (CP1251); kept for a window made later.
    void SetMessage(const char* text);
    const std::string& GetMessage() const { return m_strMessage; }

    CWndWidget m_stMessage;
    // Handed to the login dialog by "Сменить пользователя".
    std::string m_strLogin;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnShowing() override;

private:
    // Grows the message to the height its wrapped text needs, the buttons and the dialog with it (never
    // below the template's heights).
    void FitMessage();

    std::string m_strMessage;
    int m_nMessageHeight = -1;  // the template's heights of the message and of the dialog
    int m_nDialogHeight = -1;
};
