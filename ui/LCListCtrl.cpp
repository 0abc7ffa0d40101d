/*
 * Drives a report list that tells its parent about selection and focus, fetches owner-data texts
 * on demand and sizes columns. Reflected notifications enter through OnChildNotify, pass the
 * overridable hooks and update a cached first index, last index and count of the selection. A
 * change in that cache leads to NotifySelChange, either directly or through the timer handled in
 * WindowProc. Messages to the parent go through SendToParent, where a message number of zero sends
 * nothing. Redraw suspension is a nesting count, so each SuspendRedraw needs its ResumeRedraw.
 */
#include "ui/LCListCtrl.h"

#include <cstring>
#include <vector>

#include <QHeaderView>
#include <QTreeView>

IMPLEMENT_DYNAMIC(LCListCtrl, CListCtrl)

LCListCtrl::LCListCtrl() { m_SelTimer.Configure(this, LCLIST_SELTIMER_ID, 50, 1); }

LCListCtrl::~LCListCtrl() { m_SelTimer.Stop(); }

void LCListCtrl::PreSubclassWindow()
{
    // The count must start at zero together with painting switched on; with a leftover count
    // SuspendRedraw would not turn painting off.
    m_nRedraw = 0;
    SetRedraw(TRUE);
    Invalidate(TRUE);
    InternalInit();
}

void LCListCtrl::InternalInit()
{
    // The selection message is cleared before RefreshSelCache runs, so the first fill of the cache
    // sends nothing. Owners must set it, the delay and the focus message after this call, since
    // earlier values are lost.
    m_nSelMsg = 0;
    m_nSelDelay = 0;
    m_bSuppressed = false;
    m_bPending = false;
    RefreshSelCache();
    m_nFocusMsg = 0;
    if (CWndWidget* parent = GetParent(); parent && (parent->GetExStyle() & WS_EX_LAYERED))
        if (QTreeView* v = GetView())
            v->header()->setAttribute(Qt::WA_TranslucentBackground, true);
    m_bOwnerData = (GetListStyle() & LVS_OWNERDATA) != 0;
}

void LCListCtrl::SetSelNotifyDelay()
{
    m_nSelDelay = 50;
    m_SelTimer.Configure(this, LCLIST_SELTIMER_ID, 50, 1);
}

void LCListCtrl::SetFocusNotifyMsg()
{
    m_nFocusMsg = LCLIST_FOCUS_MSG;
    // The current focus is reported at once, so the parent starts in step; with no focused row it
    // gets item -1 and focused 0.
    const int focused = GetFocusedItem();
    SendFocusNotice(focused, focused >= 0);
}

LRESULT LCListCtrl::SendToParent(UINT message, WPARAM wParam)
{
    const HWND parent = GetParentHwnd();
    if (!message || !parent)
        return 0;
    return ::SendMessage(parent, message, wParam, reinterpret_cast<LPARAM>(this));
}

void LCListCtrl::SendFocusNotice(int item, bool focused)
{
    if (!m_nFocusMsg)
        return;
    // The notice lives on the stack, which works because SendMessage returns only after the parent
    // has handled it. The parent must copy what it wants to keep.
    LCListFocusNotice n{item, static_cast<BYTE>(focused ? 1 : 0)};
    SendToParent(m_nFocusMsg, reinterpret_cast<WPARAM>(&n));
}

void LCListCtrl::SuspendRedraw()
{
    if (m_nRedraw == 0 && m_hWnd)
        SetRedraw(FALSE);
    ++m_nRedraw;
}

void LCListCtrl::ResumeRedraw()
{
    // The count before the decrement decides: at 1 the outermost suspension ends and the list
    // repaints, at 2 or more it stays frozen. At 0 the count stays put and the list still
    // repaints.
    const int was = m_nRedraw;
    if (m_nRedraw > 0)
        --m_nRedraw;
    if ((was == 1 || was == 0) && m_hWnd) {
        SetRedraw(TRUE);
        Invalidate(TRUE);
        UpdateWindow();
    }
}

