/*
 * Adds parent notices, click-to-clear and an in-place item tooltip to the list box. Mouse moves
 * give the tooltip's single tool the rectangle and text of the item under the pointer when that
 * item is cut off. When the tooltip reports that it is about to show, WindowProc moves it over the
 * item. Its show and pop notices keep m_bTipShown current, and m_nHoverItem links the mouse
 * handler with the placement, so CreateToolTip must come first for any of this to work.
 */
#include "ui/LCListBox.h"

#include <QAbstractItemView>
#include <QWidget>

#include "ui/CDialogEx.h"

IMPLEMENT_DYNAMIC(LCListBox, CListBox)

namespace {
constexpr UINT_PTR kToolId = 1;
}

LCListBox::LCListBox() = default;
LCListBox::~LCListBox()
{
    if (m_ToolTip.m_hWnd)
        m_ToolTip.DestroyWindow();
}

void LCListBox::SelectItem(int index)
{
    // Single and multiple selection need different calls. The parent is told afterwards even if
    // the item was already selected.
    if (IsMultiSel())
        SetSel(index, TRUE);
    else
        SetCurSel(index);
    NotifyParentSelChange();
}

void LCListBox::NotifyParentSelChange()
{
    const UINT id = GetDlgCtrlID();
    const HWND parent = GetParentHwnd();
    if (id == 0 || !parent)
        return;
    ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), LBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(m_hWnd));
}

void LCListBox::UpdateHorizontalExtent()
{
    int widest = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const int w = MeasureText(GetText(i));
        if (w > widest)
            widest = w;
    }
    // The same 4 is added in OnMouseMove's width test; keep the two in step. An empty list gets an
    // extent of 4.
    SetHorizontalExtent(widest + 4);
}

bool LCListBox::CreateToolTip()
{
    if (m_ToolTip.m_hWnd)
        return true;
    if (!m_hWnd || !m_ToolTip.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX))
        return false;
    TOOLINFOA ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = m_hWnd;
    // The window and this id together name the tool, so later SetToolInfo calls must use the same
    // pair.
    ti.uId = kToolId;
    char empty[] = "";
    ti.lpszText = empty;
    m_ToolTip.AddTool(&ti);
    m_bTipShown = false;
    m_nHoverItem = -1;
    m_ToolTip.Activate(TRUE);
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    if (QAbstractItemView* v = GetView())
        v->viewport()->setMouseTracking(true);
    return true;
}

BOOL LCListBox::PreTranslateMessage(MSG* msg)
{
    // The tool is added without TTF_SUBCLASS, so the tooltip learns of mouse messages through this
    // relay.
    if (m_ToolTip.m_hWnd)
        m_ToolTip.RelayEvent(msg);
    return CListBox::PreTranslateMessage(msg);
}

void LCListBox::ClearTool()
{
    TOOLINFOA ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = m_hWnd;
    ti.uId = kToolId;
    char empty[] = "";
    ti.lpszText = empty;
    m_ToolTip.SetToolInfo(&ti);
}

int LCListBox::HScrollOffset() const
{
    int pos, minimum, limit;
    GetHScroll(pos, minimum, limit);
    RECT client;
    GetListClientRect(&client);
    const int over = GetHorizontalExtent() - RectWidth(client);
    // Also keeps the division below from dividing by zero.
    if (pos - minimum <= 0 || limit - minimum <= 0 || over <= 0)
        return 0;
    // Turns scroll units into pixels: position 10 in a range of 0 to 40, with 200 pixels of text
    // beyond the client width, gives 10 * 200 / 40 = 50. The product is made in 64 bits so that it
    // cannot overflow.
    return static_cast<int>(static_cast<long long>(pos - minimum) * over / (limit - minimum));
}

LRESULT LCListBox::OnMouseMove(POINT pt)
{
    if (!m_ToolTip.m_hWnd)
        return 0;
    const int item = HitItem(pt);
    if (item < 0) {
        if (m_bTipShown)
            m_ToolTip.Pop();
        ClearTool();
        // Forgetting the item lets the tool be set up again when the pointer returns to it.
        m_nHoverItem = -1;
    } else if (item != m_nHoverItem) {
        RECT r;
        GetItemRect(item, &r);
        int pos, minimum, limit;
        GetHScroll(pos, minimum, limit);
        const std::string text = GetText(item);
        // Once the list is scrolled, even a short text may have lost its beginning, so width alone
        // does not decide.
        if (MeasureText(text) + 4 > RectWidth(r) || pos > minimum) {
            TOOLINFOA ti{};
            ti.cbSize = sizeof(ti);
            // The tip lies over the item, so mouse messages must pass through it to the list.
            ti.uFlags = TTF_TRANSPARENT;
            ti.hwnd = m_hWnd;
            ti.uId = kToolId;
            ti.rect = r;
            ti.lpszText = const_cast<LPSTR>(text.c_str());
            m_ToolTip.SetToolInfo(&ti);
        }
        m_nHoverItem = item;
    }
    return 0;
}

LRESULT LCListBox::OnLButtonDown(POINT pt)
{
    if (!m_bClearOnOutsideClick || HitItem(pt) >= 0)
        return 0;
    const bool any = IsMultiSel() ? GetSelCount() > 0 : GetCurSel() >= 0;
    if (!any)
        return 1;  // nothing to clear: the click goes nowhere
    SetRedraw(FALSE);
    // Index -1 with FALSE deselects every item in a multiple-selection list.
    if (IsMultiSel())
        SetSel(-1, FALSE);
    else
        SetCurSel(-1);
    SetRedraw(TRUE);
    NotifyParentSelChange();
    // Changes made while redraw was off have not been painted, so the list is repainted at once.
    Invalidate();
    UpdateWindow();
    return 0;
}

LRESULT LCListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE: return OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_LBUTTONDOWN: return OnLButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        // Notices from other windows go on to the base class.
        if (!hdr || !m_ToolTip.m_hWnd || hdr->hwndFrom != m_ToolTip.m_hWnd)
            break;
        if (hdr->code == TTN_SHOW) {
            m_bTipShown = true;
            RECT r;
            if (GetItemRect(m_nHoverItem, &r) != 0)
                return 0;
            POINT a{r.left, r.top}, b{r.right, r.bottom};
            ListClientToScreen(&a);
            ListClientToScreen(&b);
            RECT tip{a.x, a.y, b.x, b.y};
            // Grows the item's rectangle to the window rectangle whose text area matches it, so
            // that the tip's text falls on the item's.
            m_ToolTip.AdjustRect(&tip, TRUE);
            // The scroll offset moves the tip left so that its text starts where the item's
            // scrolled text does.
            m_ToolTip.SetWindowPos(nullptr, tip.left - HScrollOffset() + 2, tip.top, 0, 0,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            // TRUE tells the tooltip that it has been placed; otherwise it would use its default
            // position.
            return TRUE;
        }
        if (hdr->code == TTN_POP) {
            m_bTipShown = false;
            return 0;
        }
        break;
    }
    default: break;
    }
    return CListBox::WindowProc(message, wParam, lParam);
}
