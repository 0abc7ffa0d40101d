// The filter's second page "Выбор даты и типа событий": the period (two date-time pickers and four
// quick periods) and the event types with their pattern strings.
#pragma once

#include <string>
#include <vector>

#include "foundation/LCDBTable.h"
#include "ui/CDateTimeCtrl.h"
#include "ui/LCDBTableCtrl.h"
#include "workstation/archdlg/PCFilterPage.h"
#include "workstation/archdlg/PCFilterPeriod.h"

class SCArch;

// What the selected event types ask for.
enum class PCFilterChoice { None, All, Some };

class PCFilterTab2Dlg : public PCFilterPage {
    DECLARE_DYNAMIC(PCFilterTab2Dlg)
public:
    PCFilterTab2Dlg();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The pattern strings of the selected types (empty unless Some).
    PCFilterChoice GetPatternList(std::vector<std::string>& patterns);
    // The archive's time range becomes the allowed range of both pickers.
    void UpdateRange();
    // Ticks every event type or none.
    void SelectAll(bool select);
    PCFilterPeriod GetPeriod() const;
    void SetPeriod(const PCFilterPeriod& period);

    CDateTimeCtrl m_From;
    CDateTimeCtrl m_To;
    LCDBTableCtrl m_TypeList;
    LCDBTable m_Types;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void BuildTypes();
};