int LCListCtrl::InsertColumn(int index, const char* caption, int format, int width, int subItem)
{
    // The header item's alignment follows the column's (right for 1, centred for 2, else left).
    return CListCtrl::InsertColumn(index, caption, format & 3, width, subItem);
}

BOOL LCListCtrl::SetColumnWidth(int column, int width)
{
    // Ordinary lists leave the sizing to the base class. For owner data an automatic width is
    // checked against the texts of the rows and only ever widened, for example from 60 to 95 when
    // the widest text needs 95.
    if (!m_bOwnerData)
        return CListCtrl::SetColumnWidth(column, width);
    SuspendRedraw();
    const BOOL ok = CListCtrl::SetColumnWidth(column, width);
    if (ok && (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER)) {
        const int text = GetColumnTextWidth(column);
        if (GetColumnWidth(column) < text)
            CListCtrl::SetColumnWidth(column, text);
    }
    ResumeRedraw();
    return ok;
}

int LCListCtrl::GetColumnTextWidth(int column)
{
    if (column < 0 || column >= GetHeaderItemCount())
        return 0;
    int widest = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        std::string text;
        if (!GetItemText(i, column, text))
            text = CListCtrl::GetItemText(i, column);
        if (text.size() > 1023)
            text.resize(1023);
        const int w = MeasureText(text);
        if (w > widest)
            widest = w;
    }
    // A list without rows still yields 12 plus the check box width.
    return widest + 12 + CheckBoxWidth(column);
}

int LCListCtrl::GetHeaderTextWidth(int column) const
{
    if (column < 0 || column >= GetHeaderItemCount())
        return 0;
    std::string text = GetColumnText(column);
    if (text.size() > 1024)
        text.resize(1024);
    return MeasureText(text) + 12;
}

bool LCListCtrl::SetColumnsWidth(const int* columns, int count, int width)
{
    const int n = GetHeaderItemCount();
    if (n < count || count < 0)
        return false;
    if (n == 0)
        return true;
    std::vector<int> saved(static_cast<size_t>(n));
    // Sizing runs with the columns in natural order; saved[k] is the column shown at place k and
    // is put back afterwards.
    GetColumnOrderArray(saved.data(), n);
    std::vector<int> natural(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        natural[static_cast<size_t>(i)] = i;
    SetColumnOrderArray(n, natural.data());
    SuspendRedraw();
    std::vector<int> set;
    bool ok = true;
    // Indexes past the last column are skipped without failing. The first failed sizing ends the
    // loop, but the column order and the redraw count are still restored below.
    for (int i = 0; i < count && ok; ++i) {
        const int c = columns ? columns[i] : i;
        if (c >= n)
            continue;
        set.push_back(c);
        if (!SetColumnWidth(c, width))
            ok = false;
    }
    SetColumnOrderArray(n, saved.data());
    if (ok && width == LVSCW_AUTOSIZE_USEHEADER) {
        const int last = n - 1;
        auto wasSet = [&](int c) {
            for (int s : set)
                if (s == c)
                    return true;
            return false;
        };
        // LVSCW_AUTOSIZE_USEHEADER stretches the last column over the space left, but in the
        // restored order another column may stand at the right edge. The stretched one is then cut
        // to its content or header, and the freed space goes to the rightmost. If it had 300 and
        // needs 80, a rightmost column of 100 becomes 100 + 220 = 320.
        if (saved[static_cast<size_t>(n - 1)] != last && wasSet(last)) {
            const int w0 = GetColumnWidth(last);
            SetColumnWidth(last, LVSCW_AUTOSIZE);
            int w1 = GetColumnWidth(last);
            const int header = GetHeaderTextWidth(last);
            if (w1 < header) {
                CListCtrl::SetColumnWidth(last, header);
                w1 = header;
            }
            const int shownLast = saved[static_cast<size_t>(n - 1)];
            // A rightmost column that was not among those sized keeps its width.
            if (wasSet(shownLast) && w1 < w0)
                CListCtrl::SetColumnWidth(shownLast, GetColumnWidth(shownLast) + (w0 - w1));
        }
    }
    ResumeRedraw();
    return ok;
}

bool LCListCtrl::AutoSizeColumns() { return SetColumnsWidth(nullptr, GetHeaderItemCount(), LVSCW_AUTOSIZE_USEHEADER); }

void LCListCtrl::SelectItem(int item, bool select) { SetItemState(item, select ? LVIS_SELECTED : 0, LVIS_SELECTED); }

bool LCListCtrl::SelectAllItems(bool select)
{
    // Each state change may alter the cache, so notices are collapsed into one pending flag. took
    // is false when suppression was already on; clearing it and sending the notice are then left
    // to whoever set it.
    const bool took = !m_bSuppressed;
    if (took) {
        m_bSuppressed = true;
        m_bPending = false;
    }
    bool ok = true;
    if (select) {
        for (int i = 0; i < GetItemCount(); ++i)
            if (!SetItemState(i, LVIS_SELECTED, LVIS_SELECTED))
                ok = false;
    } else {
        for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED))
            if (!SetItemState(i, 0, LVIS_SELECTED))
                ok = false;
    }
    if (took) {
        // Suppression is lifted first, because NotifySelChange would otherwise only mark the
        // change as pending again. This notice goes out at once even when a delay is set.
        m_bSuppressed = false;
        if (m_bPending) {
            m_bPending = false;
            NotifySelChange();
        }
    }
    return ok;
}

