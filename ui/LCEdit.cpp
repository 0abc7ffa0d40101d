/*
 * Sends a file drop to the parent synchronously, so the parent has finished before the base edit
 * sees the message.
 */
#include "ui/LCEdit.h"

IMPLEMENT_DYNAMIC(LCEdit, CEdit)

LRESULT LCEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DROPFILES) {
        if (const HWND parent = GetParentHwnd())
            ::SendMessage(parent, WM_DROPFILES, wParam, reinterpret_cast<LPARAM>(static_cast<CWnd*>(this)));
    }
    return CEdit::WindowProc(message, wParam, lParam);
}
