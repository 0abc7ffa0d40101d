// Proportional layout of a window's child controls: each registered control keeps its design
// rectangle and moves and/or grows by fixed fractions of the client area's growth; the window's own
// size limits follow from those fractions and every resize is clamped to them.
#pragma once

#include <string>

#include "foundation/LCCollectCSE.h"
#include "ui/LCToolTipCtrl.h"
#include "ui/ToolTipText.h"
#include "foundation/LCWndTimer.h"
#include "ui/WinUI.h"

class CWndWidget;

// Anchoring bits: 1 follow the right edge, 2 stretch horizontally, 4 follow the bottom edge,
// 8 stretch vertically.
constexpr DWORD LCWNDEX_MOVE_X = 0x1;
constexpr DWORD LCWNDEX_SIZE_X = 0x2;
constexpr DWORD LCWNDEX_MOVE_Y = 0x4;
constexpr DWORD LCWNDEX_SIZE_Y = 0x8;

// Change bits of moves and resizes.
constexpr DWORD LCWNDEX_CHANGED_X = 0x1;
constexpr DWORD LCWNDEX_CHANGED_Y = 0x2;
constexpr DWORD LCWNDEX_CHANGED_CX = 0x4;
constexpr DWORD LCWNDEX_CHANGED_CY = 0x8;
constexpr DWORD LCWNDEX_CHANGED_STATE = 0x10;

// One laid-out control (kept by value in the host's list).
struct LCWndExSDControl {
    LCWndExSDControl() = default;
    // vDivisor below 1 becomes 1, vMoveNumerator below 0 becomes 1 (-1, -1 for the common case).
    LCWndExSDControl(DWORD style, HWND control, int vDivisor = -1, int vMoveNumerator = -1);

    // Adds this control's limit candidates on one axis (0 horizontal, 1 vertical) for a window of
    // outer size W and client size C.
    void AccumulateLimits(int axis, int W, int C, int& minSize, int& maxSize) const;

    DWORD m_dwStyle = 0;
    HWND m_hWnd = nullptr;
    int m_nMinCX = -1, m_nMinCY = -1, m_nMaxCX = -1, m_nMaxCY = -1;
    int m_x = 0, m_cx = 0;
    int m_nMoveX = 0, m_nSizeX = 0, m_nDivX = 1;
    int m_y = 0, m_cy = 0;
    int m_nMoveY = 0, m_nSizeY = 0, m_nDivY = 1;
};

class LCWndExASDControls : public LCCollectCSET<LCWndExSDControl> {
public:
    LCWndExASDControls() : LCCollectCSET<LCWndExSDControl>(FALSE, TRUE) {}
    void ReportError(LCErrRecord& rec) override;
    // Index of the record of the same control window, or -1.
    int FindControl(const LCWndExSDControl& rec) const;
    int FindHandle(HWND hWnd) const;
};

class LCWndEx {
public:
    LCWndEx();
    virtual ~LCWndEx();
    LCWndEx(const LCWndEx&) = delete;
    LCWndEx& operator=(const LCWndEx&) = delete;

    virtual CWndWidget* GetWnd() const = 0;
    virtual void OnMoveSizeDone(DWORD state, int x, int y, int cx, int cy, DWORD changes);
    virtual void OnSizeStateChanged(DWORD newState, DWORD oldState);
    virtual void OnWndPosChanged(int x, int y, int cx, int cy, DWORD changes);
    virtual void ArrangeControls(int& dx, int& dy, DWORD& changes);
    virtual bool GetToolTipText(NMTTDISPINFOA* info, HWND control, UINT id);
    virtual bool CanClose(int ok);

    // Registers a control (replacing an earlier record of the same window).
    void AddControl(DWORD style, HWND control, int vDivisor = -1, int vMoveNumerator = -1);
    void AddControl(const LCWndExSDControl& rec);

    // Own limits (a negative value stores -1), then the effective limits are recomputed.
    void SetMinWidth(int v);
    void SetMinHeight(int v);
    void SetMaxWidth(int v);
    void SetMaxHeight(int v);

    void CalcSizeLimits();
    void CalcMaxSizeLimits();
    void OffsetControls(int dx, int dy);
    void Reset();
    // The host's client size now is the one the controls are laid out for (in place of the first
    // size change's).
    void TakeSizeReference();

    // Host hooks.
    void OnWndSize(UINT type, int cx, int cy);
    void OnWndPosChangedMsg(const WINDOWPOS* wp);
    void OnWndPosChanging(WINDOWPOS* wp);
    void OnWndTimer(UINT_PTR id);
    void OnWndDestroy();
    bool OnWndNeedText(NMTTDISPINFOA* info, LRESULT* result);
    // The layout's part of a host's message map: WM_TIMER (the host's default handling follows),
    // WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE and the tooltip text request. True when the
    // message is handled and `result` is its answer.
    bool OnLayoutMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool DumpWindow(HWND control, NMTTDISPINFOA* info);

    DWORD GetSizeState() const { return m_dwFlags & 3; }

    DWORD m_dwFlags = 0;
    RECT m_rcFirst;
    RECT m_rcLast;
    RECT m_rcRef;
    int m_nOwnMinCX, m_nOwnMinCY, m_nOwnMaxCX, m_nOwnMaxCY;
    int m_nCtlMinCX, m_nCtlMinCY, m_nCtlMaxCX, m_nCtlMaxCY;
    int m_nMinCX, m_nMinCY, m_nMaxCX, m_nMaxCY;
    int m_nTotalDX, m_nTotalDY;
    LCWndExASDControls m_Controls;
    bool m_bDump = false;
    std::string m_strToolTip;
    LCToolTipCtrl m_ToolTip;
    LCWndTimer m_DelayTimer;
    DWORD m_dwPending = 0;

protected:
    // Moves every record from its design rectangle by the total growth.
    void ArrangeRecords();

private:
    void SetSizeState(DWORD state);
    bool m_bRefTaken = false;
};
