// The library's combo box: its edit and drop-down list parts are taken over by the library's own
// edit and list classes the first time they are asked for colours or the list drops down, and let go
// when the combo is destroyed.
#pragma once

#include "ui/CComboBox.h"
#include "ui/LCComboEd.h"
#include "ui/LCComboLB.h"

class LCComboBox : public CComboBox {
    DECLARE_DYNAMIC(LCComboBox)
public:
    LCComboBox();
    ~LCComboBox() override;

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnCtlColor(int kind, QWidget* part) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LCComboEd m_Edit;
    LCComboLB m_List;

private:
    void ReleaseParts();
};
