// The filter's first page "Фильтр": the result list.
#pragma once

#include "ui/LCDBTableCtrl.h"
#include "workstation/archdlg/PCFilterPage.h"
#include "workstation/archive/SCArchDBT.h"

class PCFilterTab1Dlg : public PCFilterPage {
    DECLARE_DYNAMIC(PCFilterTab1Dlg)
public:
    PCFilterTab1Dlg();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LCDBTableCtrl m_List;
    // Emptied on Apply and filled by exchange when the query has ended, so the worker never writes
    // to the table the list reads.
    SCArchDBT m_Table;

protected:
    BOOL OnInitDialog() override;
};
