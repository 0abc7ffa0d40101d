// The application's side of the rights dialogs: it owns the three modeless rights dialogs (created
// on first use, shown again afterwards), runs the rights check with the access-denied dialog and the
// users-and-rights editor. The application object keeps one and forwards its Show*Dlg operations and
// CheckRight to it; it must go before the rights object it is given.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "rightsdlg/PCRightsDlgHost.h"
#include "ui/CWndWidget.h"

class PCRightsDialogs : public PCRightsDlgHost {
public:
    explicit PCRightsDialogs(SCRAS& ras);
    // Deletes the change-password, the access-denied and the login dialog, in this order.
    ~PCRightsDialogs() override;
    PCRightsDialogs(const PCRightsDialogs&) = delete;
    PCRightsDialogs& operator=(const PCRightsDialogs&) = delete;

    SCRAS& GetRAS() override { return m_RAS; }
    PCLoginDlg* ShowLoginDlg() override;
    PCAccessDeniedDlg* ShowAccessDeniedDlg() override;
    PCChangePasswordDlg* ShowChangePasswordDlg() override;
    PCLoginDlg* GetLoginDlg() const override { return m_pLoginDlg.get(); }
    PCAccessDeniedDlg* GetAccessDeniedDlg() const override { return m_pAccessDeniedDlg.get(); }
    PCChangePasswordDlg* GetChangePasswordDlg() const override { return m_pChangePasswordDlg.get(); }

    // True when the current user holds the right; else the refusal is shown and the result is false.
    bool CheckRight(int right);
    // The access-denied dialog with the refusal text of the right and no login to hand on; returns
    // the text.
    std::string ShowRefusal(int right);
    // The refusal text of a right, with its name from the current group's rights table.
    std::string AccessDeniedText(int right) const;
    // Runs the users-and-rights editor modally; the dialog lives only for the call.
    INT_PTR RunRASUsersDlg(CWndWidget* parent);

    // Activates the main window before a rights dialog that is shown again (none by default).
    std::function<void()> m_ActivateMainWindow;

private:
    template <class D>
    D* Show(std::unique_ptr<D>& dlg);

    SCRAS& m_RAS;
    std::unique_ptr<PCLoginDlg> m_pLoginDlg;
    std::unique_ptr<PCAccessDeniedDlg> m_pAccessDeniedDlg;
    std::unique_ptr<PCChangePasswordDlg> m_pChangePasswordDlg;
};
