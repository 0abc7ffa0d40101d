// What the small controls share: the queued-message record their PreTranslateMessage hooks take, the
// notification codes and the guard every Qt signal and event handler of a control runs under.
#pragma once

#include <exception>

#include "platform/MessageBox.h"
#include "platform/Object.h"
#include "ui/WinUI.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};


inline constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(lo)) |
                               (static_cast<DWORD>(static_cast<WORD>(hi)) << 16));
}
inline constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(static_cast<WORD>(lp & 0xFFFF)); }
inline constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(static_cast<WORD>((lp >> 16) & 0xFFFF)); }

inline bool PtInRect(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

class CDialogEx;
// The style bits of a dialog's template control (0 when the dialog or the control is unknown), so
// that a control taken over from a template keeps the styles it was designed with.
DWORD TemplateItemStyle(const CDialogEx* dialog, UINT id);

// Shows an exception that reached a handler called from Qt (the record's text for the library's
// exceptions) and ends it.
void CtlReportException(std::exception_ptr e);

// Runs a handler reached from Qt; an exception never leaves it: the error is shown instead, and the
// handler's answer is `fallback`.
template <class R, class F>
R CtlGuarded(R fallback, F&& fn)
{
    try {
        return fn();
    } catch (...) {
        CtlReportException(std::current_exception());
    }
    return fallback;
}

template <class F>
void CtlGuardedVoid(F&& fn)
{
    try {
        fn();
    } catch (...) {
        CtlReportException(std::current_exception());
    }
}
