// A tab control that owns its page windows: one page per tab in tab order, each tab captioned with
// its page's text, the current page shown and the others hidden; the pages lie on the display area
// and the page windows registered with its layout part follow that area as the control is resized
// or its tab row changes.
#pragma once

#include "ui/CTabCtrl.h"
#include "ui/LCAHWND.h"
#include "ui/LCWndEx.h"

class LCTabCtrl : public CTabCtrl, public LCWndEx, public LCAHWND {
    DECLARE_DYNAMIC(LCTabCtrl)
public:
    LCTabCtrl();
    ~LCTabCtrl() override;

    // Empties the page list, deletes every tab and forgets the display area.
    void ResetPages();
    // Selects a tab as a user's click would: TCN_SELCHANGING (when the tab changes), then
    // TCN_SELCHANGE, each to the control itself and its parent.
    void SelectTab(int index);
    // Pages.
    bool AddPage(HWND page) { return LCAHWND::AddElem(page); }
    HWND GetPage(DWORD index) const { return (*this)[index]; }
    DWORD GetPageCount() const { return LCAHWND::GetCount(); }
    const RECT& GetPageArea() const { return m_rcPage; }

    // Takes the display area's change into the layout: in/out growth, out change bits.
    virtual void AdjustPages(int& dx, int& dy, DWORD& changes);

    // LCWndEx
    CWndWidget* GetWnd() const override { return const_cast<LCTabCtrl*>(this); }
    void ArrangeControls(int& dx, int& dy, DWORD& changes) override;

    // LCAHWND
    void ReportError(LCErrRecord& rec) override;
    void OnElemCreated(void* elem, DWORD index) override;
    void OnElemDeleted(void* elem, DWORD index) override;
    bool OnDelElem(DWORD index, DWORD count, DWORD bytes) override;
    bool OnRepElem(DWORD index, DWORD newElemSize, DWORD count, DWORD oldBytes) override;

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void PreSubclassWindow() override;

private:
    CWndWidget* PageWnd(int index) const;
    void Relayout();

    RECT m_rcPage{0, 0, 0, 0};
    DWORD m_groupFirst = 0;  // first index of the group being deleted or replaced
};
