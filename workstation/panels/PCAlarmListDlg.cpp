/*
 * Keeps the list of unaccepted alarms glued to the top edge of the alarm strip and turns the
 * selection of rows into what the strip shows. Notices from the list control arrive in WindowProc,
 * where a short timer gathers selection changes before ShowItem writes the message, the current
 * record and the mode. Header clicks rebuild the selection and request a named mode, which lasts
 * until the next selection change or row click. Accepting deletes the selected rows in one bulk
 * step with those reactions held back. A second timer fades the list out once the mouse has left
 * both panels.
 */
#include "workstation/panels/PCAlarmListDlg.h"

#include <QCursor>
#include <QWidget>

#include "foundation/LCEndingRu.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/WindowTimer.h"
#include "bus/core/LCPTPIPDevice.h"
#include "workstation/panels/PCAlarmMsgDlg.h"
#include "workstation/panels/PCPanelHost.h"
#include "workstation/panels/PCPanelTemplates.h"

namespace {

constexpr UINT_PTR kHideTimer = 1;
constexpr UINT kHidePeriod = 250;
constexpr int kHideTicks = 6;  // seven ticks outside: 1.75 s
constexpr UINT_PTR kSelTimer = 2;
constexpr UINT kSelPeriod = 100;
constexpr UINT kProfile = 1;

struct Column {
    const char* caption;
    int width;
    int format;
};
// The position in this table is the column index that kColSegment, kColState and SelectByColumn
// rely on, so a column inserted in the middle shifts them all. The first entry is zero wide.
constexpr Column kColumns[] = {
    {"Примечание", 0, LVCFMT_LEFT}, {"N", 40, LVCFMT_RIGHT},          {"Дата", 120, LVCFMT_CENTER},
    {"Время", 90, LVCFMT_CENTER},    {"Участок", 250, LVCFMT_LEFT}, {"Состояние", 400, LVCFMT_LEFT},
};
constexpr int kColSegment = 4;
constexpr int kColState = 5;

// Devices are compared by serial number, not by address. A message without a device matches
// nothing, not even another message without one.
bool SameDevice(const PCAlarmMsgData& a, const PCAlarmMsgData& b)
{
    return a.m_pDevice && b.m_pDevice && a.m_pDevice->GetSerial() == b.m_pDevice->GetSerial();
}

}  // namespace

PCAlarmListDlg::PCAlarmListDlg(PCAlarmMsgDlg* strip) : PCCommonDlg(IDD_ALARM_LIST, kProfile), m_pStrip(strip)
{
    // It comes up under the mouse or with an alarm, while the operator may be typing elsewhere.
    m_bActivateOnFadeIn = false;
}

PCAlarmListDlg::~PCAlarmListDlg()
{
    // The window goes down here because, once the base destructor runs, virtual calls no longer
    // reach this class's overrides.
    if (GetSafeHwnd())
        DestroyWindow();
}

const char* PCAlarmListDlg::ModeText(int mode)
{
    // Indexed by the PCALARM_MODE_ values, so the order of the texts must follow the enum.
    static const char* const texts[] = {"Нет выбора",       "По порядку",          "Произвольный",
                                        "Весь список",      "По названию участка", "По состоянию"};
    return mode >= 0 && mode <= PCALARM_MODE_STATE ? texts[mode] : "Не определён";
}

std::string PCAlarmListDlg::ConfirmText(DWORD n)
{
    // The ending completes the stem "сообщени" by the Russian counting rule: 1 сообщение, 2
    // сообщения, 5 сообщений.
    const LCEndingRu ending("е", "я", "й");
    return StrFormat("В списке выбрано %lu сообщени%s.\n\nПринять все выбранные сообщения ?", static_cast<unsigned long>(n),
                     ending.GetEnding(n));
}

