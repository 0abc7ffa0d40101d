// The library's list box: selection with a notice to the parent, a tooltip that shows the full text
// of an item too wide for the list over the item itself, click-to-clear selection and a horizontal
// extent fitted to the widest item.
#pragma once

#include "ui/CListBox.h"
#include "ui/CToolTipCtrl.h"

class LCListBox : public CListBox {
    DECLARE_DYNAMIC(LCListBox)
public:
    LCListBox();
    ~LCListBox() override;

    // Selects the item (multiple-selection styles included) and tells the parent.
    void SelectItem(int index);
    // Makes the item tooltip (once); false when it cannot be made.
    bool CreateToolTip();

    virtual void UpdateHorizontalExtent();
    // WM_COMMAND LBN_SELCHANGE to the parent (nothing for control id 0).
    virtual void NotifyParentSelChange();

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CToolTipCtrl m_ToolTip;
    bool m_bTipShown = false;
    int m_nHoverItem = -1;
    bool m_bClearOnOutsideClick = false;

protected:
    // Answers of the mouse handlers: non-zero skips the view's own handling.
    virtual LRESULT OnMouseMove(POINT pt);
    virtual LRESULT OnLButtonDown(POINT pt);
    int HScrollOffset() const;

private:
    void ClearTool();
};