int LCListCtrl::GetFocusedItem() const { return GetNextItem(-1, LVNI_FOCUSED); }
int LCListCtrl::GetFirstSelectedItem() const { return GetNextItem(-1, LVNI_SELECTED); }

int LCListCtrl::GetLastSelectedItem() const
{
    for (int i = GetItemCount() - 1; i >= 0; --i)
        if (GetItemState(i, LVIS_SELECTED))
            return i;
    return -1;
}

int LCListCtrl::GetNextSelectedItem(int start, int& cursor) const
{
    // The scan begins at the later of start and the row after cursor. With rows 3 and 7 selected,
    // start 0 and cursor -1, the calls return 3, 7 and -1. The cursor then rests at the item
    // count, so further calls also give -1.
    const int from = start > cursor ? start : cursor + 1;
    for (int i = from < 0 ? 0 : from; i < GetItemCount(); ++i)
        if (GetItemState(i, LVIS_SELECTED)) {
            cursor = i;
            return i;
        }
    cursor = GetItemCount();
    return -1;
}

int LCListCtrl::DeleteSelectedItems()
{
    int total = 0;
    SuspendRedraw();
    try {
        // The search starts over after each deletion because the rows behind it move up. A row
        // that refuses deletion would be found again forever, so a result of zero ends the loop.
        for (int i = GetFirstSelectedItem(); i >= 0; i = GetFirstSelectedItem()) {
            const int n = DeleteItems(i, 1);
            if (n <= 0)
                break;
            total += n;
        }
    } catch (...) {
        ResumeRedraw();
        throw;
    }
    ResumeRedraw();
    return total;
}

int LCListCtrl::DeleteItems(int first, int count)
{
    int itemCount = GetItemCount();
    if (itemCount < 0)
        return 0;
    int deleted = 0;
    SuspendRedraw();
    int index = first;
    // The count limits attempts, not successes. After a deletion the next row slides into the same
    // index; after a refusal the index steps over the row. From index 2 with count 3, if the
    // second attempt fails, the rows first at 2 and 4 go and 2 is returned.
    for (int tries = 0; tries < count && index < itemCount; ++tries) {
        if (DeleteItem(index)) {
            ++deleted;
            --itemCount;
        } else {
            ++index;
        }
    }
    ResumeRedraw();
    return deleted;
}

