// "Фильтр по архиву событий": the modeless archive filter. Its three pages choose a period, event
// types and segments; Apply runs the query on a worker thread with a progress bar, and the result
// (filled privately, taken over on the final notice) shows on the first page, from where selected
// rows are printed like the viewer's.
#pragma once

#include "ui/CProgressCtrl.h"
#include "ui/LCTabCtrl.h"
#include "ui/PCCommonDlg.h"
#include "workstation/archdlg/PCArchPrintout.h"
#include "workstation/archdlg/PCArchUserWatch.h"
#include "workstation/archdlg/PCFilterQuery.h"
#include "workstation/archdlg/PCFilterTab1Dlg.h"
#include "workstation/archdlg/PCFilterTab2Dlg.h"
#include "workstation/archdlg/PCFilterTab3Dlg.h"

class PCFilterDlg : public PCCommonDlg {
    DECLARE_DYNAMIC(PCFilterDlg)
public:
    PCFilterDlg();
    ~PCFilterDlg() override;

    BOOL PositionWindow(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) override;
    void StartFadeIn() override;
    void StartFadeOut() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnApply();
    void OnPrint();
    bool IsQueryRunning() const { return m_bRunning; }
    // Ends a running query at once (the program is closing).
    void StopQuery();

    CProgressCtrl m_Progress;
    LCTabCtrl m_Tab;
    PCFilterTab1Dlg m_Tab1;
    PCFilterTab2Dlg m_Tab2;
    PCFilterTab3Dlg m_Tab3;
    PCFilterQuery m_Query;
    PCArchPrintout m_Printout;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void OnProgress(WPARAM progress);
    void SetIdle();
    void Refuse(const char* text);

    PCArchUserWatch m_UserWatch;
    bool m_bRunning = false;
};

// The filter dialog the application holds: created modeless on first use, faded in again later.
PCFilterDlg* PCShowFilterDlg();
// The held dialog, or null.
PCFilterDlg* PCGetFilterDlg();
// Deletes the held dialog (a running query is interrupted first).
void PCDeleteFilterDlg();
