// The report-view list control (in place of the framework's list control): columns with a header,
// items with sub-item texts, per-item state bits (selected, focused, check-box image), item data,
// owner-data lists whose texts are asked for when shown, and the list notices (item changed, text
// request, custom draw) delivered to OnChildNotify of the control itself, as reflected notices.
#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "ui/CWndWidget.h"

class QPoint;
class QTreeView;
class CListCtrlModel;

// Styles.
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_OWNERDATA = 0x1000;
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
constexpr DWORD LVS_EX_LABELTIP = 0x4000;

// Item state bits.
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
inline constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

// Item masks.
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;

// GetNextItem flags.
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;

// Column formats.
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

// Notices.
constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_ODCACHEHINT = static_cast<UINT>(-113);
constexpr UINT LVN_ODFINDITEMA = static_cast<UINT>(-152);
constexpr UINT LVN_ODSTATECHANGED = static_cast<UINT>(-115);
constexpr UINT LVN_GETDISPINFOA = static_cast<UINT>(-150);

constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
// A click on a header item (after the button went up).
constexpr UINT HDN_ITEMCLICKA = static_cast<UINT>(-302);

struct NMHEADERA {
    NMHDR hdr;
    int iItem;    // the column
    int iButton;  // 0 left
    void* pitem;
};
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;


struct LVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
};

// Custom draw stages and answers.
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_ITEM = 0x00010000;
constexpr DWORD CDDS_SUBITEM = 0x00020000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr LRESULT CDRF_DODEFAULT = 0x00;
constexpr LRESULT CDRF_NEWFONT = 0x02;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x20;

struct LVITEMA {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    char* pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};

// A click on an item: the item notice with the keys held.
struct NMITEMACTIVATE : NMLISTVIEW {
    UINT uKeyFlags;
};

struct NMLVODSTATECHANGE {
    NMHDR hdr;
    int iFrom;
    int iTo;
    UINT uNewState;
    UINT uOldState;
};

struct NMLVDISPINFOA {
    NMHDR hdr;
    LVITEMA item;
};

struct NMLVCACHEHINT {
    NMHDR hdr;
    int iFrom;
    int iTo;
};

struct LVFINDINFOA {
    UINT flags;
    const char* psz;
    LPARAM lParam;
};

struct NMLVFINDITEMA {
    NMHDR hdr;
    int iStart;
    LVFINDINFOA lvfi;
};

struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage;
    void* hdc;
    RECT rc;
    UINT_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
};

struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
};

class CListCtrl : public CWndWidget {
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl();
    ~CListCtrl() override;

    // Makes the list's own view as a child of the parent (or of no parent) with the styles.
    BOOL Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id);
    // Takes over a dialog's list item (the template's list view).
    BOOL SubclassDlgItem(UINT id, class CDialogEx* parent);

    DWORD GetListStyle() const { return m_listStyle; }
    void ModifyListStyle(DWORD remove, DWORD add);
    DWORD GetExtendedStyle() const { return m_exListStyle; }
    void SetExtendedStyle(DWORD style);

    // Columns.
    int InsertColumn(int index, const char* caption, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int index);
    int GetHeaderItemCount() const { return static_cast<int>(m_columns.size()); }
    std::string GetColumnText(int index) const;
    int GetColumnFormat(int index) const;
    virtual BOOL SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    // Display order of the columns.
    BOOL GetColumnOrderArray(int* order, int count) const;
    BOOL SetColumnOrderArray(int count, const int* order);
    // Text widths in pixels with the list's font.
    int MeasureText(const std::string& text) const;
    // The width the columns can take without a horizontal scroll bar (the vertical one left out when rows need it).
    int VisibleWidth() const;

    // Items.
    int GetItemCount() const;
    // Owner data: the number of items (their texts come from LVN_GETDISPINFOA).
    BOOL SetItemCount(int count);
    int InsertItem(int index, const char* text);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    BOOL SetItemText(int item, int subItem, const char* text);
    // The shown text of a cell (asked through LVN_GETDISPINFOA for owner data).
    std::string GetItemText(int item, int subItem);
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    UINT GetItemState(int item, UINT mask) const;
    // item -1: every item.
    BOOL SetItemState(int item, UINT state, UINT mask);
    int GetSelectedCount() const;
    int GetNextItem(int start, UINT flags) const;
    BOOL EnsureVisible(int item, BOOL partialOK = FALSE);
    int GetTopIndex() const;

    // Text and background colours of the list.
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF GetTextBkColor() const { return m_crTextBk; }
    void SetTextColor(COLORREF c) { m_crText = c; }
    void SetTextBkColor(COLORREF c) { m_crTextBk = c; }

    // Redrawing switch (WM_SETREDRAW).
    void SetRedraw(BOOL redraw);
    bool IsRedrawOn() const { return m_redraw; }
    int GetRedrawOnCount() const { return m_redrawOnCount; }

    QTreeView* GetView() const;

    // Reflected notices; true when handled.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // Item colours from custom draw (used by the view's painting).
    bool GetItemColors(int item, int subItem, COLORREF& text, COLORREF& back);
    // The state-image bits shown for an item (asked through LVN_GETDISPINFOA for owner data).
    UINT GetDisplayStateImage(int item);
    // A click on an item's check box, as the user makes it: NM_CLICK on the state icon (owner data), or
    // the box toggled.
    void ClickStateIcon(int item);
    // The item and part at a point of the last click (the emulation knows only clicks it made).
    int HitTest(LVHITTESTINFO* info) const;
    // A double click on a header item (divider: on its right edge) with button 0 left, 1 right.
    virtual void OnHeaderDblClick(int column, bool divider, int button);
    // A click in the rows (item -1 off the rows), as NM_CLICK or NM_RCLICK.
    void NotifyClick(bool right, int item, int subItem, const QPoint& at);

protected:
    void OnWidgetGone() override;
    // After the control took its window.
    virtual void PreSubclassWindow() {}

    // The room the row's check box takes in a column: its indicator and spacing in column 0 of a
    // list with check boxes, 0 elsewhere. Fitted widths include it.
    int CheckBoxWidth(int column) const;

private:
    friend class CListCtrlModel;
    friend class CListCtrlDelegate;
    struct Item {
        std::vector<std::string> texts;
        UINT state = 0;
        DWORD_PTR data = 0;
    };
    struct Column {
        std::string caption;
        int format = LVCFMT_LEFT;
        int width = 100;
    };

    LRESULT Notify(NMHDR& hdr);
    void ChangeStates(int from, int to, UINT state, UINT mask);
    void SyncSelectionToView();
    void OnViewSelection();
    void OnViewCurrent(int row);
    void Reset();
    std::string DisplayText(int item, int subItem);
    UINT OwnerState(int item) const;
    void Bind(QTreeView* view);

    DWORD m_listStyle = LVS_REPORT;
    DWORD m_exListStyle = 0;
    std::vector<Column> m_columns;
    std::vector<int> m_order;
    std::vector<Item> m_items;
    std::vector<UINT> m_odStates;  // owner data: states only
    int m_odCount = 0;
    COLORREF m_crText = 0x000000;
    COLORREF m_crTextBk = 0xFFFFFF;
    bool m_redraw = true;
    int m_redrawOnCount = 0;
    bool m_syncing = false;
    LVHITTESTINFO m_lastHit{{-1, -1}, 0, -1, 0};
    std::string m_dispBuf;
    CListCtrlModel* m_model = nullptr;
    QObject* m_signals = nullptr;  // context of the view's connections; goes when the view is let go
};
