/*
 * Runs the filter window: collects the period, event types and segments from its pages, starts the
 * query and shows the rows it finds. OnApply builds the request and passes it to m_Query with this
 * window as the target; the worker's posts come back through WindowProc to OnProgress, which takes
 * the result over. m_bRunning is set from Apply until SetIdle and keeps a second Apply out. The
 * functions at the end manage the one dialog kept in Held.
 */
#include "workstation/archdlg/PCFilterDlg.h"

#include <memory>

#include "platform/MessageBox.h"
#include "ui/CCtlCommon.h"
#include "workstation/archdlg/PCArchContext.h"
#include "workstation/archdlg/PCArchDlgCtl.h"
#include "workstation/archdlg/PCArchTemplates.h"
#include "workstation/archdlg/PCMatchMess.h"

IMPLEMENT_DYNAMIC(PCFilterDlg, PCCommonDlg)

namespace {
constexpr UINT kFilterProfile = 2;
constexpr int kPageTypes = 1;

// The request holds unsigned 32-bit seconds, so times outside that range are clamped instead of
// wrapping: -1 becomes 0 and 4294967296 becomes 4294967295.
DWORD AsSeconds32(LONGLONG t) { return t < 0 ? 0 : t > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(t); }

std::unique_ptr<PCFilterDlg>& Held()
{
    static std::unique_ptr<PCFilterDlg> dlg;
    return dlg;
}
}  // namespace

PCFilterDlg::PCFilterDlg() : PCCommonDlg(IDD_FILTER, kFilterProfile)
{
    PCRegisterArchTemplates();
}

PCFilterDlg::~PCFilterDlg()
{
    // Joins the worker before any member is destroyed, even when the window was never destroyed
    // first. After OnDestroy this finds no thread left to join.
    m_Query.Stop();
    m_UserWatch.Stop();
}

BOOL PCFilterDlg::OnInitDialog()
{
    PCCommonDlg::OnInitDialog();
    m_Tab.SubclassDlgItem(IDC_FILTER_TAB, this);
    m_Progress.SubclassDlgItem(IDC_FILTER_PROGRESS, this);
    m_Tab1.CreatePage(this);
    m_Tab2.CreatePage(this);
    m_Tab3.CreatePage(this);
    m_Tab.ResetPages();
    // The order fixes the tab numbers: results 0, types 1, segments 2. kPageTypes and the
    // SelectTab(0) in OnApply rely on it.
    m_Tab.AddPage(m_Tab1.m_hWnd);
    m_Tab.AddPage(m_Tab2.m_hWnd);
    m_Tab.AddPage(m_Tab3.m_hWnd);
    m_Tab.SelectTab(kPageTypes);
    m_Progress.SetRange32(0, 100);
    m_Progress.SetStep(1);
    m_Progress.ShowWindow(SW_HIDE);
    m_UserWatch.Start(m_hWnd);
    return TRUE;
}

void PCFilterDlg::OnDestroy()
{
    m_Query.Stop();
    m_UserWatch.Stop();
    PCCommonDlg::OnDestroy();
}

BOOL PCFilterDlg::PositionWindow(HWND insertAfter, int, int, int cx, int cy, UINT flags)
{
    // The caller's position is ignored: clearing SWP_NOMOVE makes 24, 63 take effect even when the
    // caller asked for no move.
    const BOOL ok = SetWindowPos(insertAfter, 24, 63, cx, cy, flags & ~SWP_NOMOVE);
    if (m_Tab.m_hWnd)
        m_Tab.SelectTab(kPageTypes);
    if (CWndWidget* apply = GetDlgItem(IDC_FILTER_APPLY))
        apply->SetFocus();
    return ok;
}

void PCFilterDlg::StartFadeIn()
{
    PCCommonDlg::StartFadeIn();
    // Comes after the base call, so the preset's value is the one that remains.
    if (m_nProfile < PC_DLG_PRESET_COUNT)
        m_nMinAlpha = PCGetDlgPreset(m_nProfile).m_nMinAlpha;
}

void PCFilterDlg::StartFadeOut()
{
    // The query only posts to this window, so waiting for it here cannot block it.
    m_Query.Wait();
    PCCommonDlg::StartFadeOut();
}

void PCFilterDlg::StopQuery() { m_Query.Stop(); }

LRESULT PCFilterDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PC_FILTER_MSG_PROGRESS:
        CtlGuardedVoid([&] { OnProgress(wParam); });
        return 0;
    case PC_ARCH_MSG_USER_CHANGED:
        if (PCArchUserWatch::MustClose(wParam))
            StartFadeOut();
        return 0;
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        // OnInitDialog reads the archive's time range only once, so it is read again when the
        // operator turns to the types page.
        if (hdr && hdr->code == TCN_SELCHANGE && hdr->idFrom == IDC_FILTER_TAB && m_Tab.GetCurSel() == kPageTypes)
            CtlGuardedVoid([&] { m_Tab2.UpdateRange(); });
        break;
    }
    default: break;
    }
    return PCCommonDlg::WindowProc(message, wParam, lParam);
}

