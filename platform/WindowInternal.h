// Shared between the window registry, the posted-message queue and the timers.
#pragma once

#include "platform/WinTypes.h"

namespace window_detail {

// Calls the live window's handler on the user-interface thread; an exception it throws is reported
// in a message box and never leaves this call. 0 for a dead handle.
LRESULT Deliver(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// On the user-interface thread: lets the event loop deliver posted messages (once there is an
// application object).
void AttachQueue();

// Drops every timer of a window whose handle is going away.
void KillWindowTimers(HWND hWnd);

}  // namespace window_detail