void LCListCtrl::OnGetDispInfo(LVITEMA* item)
{
    if (!(item->mask & LVIF_TEXT))
        return;
    // The control receives only a pointer, so the text is held in a member that outlives this
    // call. The next request overwrites it.
    if (GetItemText(item->iItem, item->iSubItem, m_strText)) {
        item->pszText = const_cast<char*>(m_strText.c_str());
        return;
    }
    if (m_nCellTextMsg && item->pszText && item->cchTextMax > 0) {
        // Emptied beforehand, so a parent that answers without writing leaves an empty cell and
        // not old buffer contents.
        item->pszText[0] = '\0';
        LCListCellText req{item->iItem, item->iSubItem, item->pszText, item->cchTextMax};
        if (SendToParent(m_nCellTextMsg, reinterpret_cast<WPARAM>(&req))) {
            item->pszText[item->cchTextMax - 1] = '\0';  // the parent's text stands, bounded
            return;
        }
    }
    if (item->pszText && item->cchTextMax > 0)
        item->pszText[0] = '\0';
}

void LCListCtrl::OnOdCacheHint(int, int) {}
int LCListCtrl::OnOdFindItem(int, const LVFINDINFOA*) { return -1; }
void LCListCtrl::OnItemStateChanged(int, int, UINT, UINT) {}
void LCListCtrl::ChangeStateSelection(int, int, bool) {}
void LCListCtrl::ChangeStateFocus(int, int, bool) {}
// False sends OnGetDispInfo on to the parent and GetColumnTextWidth to the control's own text.
bool LCListCtrl::GetItemText(int, int, std::string&) { return false; }

void LCListCtrl::UpdateSelCache(int from, int to, bool selected)
{
    const int f0 = m_nFirstSel, l0 = m_nLastSel, c0 = m_nSelCount;
    if (selected) {
        // With nothing cached as selected, the range is taken as the whole selection without
        // asking the control: rows 4 to 6 give first 4, last 6, count 3.
        if (m_nSelCount == 0) {
            m_nFirstSel = from;
            m_nLastSel = to;
            m_nSelCount = to - from + 1;
        } else {
            if (from < m_nFirstSel)
                m_nFirstSel = from;
            if (to > m_nLastSel)
                m_nLastSel = to;
            m_nSelCount = GetSelectedCount();
        }
    } else {
        m_nSelCount = GetSelectedCount();
        if (m_nSelCount == 0) {
            m_nFirstSel = m_nLastSel = -1;
        } else {
            // An end is searched again only if the cleared range reaches it. With ends 2 and 9,
            // clearing row 5 keeps both, while clearing row 2 looks for a new first row.
            if (from <= m_nFirstSel)
                m_nFirstSel = GetFirstSelectedItem();
            if (to >= m_nLastSel)
                m_nLastSel = GetLastSelectedItem();
        }
    }
    if (f0 != m_nFirstSel || l0 != m_nLastSel || c0 != m_nSelCount)
        OnSelCacheChanged();
}

void LCListCtrl::OnSelCacheChanged()
{
    if (!m_nSelMsg || !m_hWnd || !GetParentHwnd())
        return;
    // Without a delay, NotifySelChange deals with suppression itself. With one, suppression is
    // tested before the timer is started, so the change is only marked as pending.
    if (m_nSelDelay == 0)
        NotifySelChange();
    else if (m_bSuppressed)
        m_bPending = true;
    else
        m_SelTimer.Start();
}

void LCListCtrl::NotifySelChange()
{
    if (m_bSuppressed) {
        m_bPending = true;
        return;
    }
    SendToParent(m_nSelMsg, 0);
}

void LCListCtrl::RefreshSelCache()
{
    // Rereads the selection from the control in place of working from a notification; a difference
    // is announced without the delay.
    const int f = GetFirstSelectedItem(), l = GetLastSelectedItem(), c = GetSelectedCount();
    if (f == m_nFirstSel && l == m_nLastSel && c == m_nSelCount)
        return;
    m_nFirstSel = f;
    m_nLastSel = l;
    m_nSelCount = c;
    NotifySelChange();
}

