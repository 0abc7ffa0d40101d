// The combo box (in place of the framework's combo box) over a Qt combo box: string items with item
// data, the current selection, the drop-down state and item height, and its parts: the edit of an
// editable combo and the drop-down list window. CBN_DROPDOWN and CBN_CLOSEUP (and CBN_SELCHANGE of a
// combo made here) go to OnChildNotify of the control itself first, then to the parent. When the
// list is about to show, its window gets WM_WINDOWPOSCHANGING with the planned rectangle and may
// change it, once it has a window object. The parts' first colour requests (the edit's when the
// combo shows, the list's when it drops down) reach OnCtlColor.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "ui/CCtlCommon.h"
#include "ui/CWndWidget.h"
#include "ui/LCDialogAlphaBlend.h"  // CTLCOLOR_ kinds

class QComboBox;
class CDialogEx;
class CComboBoxFilter;

constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr int CB_ERR = -1;

class CComboBox : public CWndWidget {
    DECLARE_DYNAMIC(CComboBox)
public:
    CComboBox();
    ~CComboBox() override;

    // CBS_DROPDOWN makes an editable combo, CBS_DROPDOWNLIST a list-only one.
    BOOL Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id);
    BOOL SubclassDlgItem(UINT id, CDialogEx* parent);
    QComboBox* GetComboBox() const;

    int GetCount() const;
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(int index);
    void ResetContent();
    std::string GetLBText(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int GetCurSel() const;
    int SetCurSel(int index);  // no notice; -1 clears

    BOOL GetDroppedState() const;
    void ShowDropDown(BOOL show = TRUE);
    // Height of the list's items (index 0 or more) in pixels.
    int SetItemHeight(int index, int height);
    int GetItemHeight(int index) const;

    // The edit part (null for a list-only combo) and the drop-down list window (GetComboBoxInfo).
    void GetPartWidgets(QWidget** edit, QWidget** list) const;

    // Reflected notices; true when handled (the parent is then not told).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The first colour request of a part: kind CTLCOLOR_EDIT or CTLCOLOR_LISTBOX.
    virtual void OnCtlColor(int kind, QWidget* part);

protected:
    void OnWidgetGone() override;
    void Notify(WORD code);

private:
    friend class CComboBoxFilter;
    void Bind(bool ownNotices);
    bool OnEvent(QObject* obj, QEvent* event);
    void ApplyItemHeight(int index);

    CComboBoxFilter* m_filter = nullptr;
    QPointer<QWidget> m_container;
    int m_itemHeight = 0;
    bool m_dropped = false;
    bool m_editColored = false;
};
