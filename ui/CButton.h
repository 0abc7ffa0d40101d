// The button control (in place of the framework's button) over a Qt push button, check box or radio
// button: the check state read and set with GetCheck / SetCheck or BM_GETCHECK / BM_SETCHECK. Setting
// the state sends no BN_CLICKED and leaves the other buttons of a radio group as they are (only a
// click moves the check within its group, CDialogEx::CheckRadioButton sets a whole range).
#pragma once

#include "ui/CCtlCommon.h"
#include "ui/CWndWidget.h"

class QAbstractButton;
class CDialogEx;

class CButton : public CWndWidget {
    DECLARE_DYNAMIC(CButton)
public:
    CButton();
    ~CButton() override;

    // Takes over a dialog's button item.
    BOOL SubclassDlgItem(UINT id, CDialogEx* parent);
    QAbstractButton* GetButton() const;

    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE (a check box shows it as the third state);
    // a push button reads as unchecked and ignores the call.
    int GetCheck() const;
    void SetCheck(int check);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The check state of any button widget, and setting it (the two operations behind CButton).
int ButtonCheckOf(const QAbstractButton* button);
void SetButtonCheckOf(QAbstractButton* button, int check);
