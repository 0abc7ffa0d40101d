/*
 * Shows the local date and time in a small panel and refreshes them from a one-second timer. Each
 * tick flips the colon, rewrites both lines and lets the host update its port panes, so those
 * depend on this clock running. Closing by WM_CLOSE, Enter or Escape is ignored, which leaves
 * destruction to the owner.
 */
#include "workstation/panels/PCCurrentDateTimeDlg.h"

#include <QWidget>

#include "platform/Format.h"
#include "platform/WindowTimer.h"
#include "workstation/panels/PCPanelHost.h"
#include "workstation/panels/PCPanelTemplates.h"

namespace {
constexpr UINT_PTR kClockTimer = 1;
constexpr COLORREF kText = RGB(64, 64, 64);

const char* const kWeekdays[] = {"Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"};
const char* const kMonths[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                               "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
}  // namespace

PCCurrentDateTimeDlg::PCCurrentDateTimeDlg() : LCDialogAlphaBlend(IDD_CURRENT_DATE_TIME) {}

PCCurrentDateTimeDlg::~PCCurrentDateTimeDlg()
{
    // Done here while WindowProc of this class can still receive WM_DESTROY.
    if (GetSafeHwnd())
        DestroyWindow();
}

// SYSTEMTIME counts weekdays from Sunday = 0 but months from 1, hence the shift for the month
// only. Weekday 2, day 5, month 3, year 2024 gives "Вторник, 5 марта 2024 г."; a value out of
// range leaves its name empty.
std::string PCCurrentDateTimeDlg::FormatDate(const SYSTEMTIME& st)
{
    const char* weekday = st.wDayOfWeek < 7 ? kWeekdays[st.wDayOfWeek] : "";
    const char* month = st.wMonth >= 1 && st.wMonth <= 12 ? kMonths[st.wMonth - 1] : "";
    return StrFormat("%s, %i %s %i г.", weekday, static_cast<int>(st.wDay), month, static_cast<int>(st.wYear));
}

std::string PCCurrentDateTimeDlg::FormatTime(const SYSTEMTIME& st, bool colon)
{
    // Hours have no leading zero but minutes do: 9 and 5 give "9:05", or "9 05" on the other tick.
    // In the fixed-width Consolas the space is as wide as the colon, so the digits don't jump.
    return StrFormat("%i%s%02i", static_cast<int>(st.wHour), colon ? ":" : " ", static_cast<int>(st.wMinute));
}

BOOL PCCurrentDateTimeDlg::OnInitDialog()
{
    LCDialogAlphaBlend::OnInitDialog();
    m_crText = kText;
    m_DateFont.CreateFont(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    m_TimeFont.CreateFont(50, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Consolas");
    for (auto [id, font] : {std::pair{IDC_CLOCK_DATE, &m_DateFont}, std::pair{IDC_CLOCK_TIME, &m_TimeFont}}) {
        CWndWidget* line = GetDlgItem(id);
        if (!line)
            continue;
        line->SetFont(font->GetQFont());
        if (QWidget* w = line->GetWidget()) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::WindowText, QColor(GetRValue(m_crText), GetGValue(m_crText), GetBValue(m_crText)));
            w->setPalette(pal);
        }
    }
    // The first refresh comes a second after this, not at once.
    m_nClockTimer = SetTimer(GetSafeHwnd(), kClockTimer, 1000, nullptr);
    return TRUE;
}

void PCCurrentDateTimeDlg::InitLayout()
{
    const DWORD code = LCWNDEX_SIZE_X | LCWNDEX_MOVE_Y | LCWNDEX_SIZE_Y;
    if (CWndWidget* time = GetDlgItem(IDC_CLOCK_TIME))
        AddControl(code, time->GetSafeHwnd(), 2, 0);
    if (CWndWidget* date = GetDlgItem(IDC_CLOCK_DATE))
        AddControl(code, date->GetSafeHwnd(), 2, 1);
    LCDialogAlphaBlend::InitLayout();
}

void PCCurrentDateTimeDlg::OnClockTick()
{
    // Flips on each tick, so a full blink takes two seconds. If the clock can't be read, the old
    // text stays but the host is still called.
    m_bColon = m_bColon ? 0 : 1;
    SYSTEMTIME st{};
    if (GetLocalClockTime(st)) {
        if (CWndWidget* date = GetDlgItem(IDC_CLOCK_DATE))
            date->SetWindowText(FormatDate(st).c_str());
        if (CWndWidget* time = GetDlgItem(IDC_CLOCK_TIME))
            time->SetWindowText(FormatTime(st, m_bColon != 0).c_str());
    }
    if (m_pHost)
        m_pHost->UpdatePortPanes();
}

BOOL PCCurrentDateTimeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Enter and Escape do not close the panel.
    if (HIWORD(wParam) == 0 && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
        return TRUE;
    return LCDialogAlphaBlend::OnCommand(wParam, lParam);
}

LRESULT PCCurrentDateTimeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Swallowed, so a close request never reaches the base.
    if (message == WM_CLOSE)
        return 0;
    if (message == WM_TIMER && wParam == kClockTimer && m_nClockTimer) {
        // The tick calls out to the host, so the handle is kept beforehand and tested afterwards;
        // if the window is gone, the message is not passed on to the base.
        const HWND h = GetSafeHwnd();
        OnClockTick();
        if (!IsWindow(h))
            return 0;
    }
    if (message == WM_DESTROY)
        m_nClockTimer = 0;
    return LCDialogAlphaBlend::WindowProc(message, wParam, lParam);
}