LRESULT LCListCtrl::OnCustomDraw(NMLVCUSTOMDRAW* cd, bool& handled)
{
    handled = m_nCustomDrawMsg != 0;
    if (!handled)
        return 0;
    const DWORD stage = cd->nmcd.dwDrawStage;
    if (stage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    // The parent does not see the item stage when sub-item drawing is on; it is asked per cell
    // instead.
    if (stage == CDDS_ITEMPREPAINT && m_bSubItemDraw)
        return CDRF_NOTIFYSUBITEMDRAW;
    if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        // The list's own colours are filled in for each cell, so a colour the parent chose for one
        // cell does not carry over to the next.
        cd->clrText = GetTextColor();
        cd->clrTextBk = GetTextBkColor();
    }
    const LRESULT answer = SendToParent(m_nCustomDrawMsg, reinterpret_cast<WPARAM>(cd));
    return answer == -1 ? 0 : answer;
}

BOOL LCListCtrl::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (message != WM_NOTIFY || !lParam)
        return FALSE;
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    switch (hdr->code) {
    case LVN_ODFINDITEMA: {
        auto* f = reinterpret_cast<NMLVFINDITEMA*>(hdr);
        *result = OnOdFindItem(f->iStart, &f->lvfi);
        return TRUE;
    }
    case LVN_GETDISPINFOA:
        OnGetDispInfo(&reinterpret_cast<NMLVDISPINFOA*>(hdr)->item);
        *result = 0;
        return TRUE;
    case LVN_ODCACHEHINT: {
        auto* h = reinterpret_cast<NMLVCACHEHINT*>(hdr);
        OnOdCacheHint(h->iFrom, h->iTo);
        *result = 0;
        return TRUE;
    }
    case LVN_ODSTATECHANGED:
    case LVN_ITEMCHANGED: {
        int from, to;
        UINT newState, oldState;
        if (hdr->code == LVN_ODSTATECHANGED) {
            auto* od = reinterpret_cast<NMLVODSTATECHANGE*>(hdr);
            from = od->iFrom;
            to = od->iTo;
            newState = od->uNewState;
            oldState = od->uOldState;
        } else {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
            if (!(nm->uChanged & LVIF_STATE))
                return FALSE;
            from = to = nm->iItem;
            // Item -1 stands for all rows, so the change is handled as one range over the whole
            // list.
            if (nm->iItem == -1) {
                if (GetItemCount() == 0)
                    return FALSE;
                from = 0;
                to = GetItemCount() - 1;
            }
            newState = nm->uNewState;
            oldState = nm->uOldState;
        }
        OnItemStateChanged(from, to, newState, oldState);
        // The exclusive or leaves only the bits that differ, so a notification that repeats the
        // selected state does not touch the cache.
        if ((newState ^ oldState) & LVIS_SELECTED) {
            const bool sel = (newState & LVIS_SELECTED) != 0;
            ChangeStateSelection(from, to, sel);
            UpdateSelCache(from, to, sel);
        }
        if ((newState ^ oldState) & LVIS_FOCUSED) {
            const bool foc = (newState & LVIS_FOCUSED) != 0;
            ChangeStateFocus(from, to, foc);
            // The notice names a single row: the first in the range whose actual focus state
            // matches the change, or -1 if there is none.
            int item = -1;
            for (int i = from; i <= to; ++i)
                if ((GetItemState(i, LVIS_FOCUSED) != 0) == foc) {
                    item = i;
                    break;
                }
            SendFocusNotice(item, foc);
        }
        *result = 0;
        return FALSE;  // the framework's own processing follows
    }
    case NM_CUSTOMDRAW: {
        bool handled = false;
        *result = OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(hdr), handled);
        return handled ? TRUE : FALSE;
    }
    default: return FALSE;
    }
}

LRESULT LCListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        if (m_SelTimer.Tick(wParam)) {
            // Stopped before the notice is sent, so one burst of changes gives one notice and a
            // change made by the parent's handler can start the timer anew.
            m_SelTimer.Stop();
            NotifySelChange();
        }
        return CListCtrl::WindowProc(message, wParam, lParam);
    }
    if (message == WM_KEYDOWN) {
        // Ctrl+A (the A key only) selects every item of a multiple-selection list.
        if (wParam == 'A' && (GetKeyState(VK_CONTROL) & 0x8000) && !(GetListStyle() & LVS_SINGLESEL)) {
            SelectAllItems(true);
            return 1;
        }
        return 0;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}
