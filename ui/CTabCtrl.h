// The tab control (in place of the framework's tab control) over a Qt tab bar: tabs with captions,
// the current tab kept by the object, the display area below the tab row (TCM_ADJUSTRECT), and the
// selection notices TCN_SELCHANGING / TCN_SELCHANGE of a user's click, delivered to OnChildNotify of
// the control itself first (as reflected notices) and then to the parent.
#pragma once

#include <string>

#include "ui/CCtlCommon.h"
#include "ui/CWndWidget.h"

class QObject;
class QTabBar;
class CDialogEx;

constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);

class CTabCtrl : public CWndWidget {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl();
    ~CTabCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id);
    // Takes over a dialog's tab item.
    BOOL SubclassDlgItem(UINT id, CDialogEx* parent);
    QTabBar* GetTabBar() const;

    // TCM_INSERTITEM with a caption: the index, or -1.
    int InsertItem(int index, const char* caption);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    std::string GetItemText(int index) const;
    // The current tab, or -1; SetCurSel sends no notices and returns the previous tab (-1 when the
    // index is not a tab).
    int GetCurSel() const { return m_cur; }
    int SetCurSel(int index);

    // The height of every tab (0: from the font); returns the previous size.
    SIZE SetItemSize(int cx, int cy);
    int GetRowHeight() const;
    // TCM_ADJUSTRECT: a window rectangle to its display area (larger FALSE) or back.
    void AdjustRect(BOOL larger, RECT* rect) const;

    // Reflected notices; true when handled (the parent is then not told).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    // After the control was bound to its widget.
    virtual void PreSubclassWindow() {}
    void OnWidgetGone() override;
    // The notice to the control itself, then to the parent.
    LRESULT Notify(UINT code);

private:
    void Bind(QTabBar* bar);
    void OnBarChanged(int index);
    void ApplyRowHeight();

    QObject* m_signals = nullptr;  // context of the bar's connections; gone with the binding
    int m_cur = -1;
    int m_itemCX = 0;
    int m_itemCY = 0;
    bool m_syncing = false;
};

// The widget of a tab control: a tab bar that frames its display area.
QTabBar* NewTabBarWidget(QWidget* parent);
