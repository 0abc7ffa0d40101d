/*
 * Runs the archive viewer as a cycle of requests and notices. The buttons ask the archive for a
 * page, and the page notice reaching WindowProc moves the loaded rows into m_Table and brings the
 * figures, buttons and list up to date. The archive is taken from the shared context and can
 * become null while the window lives, so code that uses it tests it first. OnInitDialog sets the
 * window as the archive's viewer before the first request, and OnDestroy withdraws it together
 * with the user watch.
 */
#include "workstation/archdlg/PCArchDlg.h"

#include <QWidget>


#include "platform/Format.h"
#include "ui/CCtlCommon.h"
#include "workstation/archdlg/PCArchContext.h"
#include "workstation/archdlg/PCArchDlgCtl.h"
#include "workstation/archdlg/PCArchTemplates.h"
#include "workstation/archdlg/PCFilterDlg.h"
#include "workstation/archive/SCArch.h"

IMPLEMENT_DYNAMIC(PCArchDlg, PCCommonDlg)

namespace {
// The position of an entry counts: OnInitDialog passes its index to AddCol along with its format
// and width.
struct Column {
    int format;
    int width;
};
// Id, Date, Time, Segment, Message.
constexpr Column kColumns[] = {{LVCFMT_RIGHT, 50}, {LVCFMT_CENTER, 150}, {LVCFMT_CENTER, 150},
                               {LVCFMT_LEFT, 300}, {LVCFMT_LEFT, 300}};
constexpr UINT kArchProfile = 2;
}  // namespace

PCArchDlg::PCArchDlg() : PCCommonDlg(IDD_ARCH, kArchProfile)
{
    // Each new viewer registers the templates again, which replaces them with equal ones.
    PCRegisterArchTemplates();
}

PCArchDlg::~PCArchDlg()
{
    m_UserWatch.Stop();
    // A dialog without a window leaves the archive's viewer setting alone, since another dialog
    // may have set it.
    if (SCArch* arch = Arch(); arch && m_hWnd)
        arch->SetViewer(nullptr);
}

SCArch* PCArchDlg::Arch() { return PCGetArchContext().pArch; }

void PCArchDlg::LayOut()
{
    const auto add = [this](DWORD code, UINT id) {
        if (CWndWidget* w = GetDlgItem(id))
            AddControl(code, w->GetSafeHwnd());
    };
    add(LCWNDEX_SIZE_X | LCWNDEX_SIZE_Y, IDC_ARCH_LIST);
    for (UINT id : {IDC_ARCH_FIRST, IDC_ARCH_PREV, IDC_ARCH_PAGE_EDIT, IDC_ARCH_GOTO, IDC_ARCH_NEXT, IDC_ARCH_LAST,
                    IDC_ARCH_FOLLOW, IDC_ARCH_PAGE_LABEL, IDC_ARCH_PAGES, IDC_ARCH_COUNT_LABEL, IDC_ARCH_COUNT,
                    IDC_ARCH_SEL_LABEL, IDC_ARCH_SEL})
        add(LCWNDEX_MOVE_Y, id);
    for (UINT id : {IDC_ARCH_FILTER, IDC_ARCH_PRINT, static_cast<UINT>(IDCANCEL)})
        add(LCWNDEX_MOVE_X | LCWNDEX_MOVE_Y, id);
    PCCommonDlg::InitLayout();
    TakeSizeReference();
    if (QWidget* w = GetWidget())
        w->setMinimumSize(w->size());
}

