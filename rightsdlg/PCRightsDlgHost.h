// What the rights dialogs ask of the application: its rights object and its three modeless rights
// dialogs, each created on first use and shown again afterwards.
#pragma once

class SCRAS;
class PCLoginDlg;
class PCAccessDeniedDlg;
class PCChangePasswordDlg;

class PCRightsDlgHost {
public:
    virtual ~PCRightsDlgHost() = default;

    virtual SCRAS& GetRAS() = 0;
    // Creates the dialog on first use, else shows it again; null when it cannot be created.
    virtual PCLoginDlg* ShowLoginDlg() = 0;
    virtual PCAccessDeniedDlg* ShowAccessDeniedDlg() = 0;
    virtual PCChangePasswordDlg* ShowChangePasswordDlg() = 0;
    // The dialog when it has been created, else null.
    virtual PCLoginDlg* GetLoginDlg() const = 0;
    virtual PCAccessDeniedDlg* GetAccessDeniedDlg() const = 0;
    virtual PCChangePasswordDlg* GetChangePasswordDlg() const = 0;
};
