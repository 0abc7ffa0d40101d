// A scroll bar child window (in place of CScrollBar): a QScrollBar placed by its owner, with the
// Win32 range, page and position rules. User actions do not move it; they reach the notify window
// as WM_VSCROLL / WM_HSCROLL, whose handler sets the position.
#pragma once

#include <memory>

#include <QPointer>
#include <QScrollBar>

#include "platform/Window.h"
#include "platform/WinTypes.h"
#include "ui/LCGDIDefs.h"

class QWidget;

constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;

constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_RIGHT = 7;
constexpr UINT SB_ENDSCROLL = 8;
// The code a viewport sends to move a bar to the position passed with it.
constexpr UINT SB_SETPOSITION = 0x4001;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};

// Scroll message wParam: the code in the low 16 bits and the position above them at full 32-bit width
// (WPARAM is pointer-wide), so large positions are not cut.
inline WPARAM LCScrollMakeWParam(UINT code, int pos)
{
    return (static_cast<WPARAM>(static_cast<DWORD>(pos)) << 16) | (code & 0xFFFF);
}
inline UINT LCScrollCode(WPARAM wParam)
{
    return static_cast<UINT>(wParam & 0xFFFF);
}
inline int LCScrollPos(WPARAM wParam)
{
    return static_cast<int>(static_cast<DWORD>(wParam >> 16));
}

class LCScrollBar : public CWnd {
public:
    LCScrollBar() = default;
    ~LCScrollBar() override;

    // style: SBS_VERT for a vertical bar; the rectangle is in the parent's client coordinates.
    // Scroll messages go to notifyWindow. Hidden until shown.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, HWND notifyWindow, UINT id);
    BOOL DestroyWindow() override;

    bool IsVertical() const { return (m_dwStyle & SBS_VERT) != 0; }
    UINT GetDlgCtrlID() const { return m_nID; }
    QScrollBar* GetQScrollBar() const { return m_pBar.data(); }

    BOOL SetScrollInfo(const SCROLLINFO& info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(SCROLLINFO& info, UINT mask = SIF_ALL) const;
    int GetScrollPos() const { return m_Info.nPos; }
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    void GetScrollRange(int* minPos, int* maxPos) const;
    // Highest position: maximum less (page - 1).
    int GetScrollLimit() const;

    void ShowWindow(bool show);
    bool IsShown() const { return m_bShown; }
    void MoveWindow(const RECT& rect);
    RECT GetWindowRect() const;

    // A user action on the bar, as its scroll code (and, for thumb codes, the tracking position).
    void UserAction(UINT code, int trackPos = 0);

private:
    void Clamp();
    void SyncQt();

    QPointer<QScrollBar> m_pBar;
    HWND m_hNotify = nullptr;
    UINT m_nID = 0;
    DWORD m_dwStyle = 0;
    bool m_bShown = false;
    bool m_bSyncing = false;
    SCROLLINFO m_Info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
};
