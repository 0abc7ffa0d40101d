// The base of the filter's tab pages: a template dialog embedded in the filter window; Enter on a
// page applies the filter, Escape closes the filter.
#pragma once

#include "ui/CDialogEx.h"

class PCFilterPage : public CDialogEx {
    DECLARE_DYNAMIC(PCFilterPage)
public:
    explicit PCFilterPage(UINT templateId) : CDialogEx(templateId) {}

    // Creates the page as a child of the filter window (hidden; the tab control shows it).
    BOOL CreatePage(CDialogEx* filter);
    // Gives the filter's Apply button the focus.
    void FocusApply();

protected:
    void OnOK() override;
    void OnCancel() override;
    CDialogEx* m_pFilter = nullptr;
};
