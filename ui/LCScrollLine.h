// Scroll viewport: a line manages one axis (its bar, the content and visible extents, the position);
// the rectangle places the content and both bars in the owner's client area.
#pragma once

#include <memory>

#include "platform/WinTypes.h"
#include "ui/LCScrollBar.h"

class QWidget;

constexpr DWORD LCSCROLLLINE_RECREATE = 0x1;
constexpr DWORD LCSCROLLLINE_SHOWN = 0x2;

class LCScrollLine {
public:
    LCScrollLine() = default;
    virtual ~LCScrollLine();
    LCScrollLine(const LCScrollLine&) = delete;
    LCScrollLine& operator=(const LCScrollLine&) = delete;

    // The owner: the window that receives the scroll messages and the widget the bar is a child of.
    void SetOwner(HWND owner, QWidget* ownerWidget);
    void SetID(UINT id);
    void SetStyle(DWORD style);
    void SetVisibleExtent(int extent);
    void SetContentExtent(int extent);
    int GetVisibleExtent() const { return m_nVisible; }
    int GetContentExtent() const { return m_nContent; }
    bool IsVertical() const { return (m_dwStyle & SBS_VERT) != 0; }
    LCScrollBar* GetBar() const { return m_pBar.get(); }
    bool HasBar() const { return m_pBar && m_pBar->GetSafeHwnd(); }
    bool IsShown() const { return (m_dwFlags & LCSCROLLLINE_SHOWN) != 0; }

    int GetPos() const;
    int SetPos(int pos);
    int ScrollBy(int step);
    int EnsureVisible(int margin, int a, int b);
    // From the owner's WM_VSCROLL/WM_HSCROLL: true when the message was for this line's bar.
    bool OnScroll(int* oldPos, UINT code, HWND bar, int pos, int* newPos);

    int GetBarSize() const;
    void ReserveSpace(RECT& r, bool& reserved) const;
    void UpdateBar(const RECT& rect);
    void CreateBar(const RECT& rect);
    void SetupBar();
    void DestroyScrollBar();

    HWND m_hOwner = nullptr;
    QWidget* m_pOwnerWidget = nullptr;
    UINT m_nID = 0;
    DWORD m_dwStyle = 0;
    int m_nVisible = 0;
    int m_nContent = 0;
    std::unique_ptr<LCScrollBar> m_pBar;
    DWORD m_dwFlags = 0;

private:
    int HighestPos(const SCROLLINFO& si) const;
    void SendPos(int pos);
};

class LCScrollRect {
public:
    LCScrollRect() = default;
    virtual ~LCScrollRect() = default;

    void SetViewSize(int width, int height);
    void UpdateLayout();
    void ContentToClient(RECT& r) const;
    void ClampRect(RECT& r) const;
    bool CenterRect(const RECT& r);

    LCScrollLine m_VLine;
    LCScrollLine m_HLine;
    int m_nViewHeight = 0;
    int m_nViewWidth = 0;
    RECT m_rcView{0, 0, 0, 0};
    RECT m_rcCorner{0, 0, 0, 0};
    BYTE m_bCorner = 0;
};
