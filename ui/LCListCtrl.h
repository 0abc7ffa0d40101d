// The report list of the operator windows: nested redraw suspension, a selection cache with a
// selection notice to the parent (at once or coalesced on a 50 ms timer), a focus notice, texts of
// owner-data lists through an overridable text function or a message to the parent, custom draw
// delegated to the parent, header alignment, automatic column widths and Ctrl+A.
#pragma once

#include <string>

#include "ui/CListCtrl.h"
#include "foundation/LCWndTimer.h"

// wParam of the focus notice.
struct LCListFocusNotice {
    int item;
    BYTE focused;
};

// wParam of the cell-text message.
struct LCListCellText {
    int item;
    int subItem;
    char* text;
    int textMax;  // size of the buffer behind text
};

constexpr UINT LCLIST_FOCUS_MSG = 0x40C;  // WM_USER + 12
constexpr UINT LCLIST_SELTIMER_ID = 1;

class LCListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(LCListCtrl)
public:
    LCListCtrl();
    ~LCListCtrl() override;

    void InternalInit();
    void SetSelNotifyDelay();
    void SetFocusNotifyMsg();

    void SuspendRedraw();
    void ResumeRedraw();

    int InsertColumn(int index, const char* caption, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL SetColumnWidth(int column, int width) override;
    int GetColumnTextWidth(int column);
    int GetHeaderTextWidth(int column) const;
    // columns: indexes or null for columns 0 .. count-1.
    bool SetColumnsWidth(const int* columns, int count, int width);
    bool AutoSizeColumns();

    void SelectItem(int item, bool select);
    bool SelectAllItems(bool select);
    int GetFocusedItem() const;
    int GetFirstSelectedItem() const;
    int GetLastSelectedItem() const;
    // Next selected index at or after start; cursor is the caller's (-1 at the start).
    int GetNextSelectedItem(int start, int& cursor) const;
    int DeleteSelectedItems();

    virtual int DeleteItems(int first, int count);
    virtual void OnGetDispInfo(LVITEMA* item);
    virtual void OnOdCacheHint(int from, int to);
    virtual int OnOdFindItem(int start, const LVFINDINFOA* find);
    virtual void OnItemStateChanged(int from, int to, UINT newState, UINT oldState);
    virtual void ChangeStateSelection(int from, int to, bool selected);
    virtual void ChangeStateFocus(int from, int to, bool focused);
    virtual bool GetItemText(int item, int subItem, std::string& text);
    using CListCtrl::GetItemText;

    void NotifySelChange();
    void RefreshSelCache();

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LCWndTimer m_SelTimer;
    int m_nRedraw = 0;
    UINT m_nCellTextMsg = 0;
    UINT m_nSelMsg = 0;
    int m_nSelDelay = 0;
    int m_nFirstSel = -1;
    int m_nLastSel = -1;
    int m_nSelCount = 0;
    UINT m_nFocusMsg = 0;
    UINT m_nCustomDrawMsg = 0;
    bool m_bSubItemDraw = false;
    bool m_bOwnerData = false;
    bool m_bSuppressed = false;
    bool m_bPending = false;
    std::string m_strText;

protected:
    void PreSubclassWindow() override;
    void UpdateSelCache(int from, int to, bool selected);
    void OnSelCacheChanged();
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW* cd, bool& handled);
    void SendFocusNotice(int item, bool focused);
    LRESULT SendToParent(UINT message, WPARAM wParam);
};