BOOL PCArchDlg::OnInitDialog()
{
    PCCommonDlg::OnInitDialog();
    PCSubclassTableList(m_List, this, IDC_ARCH_LIST, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    // The table is bound while still empty; its rows arrive later, when the page notice calls
    // TakePage.
    m_List.SetData(&m_Table);
    for (DWORD f = 0; f < sizeof kColumns / sizeof kColumns[0]; ++f)
        m_List.AddCol(nullptr, 1, f, kColumns[f].format, kColumns[f].width, false);
    m_List.Refresh(false);
    m_List.SelectItem(0, true);
    m_PageEdit.SubclassDlgItem(IDC_ARCH_PAGE_EDIT, this);
    LayOut();
    for (UINT id : {IDC_ARCH_SEL_LABEL, IDC_ARCH_SEL})
        if (CWndWidget* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);

    if (SCArch* arch = Arch()) {
        // The window is set before the request, so that the page notice has somewhere to go.
        arch->SetViewer(m_hWnd);
        arch->RequestLastPage();
    }

    m_ToolTip.Create(this);
    m_ToolTip.SetMaxTipWidth(800);
    m_ToolTip.SetDelayTime(TTDT_AUTOPOP, 30000);
    AddTip(IDC_ARCH_PAGES, "Информация о страницах архива в формате:\n\nНомер текущей страницы/Общее число страниц");
    AddTip(IDC_ARCH_COUNT, "Информация об общем количестве записей");
    m_ToolTip.Activate(TRUE);

    // Setting the check from code sends no BN_CLICKED, so OnFollow is called directly to pass the
    // state to the archive.
    CheckDlgButton(IDC_ARCH_FOLLOW, BST_CHECKED);
    OnFollow();
    UpdatePageInfo();
    m_UserWatch.Start(m_hWnd);
    return TRUE;
}

void PCArchDlg::AddTip(UINT id, const char* text)
{
    CWndWidget* w = GetDlgItem(id);
    if (!w)
        return;
    RECT r;
    w->GetWindowRect(&r);
    ScreenToClient(&r);
    // Without TTF_IDISHWND the tip belongs to a rectangle in the dialog's client area, hence the
    // conversion from screen coordinates above; uId merely identifies the tip.
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = m_hWnd;
    ti.uId = id;
    ti.rect = r;
    ti.lpszText = const_cast<char*>(text);
    m_ToolTip.AddTool(&ti);
}

void PCArchDlg::OnDestroy()
{
    m_UserWatch.Stop();
    if (SCArch* arch = Arch())
        arch->SetViewer(nullptr);
    PCCommonDlg::OnDestroy();
}

BOOL PCArchDlg::PositionWindow(HWND insertAfter, int, int, int cx, int cy, UINT flags)
{
    // The caller's x and y are ignored: SWP_NOMOVE is cleared so that the window is placed at 24,
    // 63, while the size and the other flags are passed on.
    const BOOL ok = SetWindowPos(insertAfter, 24, 63, cx, cy, flags & ~SWP_NOMOVE);
    m_List.SetFocus();
    return ok;
}

void PCArchDlg::StartFadeIn()
{
    PCCommonDlg::StartFadeIn();
    // The preset's minimum alpha is applied after the base has started the fade; a profile outside
    // the preset range keeps what the base left.
    if (m_nProfile < PC_DLG_PRESET_COUNT)
        m_nMinAlpha = PCGetDlgPreset(m_nProfile).m_nMinAlpha;
    m_List.SetFocus();
}

BOOL PCArchDlg::PreTranslateMessage(MSG* msg)
{
    // The tips are added without TTF_SUBCLASS, so the tooltip sees mouse messages only if they are
    // relayed from here.
    if (m_ToolTip.m_hWnd)
        m_ToolTip.RelayEvent(msg);
    return PCCommonDlg::PreTranslateMessage(msg);
}

LRESULT PCArchDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == SCARCH_MSG_PAGE_LOADED) {
        CtlGuardedVoid([&] {
            // A notice that arrives after the archive was let go changes nothing: the old rows
            // stay and UpdatePageInfo returns early.
            if (SCArch* arch = Arch())
                arch->TakePage(m_Table);
            UpdatePageInfo();
        });
        return 0;
    }
    if (message == PC_ARCH_MSG_USER_CHANGED) {
        if (PCArchUserWatch::MustClose(wParam))
            StartFadeOut();
        return 0;
    }
    return PCCommonDlg::WindowProc(message, wParam, lParam);
}

BOOL PCArchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    SCArch* arch = Arch();
    // Other notifications, and all clicks once the archive is gone, go to the base class, so the
    // cases below can rely on arch being set.
    if (HIWORD(wParam) != BN_CLICKED || !arch)
        return PCCommonDlg::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_ARCH_FOLLOW: OnFollow(); return TRUE;
    case IDC_ARCH_FIRST: GoToPage(0); return TRUE;
    case IDC_ARCH_LAST: GoToPage(arch->GetLastPage()); return TRUE;
    case IDC_ARCH_PREV: OnPrevNext(-1); return TRUE;
    case IDC_ARCH_NEXT: OnPrevNext(1); return TRUE;
    case IDC_ARCH_GOTO: OnChoosePage(); return TRUE;
    case IDC_ARCH_PRINT: OnPrint(); return TRUE;
    case IDC_ARCH_FILTER: OnFilter(); return TRUE;
    default: return PCCommonDlg::OnCommand(wParam, lParam);
    }
}