void PCFilterDlg::OnProgress(WPARAM progress)
{
    if (progress != PC_FILTER_DONE) {
        if (m_bRunning)
            m_Progress.SetPos(static_cast<int>(progress));
        return;
    }
    // The worker clears its running flag before it posts the final notice. A notice that finds the
    // flag still set therefore does not announce the end of the current run.
    if (!m_bRunning || m_Query.IsRunning())
        return;
    m_Progress.SetPos(100);
    // The exchange must come before the refresh, because the list draws its rows from m_Table.
    m_Query.TakeResult(m_Tab1.m_Table);
    m_Tab1.m_List.RefreshAndShowItem(0);
    // The widths fit the rows found.
    m_Tab1.m_List.SetColumnsWidth(nullptr, static_cast<int>(m_Tab1.m_List.GetColCount()), -2);
    SetIdle();
}

void PCFilterDlg::SetIdle()
{
    m_bRunning = false;
    m_Progress.ShowWindow(SW_HIDE);
    if (CWndWidget* apply = GetDlgItem(IDC_FILTER_APPLY))
        apply->EnableWindow(TRUE);
}

void PCFilterDlg::Refuse(const char* text)
{
    // SetIdle follows the box, so Apply stays disabled until the operator has answered it.
    MessageBoxA(m_hWnd, text, PCGetArchContext().strTitle.c_str(), MB_OK | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
    SetIdle();
}

BOOL PCFilterDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_FILTER_APPLY: OnApply(); return TRUE;
        case IDC_FILTER_PRINT: OnPrint(); return TRUE;
        default: break;
        }
    }
    return PCCommonDlg::OnCommand(wParam, lParam);
}

// Enter applies the filter.
void PCFilterDlg::OnOK() { OnApply(); }

void PCFilterDlg::OnApply()
{
    if (m_bRunning || !m_hWnd)
        return;  // Apply is disabled while a query runs; Enter is ignored likewise
    m_bRunning = true;
    if (CWndWidget* apply = GetDlgItem(IDC_FILTER_APPLY))
        apply->EnableWindow(FALSE);
    // The old rows go before the choices are checked, so a refused request leaves an empty list.
    m_Tab1.m_Table.DelAllRecords();
    m_Tab.SelectTab(0);
    m_Tab1.m_List.Refresh(false);
    m_Progress.SetPos(0);
    m_Progress.ShowWindow(SW_SHOW);

    PCFilterRequest request;
    request.from = AsSeconds32(m_Tab2.m_From.GetTime());
    request.to = AsSeconds32(m_Tab2.m_To.GetTime());
    if (!m_Tab3.GetSegmentClause(request)) {
        Refuse("Участки не выбраны. Необходимо выбрать хотя бы один участок.");
        return;
    }
    std::vector<std::string> patterns;
    const PCFilterChoice types = m_Tab2.GetPatternList(patterns);
    if (types == PCFilterChoice::None) {
        Refuse("Тип событий не выбран. Необходимо выбрать хотя бы один тип.");
        return;
    }
    request.byType = types == PCFilterChoice::Some;
    // Set before Start, so that the worker already matches against this run's strings. When all
    // types are ticked the condition is left out and the old list stays unused.
    if (request.byType)
        m_Query.GetPatterns()->Set(std::move(patterns));
    // A query that did not start posts no final notice, so Apply has to be enabled again here.
    if (!m_Query.Start(PCGetArchContext().pArch, request, m_hWnd))
        SetIdle();
}

void PCFilterDlg::OnPrint() { PCPrintSelected(m_Tab1.m_List, m_Printout, m_hWnd); }

PCFilterDlg* PCShowFilterDlg()
{
    std::unique_ptr<PCFilterDlg>& dlg = Held();
    if (dlg && dlg->m_hWnd) {
        // Faded in again, raised and active, with the focus on Apply.
        dlg->StartFadeIn();
        if (CWndWidget* apply = dlg->GetDlgItem(IDC_FILTER_APPLY))
            apply->SetFocus();
        return dlg.get();
    }
    // Also reached when the held object has lost its window: the new dialog is constructed first,
    // then the old one is deleted. A failed Create empties the holder, and the caller gets null.
    dlg = std::make_unique<PCFilterDlg>();
    if (!dlg->Create(IDD_FILTER, nullptr))
        dlg.reset();
    return dlg.get();
}

PCFilterDlg* PCGetFilterDlg() { return Held().get(); }

void PCDeleteFilterDlg() { Held().reset(); }
