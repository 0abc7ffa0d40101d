// The list box (in place of the framework's list box) over a Qt item view: string items with item
// data, single, multiple or extended selection by style, item rectangles and hit tests in the list's
// client (viewport) coordinates, the horizontal extent, and the viewport's mouse messages offered to
// PreTranslateMessage and then to WindowProc as WM_MOUSEMOVE / WM_LBUTTONDOWN. For those, a non-zero
// answer of WindowProc means the view's own handling of the click or move is skipped.
// Programmatic selection changes send no notices, as LB_SETSEL and LB_SETCURSEL send none.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "ui/CCtlCommon.h"
#include "ui/CWndWidget.h"

class QAbstractItemView;
class QListWidget;
class CDialogEx;
class CListBoxMouseFilter;

constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr int LB_ERR = -1;

class CListBox : public CWndWidget {
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox();
    ~CListBox() override;

    BOOL Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id);
    BOOL SubclassDlgItem(UINT id, CDialogEx* parent);
    // Binds to a widget that is (or holds) an item view, such as a drop-down list.
    BOOL SubclassWidget(QWidget* widget, UINT id = 0);
    QAbstractItemView* GetView() const;
    QListWidget* GetListWidget() const;

    // Items.
    int GetCount() const;
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(int index);
    void ResetContent();
    std::string GetText(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;

    // Selection.
    bool IsMultiSel() const { return (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
    int GetCurSel() const;
    int SetCurSel(int index);  // -1 clears
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);  // index -1: every item
    int GetSelCount() const;

    // Geometry, in the list's client coordinates (the view's viewport).
    void GetListClientRect(RECT* rect) const;
    void ListClientToScreen(POINT* pt) const;
    int GetTopIndex() const;
    int GetItemRect(int index, RECT* rect) const;
    int GetItemHeight(int index = 0) const;
    int SetItemHeight(int index, int height);
    // The visible item under a client point, or -1.
    int HitItem(POINT pt) const;
    int GetHorizontalExtent() const { return m_extent; }
    void SetHorizontalExtent(int extent);
    // The horizontal scroll position and limits of the view, in pixels.
    void GetHScroll(int& pos, int& minimum, int& limit) const;
    int MeasureText(const std::string& text) const;
    void SetRedraw(BOOL redraw);

    // A queued message before it reaches the control; TRUE swallows it.
    virtual BOOL PreTranslateMessage(MSG* msg);

protected:
    void OnWidgetGone() override;
    virtual void OnBound() {}

private:
    friend class CListBoxMouseFilter;
    void Bind();
    bool OnViewportMouse(QWidget* viewport, class QMouseEvent* e, UINT message);

    CListBoxMouseFilter* m_mouse = nullptr;
    QPointer<QWidget> m_viewport;
    int m_extent = 0;
    int m_itemHeight = 0;
};
