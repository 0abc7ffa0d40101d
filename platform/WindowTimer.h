// Window timers (in place of SetTimer/KillTimer): each (window, id) timer delivers WM_TIMER with the
// id as wParam (lParam 0) to its window on the user-interface thread, driven by Qt's event loop.
// A timer that is late fires once and resumes its period from then; ticks never pile up.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

constexpr UINT USER_TIMER_MINIMUM = 10;  // shorter periods are raised to this

// Starts (or, for an id the window already has, restarts with the new period) a timer of a live
// window and returns the id; 0 when refused (dead handle, id 0, a timer procedure, another thread).
// User-interface thread only.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// Stops the timer; FALSE when the window has no timer of that id. User-interface thread only.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// The clock the timers run on, in ms: monotonic (the manual one while it is on).
uint64_t TimerClockNow();

// Test hooks. With the manual clock on, timers run on a clock that only AdvanceTimerClock moves and
// the event loop leaves them alone; switching it on or off keeps every timer's remaining time.
void UseManualTimerClock(bool manual);
// Moves the manual clock forward by ms and fires every timer that falls due on the way, in time
// order (a 1000 ms timer fires 30 times in 30000 ms). Returns the number of WM_TIMER messages sent.
size_t AdvanceTimerClock(uint64_t ms);
// Moves the manual clock forward by ms and fires nothing, as a stalled event loop would; the next
// AdvanceTimerClock fires each timer that fell due meanwhile once, late.
void StallTimerClock(uint64_t ms);
// Fires every timer that is due now (the event loop calls this); returns the number fired.
size_t FireDueTimers();
// Number of running timers of a window (all windows for null).
size_t TimerCount(HWND hWnd = nullptr);