// Channel kind and channel must agree first; the kind then decides which states also need the same
// device. An unknown kind matches nothing, so only the reference row stays selected.
bool PCAlarmListDlg::SameState(const PCAlarmMsgData& r, const PCAlarmMsgData& q)
{
    if (q.m_nChanelKind != r.m_nChanelKind || q.m_nChanel != r.m_nChanel)
        return false;
    const LONG s = r.m_nState;
    switch (r.m_nChanelKind) {
    case 0:
        return (s >= 2 && s <= 6 ? SameDevice(r, q) : true) && q.m_nState == s;
    // States 4 and 5 form one group here: with r in state 4, a q in state 5 matches if both
    // devices have the same serial. States 3, 6, 7 and 8 need an equal state as well as the
    // device, and the remaining ones compare the state alone.
    case 1:
        if (s == 4 || s == 5)
            return SameDevice(r, q) && (q.m_nState == 4 || q.m_nState == 5);
        if (s == 3 || s == 6 || s == 7 || s == 8)
            return SameDevice(r, q) && q.m_nState == s;
        return q.m_nState == s;
    case 2:
        return (s == 1 || s == 2 ? SameDevice(r, q) : true) && q.m_nState == s;
    default:
        return false;
    }
}

BOOL PCAlarmListDlg::OnInitDialog()
{
    // InitLayout anchors the list only if it has a handle, which it gets here.
    m_List.SubclassDlgItem(IDC_ALARM_LIST, this);
    PCCommonDlg::OnInitDialog();
    m_List.InternalInit();
    m_List.SetExtendedStyle(m_List.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_List.m_nNumberColumn = 1;
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        m_List.InsertColumn(i, kColumns[i].caption, kColumns[i].format, kColumns[i].width);
    // Shows the zero-width column 0 last, so that the number column stands leftmost while the
    // indexes stay as they are.
    const int order[] = {1, 2, 3, 4, 5, 0};
    m_List.SetColumnOrderArray(6, order);
    if (m_pStrip && m_pStrip->m_pHost)
        if (const QFont* font = m_pStrip->m_pHost->GetPanelFont())
            m_List.SetFont(*font);
    SetMode(PCALARM_MODE_NONE);
    UpdateTotal();
    return TRUE;
}

void PCAlarmListDlg::InitLayout()
{
    if (m_List.GetSafeHwnd())
        AddControl(LCWNDEX_SIZE_X | LCWNDEX_SIZE_Y, m_List.GetSafeHwnd());
    for (UINT id : {IDC_ALARM_TOTAL_LABEL, IDC_ALARM_TOTAL, IDC_ALARM_SELECTED_LABEL, IDC_ALARM_SELECTED,
                    IDC_ALARM_MODE_LABEL, IDC_ALARM_MODE})
        if (CWndWidget* w = GetDlgItem(id))
            AddControl(LCWNDEX_MOVE_Y, w->GetSafeHwnd());
    PCCommonDlg::InitLayout();
}

bool PCAlarmListDlg::StripRect(RECT& r) const
{
    if (!m_pStrip || !m_pStrip->GetWidget() || !GetWidget())
        return false;
    const QWidget* strip = m_pStrip->GetWidget();
    // Qt gives a child's geometry relative to its parent, but a top-level window's on the screen.
    // The strip is therefore mapped to the screen only when the list is a window of its own and
    // the strip is not.
    QRect g = strip->geometry();
    // Both are children of one window, or else both are placed on the screen.
    if (GetWidget()->isWindow() && !strip->isWindow())
        g.moveTopLeft(strip->mapToGlobal(QPoint(0, 0)));
    // Left plus width gives the exclusive edge a RECT needs; QRect::right() would be one pixel
    // less.
    r = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return true;
}

// The requested position and size are ignored: the place follows from the strip alone. With the
// strip at top 700 and 1000 wide, a list 200 high goes to y = 500 with width 1000. Without a strip
// only the remaining flags, such as those for the stacking order, take effect.
BOOL PCAlarmListDlg::PositionWindow(HWND insertAfter, int, int, int, int, UINT flags)
{
    RECT strip;
    if (!GetWidget() || !StripRect(strip))
        return SetWindowPos(insertAfter, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
    const int width = RectWidth(strip);
    const int height = GetWidget()->height();
    // The limits are fixed once, while both width limits are still negative.
    if (m_nMinCX < 0 && m_nMaxCX < 0) {
        SetMinWidth(width);
        SetMaxWidth(width);
        SetMinHeight(height);
        SetMaxHeight(height);
    }
    return SetWindowPos(insertAfter, strip.left, strip.top - height, width, height, flags & ~(SWP_NOMOVE | SWP_NOSIZE));
}

// Makes the list take the mouse again and restarts the count of ticks outside, so each call grants
// the full delay before hiding. A running hide timer is kept rather than set twice.
void PCAlarmListDlg::StartFadeIn()
{
    ModifyStyleEx(WS_EX_TRANSPARENT, 0);
    PCCommonDlg::StartFadeIn();
    if (m_nProfile < PC_DLG_PRESET_COUNT)
        m_nMinAlpha = PCGetDlgPreset(m_nProfile).m_nMinAlpha;
    m_nOutside = 0;
    if (!m_nHideTimer && GetSafeHwnd())
        m_nHideTimer = SetTimer(GetSafeHwnd(), kHideTimer, kHidePeriod, nullptr);
}

void PCAlarmListDlg::StartFadeOut()
{
    // A dimmed list has its minimum alpha raised to the resting one; that is undone first so the
    // fade can go below it.
    RestoreAppearance();
    PCCommonDlg::StartFadeOut();
}

void PCAlarmListDlg::RestoreAppearance()
{
    // Equal minimum and resting alphas are the mark of a dimmed list, and the strip's
    // ShowCurrentOnScheme makes the same test. Otherwise there is nothing to undo.
    if (m_nMinAlpha != m_nRestAlpha)
        return;
    ModifyStyleEx(WS_EX_TRANSPARENT, 0);
    // The base version is called directly, so the hide timer and its count are left alone.
    LCDialogAlphaBlend::StartFadeIn();
    if (m_nProfile < PC_DLG_PRESET_COUNT)
        CopyProfile(*this, PCGetDlgPreset(m_nProfile));
}

bool PCAlarmListDlg::DimOver(const RECT& screen)
{
    QWidget* w = GetWidget();
    if (!w || !IsWindowVisible() || screen.left >= screen.right || screen.top >= screen.bottom)
        return false;
    // The rectangle comes in screen coordinates, so the list's corner is mapped there too. For a
    // list from x = 0 with width 1000, a rectangle starting at 1000 still counts and one at 1001
    // does not.
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    if (screen.right < at.x() || screen.left > at.x() + w->width() || screen.bottom < at.y() ||
        screen.top > at.y() + w->height())
        return false;
    FadeOutOpaque();
    return true;
}

void PCAlarmListDlg::SetMode(int mode)
{
    m_nMode = mode;
    if (CWndWidget* w = GetDlgItem(IDC_ALARM_MODE))
        w->SetWindowText(ModeText(mode));
}

void PCAlarmListDlg::UpdateTotal()
{
    if (CWndWidget* w = GetDlgItem(IDC_ALARM_TOTAL))
        w->SetWindowText(StrFormat("%d", m_List.GetSafeHwnd() ? m_List.GetItemCount() : 0).c_str());
}

// Makes a row the current one for the strip. The selected count is refreshed even for an index of
// -1, which OnSelectionTick passes when nothing is selected; the strip and the mode then stay as
// they were.
void PCAlarmListDlg::ShowItem(int index)
{
    if (m_bBulk || !m_List.GetSafeHwnd())
        return;
    if (CWndWidget* w = GetDlgItem(IDC_ALARM_SELECTED))
        w->SetWindowText(StrFormat("%d", m_List.GetSelectedCount()).c_str());
    const int count = m_List.GetItemCount();
    if (count == 0 || index < 0 || index >= count)
        return;
    m_List.SelectItem(index, true);
    m_List.EnsureVisible(index, FALSE);
    m_List.SetFocus();
    if (m_pStrip) {
        // The strip borrows the record from the list item, so the pointer must be cleared before
        // that item is deleted, as AcceptSelected does.
        m_pStrip->m_pCurrent = m_List.GetRecord(index);
        const std::string text = m_List.GetItemText(index, kColSegment) + ": " + m_List.GetItemText(index, kColState);
        m_pStrip->SetMessageText(text.c_str());
        m_pStrip->EnableAccept(true);
    }
    // With no requested mode it is derived from the selection: row 0 alone gives "first", while
    // row 3 alone or several rows give "free".
    if (m_nRequestedMode == -1) {
        const int selected = m_List.GetSelectedCount();
        SetMode(selected == 0                                                           ? PCALARM_MODE_NONE
                : selected == 1 && (m_List.GetItemState(0, LVIS_SELECTED) & LVIS_SELECTED) ? PCALARM_MODE_FIRST
                                                                                         : PCALARM_MODE_FREE);
    } else {
        SetMode(m_nRequestedMode);
    }
}

bool PCAlarmListDlg::AcceptSelected()
{
    if (!m_List.GetSafeHwnd())
        return false;
    const int n = m_List.GetSelectedCount();
    // A single message, or a selection made by state, is accepted without asking. Refusing leaves
    // the rows and the strip untouched.
    if (n > 1 && m_nMode != PCALARM_MODE_STATE &&
        MessageBoxA(GetSafeHwnd(), ConfirmText(static_cast<DWORD>(n)).c_str(), "Подтверждение действия",
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (m_pStrip) {
        m_pStrip->m_pCurrent = nullptr;
        m_pStrip->SetMessageText("");
        m_pStrip->EnableAccept(false);
    }
    // While the flag is set, ShowItem does nothing and selection notices start no timer. It must
    // be cleared before ShowItem(0) below, or the next message would not reach the strip.
    m_bBulk = true;
    m_List.SuspendRedraw();
    m_List.DeleteSelectedItemsAndSave();
    m_List.ResumeRedraw();
    m_bBulk = false;
    if (m_List.GetItemCount() == 0)
        StartFadeOut();
    else
        ShowItem(0);
    UpdateTotal();
    return true;
}

void PCAlarmListDlg::AfterClick()
{
    // A click that leaves nothing selected brings the first row back; on an empty list ShowItem
    // returns by itself.
    if (!(m_List.GetItemCount() > 0 && m_List.GetSelectedCount() > 0))
        ShowItem(0);
    m_nRequestedMode = -1;
}

// The first selected row serves as the pattern for the segment and state columns. Rows that don't
// match are deselected, so the earlier selection is replaced, not extended. Without a selected
// row, or on another column, nothing changes.
void PCAlarmListDlg::SelectByColumn(int column)
{
    const int first = m_List.GetFirstSelectedItem();
    const PCAlarmMsgData* r = first >= 0 ? m_List.GetRecord(first) : nullptr;
    int mode = -1;
    if (column == 1) {
        m_List.SelectAllItems(true);
        mode = PCALARM_MODE_ALL;
    } else if ((column == kColSegment || column == kColState) && r) {
        const PCAlarmMsgData rec = *r;  // the items' own records stay where they are
        for (int i = 0; i < m_List.GetItemCount(); ++i) {
            const PCAlarmMsgData* q = m_List.GetRecord(i);
            if (i == first || !q)
                continue;
            m_List.SelectItem(i, column == kColSegment ? q->m_strSource == rec.m_strSource : SameState(rec, *q));
        }
        mode = column == kColSegment ? PCALARM_MODE_SEGMENT : PCALARM_MODE_STATE;
    }
    if (mode < 0)
        return;
    // After the selection: its notices ask for the automatic mode.
    m_nRequestedMode = mode;
    SetMode(mode);
}

void PCAlarmListDlg::OnHideTick()
{
    if (CursorInside())
        m_nOutside = 0;
    else
        ++m_nOutside;
    if (m_nOutside > kHideTicks) {
        KillTimer(GetSafeHwnd(), kHideTimer);
        m_nHideTimer = 0;
        StartFadeOut();
    }
}

// The strip counts as inside too, so resting the mouse on it keeps the list open.
bool PCAlarmListDlg::CursorInside() const
{
    const QPoint at = QCursor::pos();
    for (const CWndWidget* w : {static_cast<const CWndWidget*>(this), static_cast<const CWndWidget*>(m_pStrip)}) {
        const QWidget* widget = w ? w->GetWidget() : nullptr;
        if (widget && widget->isVisible() && QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(at))
            return true;
    }
    return false;
}

// Each selection change sets the count back to zero, so ShowItem runs once for a burst of changes,
// on the second tick after the last one, 100 to 200 ms later.
void PCAlarmListDlg::OnSelectionTick()
{
    if (++m_nSelTicks > 1) {
        KillTimer(GetSafeHwnd(), kSelTimer);
        m_nSelTimer = 0;
        ShowItem(m_List.GetFirstSelectedItem());
    }
}

void PCAlarmListDlg::ShowClicked(int item, int mode)
{
    // These steps come before the row check, so a click on empty space still ends the alarm loop.
    AfterClick();
    if (m_pStrip)
        m_pStrip->UpdateSound();
    if (!GetSafeHwnd() || m_List.GetItemCount() == 0 || item < 0 || item >= m_List.GetItemCount())
        return;
    if (m_pStrip && m_pStrip->m_pHost)
        if (const PCAlarmMsgData* rec = m_List.GetRecord(item))
            m_pStrip->m_pHost->ShowSchemeObject(*rec, mode);
}

LRESULT PCAlarmListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        // The ids are tested as well because a tick already queued can arrive after KillTimer.
        if (wParam == kHideTimer && m_nHideTimer)
            OnHideTick();
        else if (wParam == kSelTimer && m_nSelTimer)
            OnSelectionTick();
        break;
    case WM_WINDOWPOSCHANGING: {
        const HWND h = GetSafeHwnd();
        const LRESULT result = PCCommonDlg::WindowProc(message, wParam, lParam);
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        RECT strip;
        if (!IsWindow(h) || !wp || !GetWidget() || !StripRect(strip))
            return result;
        const QRect g = GetWidget()->geometry();
        const int x = (wp->flags & SWP_NOMOVE) ? g.left() : wp->x;
        const int y = (wp->flags & SWP_NOMOVE) ? g.top() : wp->y;
        const int cx = (wp->flags & SWP_NOSIZE) ? g.width() : wp->cx;
        const int cy = (wp->flags & SWP_NOSIZE) ? g.height() : wp->cy;
        // Only a placement that keeps the list on the strip passes: same left edge, same width,
        // bottom on the strip's top. With the strip's top at 700, y = 500 and height 200 pass,
        // while y = 510 is turned into no move and no resize.
        if (x != strip.left || cx != RectWidth(strip) || y + cy != strip.top)
            wp->flags |= SWP_NOMOVE | SWP_NOSIZE;
        return result;
    }
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!hdr || hdr->hwndFrom != m_List.GetSafeHwnd())
            break;
        if (hdr->code == LVN_ITEMCHANGED) {
            const auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
            if (nm->uChanged & LVIF_STATE) {
                // Any change of selection drops the requested mode, which is why SelectByColumn
                // sets it only after selecting.
                m_nRequestedMode = -1;
                if (!m_bBulk) {
                    m_nSelTicks = 0;
                    if (!m_nSelTimer)
                        m_nSelTimer = SetTimer(GetSafeHwnd(), kSelTimer, kSelPeriod, nullptr);
                }
            }
            return 0;
        }
        if (hdr->code == NM_CLICK || hdr->code == NM_RCLICK) {
            ShowClicked(reinterpret_cast<const NMITEMACTIVATE*>(hdr)->iItem, hdr->code == NM_CLICK ? 2 : 1);
            return 0;
        }
        if (hdr->code == HDN_ITEMCLICKA) {
            SelectByColumn(reinterpret_cast<const NMHEADERA*>(hdr)->iItem);
            return 0;
        }
        break;
    }
    case WM_DESTROY:
        // Timers end with their window; zeroed ids let a window created again start new ones.
        m_nHideTimer = m_nSelTimer = 0;
        break;
    default: break;
    }
    return PCCommonDlg::WindowProc(message, wParam, lParam);
}
