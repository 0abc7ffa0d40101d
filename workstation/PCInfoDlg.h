// The notice window: created hidden with the main window, shown with a text ("Управление получено")
// over it; "OK" hides it again.
#pragma once

#include <string>

#include "ui/CDialogEx.h"

class PCInfoDlg : public CDialogEx {
public:
    PCInfoDlg();
    ~PCInfoDlg() override;

    // Creates the window hidden over the parent.
    BOOL CreateHidden(CWndWidget* parent);
    // Shows the text (the window is made first when it does not exist yet).
    void ShowNotice(const std::string& text);
    BOOL DestroyWindow() override;

    CWndWidget m_stText;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
};
