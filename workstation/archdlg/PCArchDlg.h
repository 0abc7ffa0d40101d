// "Архив оперативной информации": the modeless archive viewer. It pages through the archive 100
// rows at a time (the archive's page reader loads a page into a table of its own, which the viewer
// takes over on the page notice), can follow the newest records, prints the selected rows and
// opens the archive filter.
#pragma once

#include "ui/LCDBTableCtrl.h"
#include "ui/LCEdit.h"
#include "ui/LCToolTipCtrl1.h"
#include "ui/PCCommonDlg.h"
#include "workstation/archdlg/PCArchPrintout.h"
#include "workstation/archdlg/PCArchUserWatch.h"
#include "workstation/archive/SCArchDBT.h"

class SCArch;

class PCArchDlg : public PCCommonDlg {
    DECLARE_DYNAMIC(PCArchDlg)
public:
    PCArchDlg();
    ~PCArchDlg() override;

    BOOL PositionWindow(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) override;
    void StartFadeIn() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnFollow();
    void OnPrint();
    void OnFilter();
    // Moves to a page (clamped to the last) and asks the reader for it.
    void GoToPage(DWORD page);
    void UpdatePageInfo();
    // The archive of the context; null once it has been let go.
    static SCArch* Arch();

    LCDBTableCtrl m_List;
    SCArchDBT m_Table;
    LCEdit m_PageEdit;
    LCToolTipCtrl1 m_ToolTip;
    PCArchPrintout m_Printout;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    // The list grows with the window, the controls below it keep to its bottom (the three buttons on
    // the right also to its right edge); the window is never smaller than laid out.
    void LayOut();
    void OnPrevNext(int delta);
    void OnChoosePage();
    void AddTip(UINT id, const char* text);

    PCArchUserWatch m_UserWatch;
};