void PCArchDlg::OnFollow()
{
    SCArch* arch = Arch();
    if (!arch)
        return;
    const bool follow = IsDlgButtonChecked(IDC_ARCH_FOLLOW) == BST_CHECKED;
    arch->SetFollowLast(follow);
    // Switching following on jumps to the newest records at once; switching it off requests
    // nothing, so the current page stays.
    if (follow)
        arch->RequestLastPage();
}

void PCArchDlg::GoToPage(DWORD page)
{
    if (SCArch* arch = Arch())
        arch->RequestPage(page);
}

void PCArchDlg::OnPrevNext(int delta)
{
    // Both buttons stay disabled until the page arrives, so quick clicks cannot pile up requests
    // computed from an outdated current page. UpdatePageInfo enables them again.
    for (UINT id : {IDC_ARCH_PREV, IDC_ARCH_NEXT})
        if (CWndWidget* w = GetDlgItem(id))
            w->EnableWindow(FALSE);
    SCArch* arch = Arch();
    if (!arch)
        return;
    const DWORD cur = arch->GetCurrentPage();
    // At either end no page is requested and so no notice will follow; the buttons have to be
    // restored here.
    if (delta < 0 ? cur == 0 : cur >= arch->GetLastPage()) {
        UpdatePageInfo();
        return;
    }
    GoToPage(delta < 0 ? cur - 1 : cur + 1);
}

void PCArchDlg::OnChoosePage()
{
    const DWORD n = PCParsePageNumber(m_PageEdit.GetWindowText());
    // The operator counts pages from 1 and the archive from 0, so "5" requests page 4. Empty or
    // invalid text reads as 0 and leads to the first page; the test also keeps n - 1 from wrapping
    // round.
    GoToPage(n == 0 ? 0 : n - 1);
}

void PCArchDlg::OnPrint() { PCPrintSelected(m_List, m_Printout, m_hWnd); }

void PCArchDlg::OnFilter() { PCShowFilterDlg(); }

void PCArchDlg::UpdatePageInfo()
{
    SCArch* arch = Arch();
    if (!arch)
        return;
    // One reading of the count for both figures: a batch stored meanwhile cannot set them apart.
    const DWORD records = arch->GetRecordCount();
    const DWORD pages = SCArch::PageCountOf(records);
    const DWORD cur = arch->GetCurrentPage();
    auto set = [&](UINT id, const std::string& text) {
        if (CWndWidget* w = GetDlgItem(id))
            w->SetWindowText(text.c_str());
    };
    // An empty archive has no page to show: "0/0".
    set(IDC_ARCH_PAGES, pages ? StrFormat("%u/%u", cur + 1, pages) : std::string("0/0"));
    set(IDC_ARCH_COUNT, StrFormat("%u", records));
    m_PageEdit.SetWindowText(StrFormat("%u", pages ? cur + 1 : 0).c_str());
    if (CWndWidget* w = GetDlgItem(IDC_ARCH_PREV))
        w->EnableWindow(pages && cur != 0);
    // With 3 pages, cur 1 leaves both buttons enabled (2 < 3), and cur 2 disables this one (3 < 3
    // is false).
    if (CWndWidget* w = GetDlgItem(IDC_ARCH_NEXT))
        w->EnableWindow(pages && cur + 1 < pages);
    // The columns keep their widths: a page is refreshed and scrolled, never fitted to its texts.
    m_List.Refresh(cur + 1 < pages || IsDlgButtonChecked(IDC_ARCH_FOLLOW) == BST_CHECKED);
    // A page before the last is shown from its top. The last page is scrolled to its newest row
    // only while following is on.
    if (m_List.GetItemCount() > 0 && cur + 1 < pages)
        m_List.EnsureVisible(0, FALSE);
    else if (m_List.GetItemCount() > 0 && IsDlgButtonChecked(IDC_ARCH_FOLLOW) == BST_CHECKED)
        m_List.EnsureVisible(m_List.GetItemCount() - 1, FALSE);
    // The selection goes by row number and would otherwise pass to different records on the new
    // page.
    m_List.SelectAllItems(false);
    m_List.SetFocus();
}
