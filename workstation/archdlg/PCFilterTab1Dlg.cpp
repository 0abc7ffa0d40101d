/*
 * Shows the rows the filter found: OnInitDialog binds the list to m_Table, the filter window later
 * exchanges the table's records and refreshes the list, and WindowProc keeps the list sized to the
 * page.
 */
#include "workstation/archdlg/PCFilterTab1Dlg.h"

#include "workstation/archdlg/PCArchDlgCtl.h"
#include "workstation/archdlg/PCArchTemplates.h"

IMPLEMENT_DYNAMIC(PCFilterTab1Dlg, PCFilterPage)

namespace {
// A page of 400 by 300 gives a list of 392 by 292 placed at 4, 4.
constexpr int kMargin = 4;
}

PCFilterTab1Dlg::PCFilterTab1Dlg() : PCFilterPage(IDD_FILTER_TAB1) {}

BOOL PCFilterTab1Dlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    PCSubclassTableList(m_List, this, IDC_FILTER_RESULTS, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    m_List.SetData(&m_Table);
    // This column shows a running number; the others name their table field by its index, 0 to 4.
    m_List.AddCol("№", 0, LCDBCTRL_SRC_NUMBER, LVCFMT_RIGHT, 10, false);
    m_List.AddCol("Индекс", 0, 0, LVCFMT_RIGHT, 50, false);
    m_List.AddCol("Дата", 0, 1, LVCFMT_CENTER, 80, false);
    m_List.AddCol("Время", 0, 2, LVCFMT_CENTER, 60, false);
    m_List.AddCol("Участок", 0, 3, LVCFMT_LEFT, 200, false);
    m_List.AddCol("Событие", 0, 4, LVCFMT_LEFT, 250, false);
    m_List.SetColumnsWidth(nullptr, static_cast<int>(m_List.GetColCount()), -2);
    m_List.Refresh(false);
    m_List.SelectItem(0, true);
    return TRUE;
}

LRESULT PCFilterTab1Dlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The list fills the page.
    if (message == WM_SIZE && m_List.m_hWnd)
        m_List.MoveWindow(kMargin, kMargin, LOWORD(lParam) - 2 * kMargin, HIWORD(lParam) - 2 * kMargin);
    return PCFilterPage::WindowProc(message, wParam, lParam);
}
