// The filter's third page "Выбор участков": one ticked row per segment; the segment condition.
#pragma once

#include <string>
#include <vector>

#include "foundation/LCDBTable.h"
#include "ui/LCDBTableCtrl.h"
#include "workstation/archdlg/PCFilterPage.h"
#include "workstation/archdlg/PCFilterQuery.h"

struct PCFilterSegment;

// The segment list asks its page for cell texts with this message.
constexpr UINT PC_FILTER_MSG_CELLTEXT = 0x401;

class PCFilterTab3Dlg : public PCFilterPage {
    DECLARE_DYNAMIC(PCFilterTab3Dlg)
public:
    PCFilterTab3Dlg();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Fills the segment table from the context's segments.
    void BuildSegments(const std::vector<PCFilterSegment>& segments);
    // The segment condition of the selection: false when no segment is selected.
    bool GetSegmentClause(PCFilterRequest& request);
    void SelectAll(bool select);
    // Ticks every segment of the current row's device (serial number not 0).
    void SelectDevice();
    // The text a cell of the list shows in place of its own; false: the cell's own text.
    bool CellText(int record, int column, std::string& text);

    LCDBTableCtrl m_List;
    LCDBTable m_Segments;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
