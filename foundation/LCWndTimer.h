// One window timer of an owner window with a period counter, so that an action can be due after a
// number of periods, and starting, stopping and destroying are safe whatever the owner's state.
#pragma once

#include "platform/Window.h"
#include "platform/WinTypes.h"

class LCWndTimer {
public:
    LCWndTimer() = default;
    // Stops the timer.
    virtual ~LCWndTimer();
    LCWndTimer(const LCWndTimer&) = delete;
    LCWndTimer& operator=(const LCWndTimer&) = delete;

    // Called each time the count is reached, before the owner's own action.
    virtual void OnTick();

    // Stops, then stores the four values (counter 0).
    void Configure(CWnd* owner, UINT_PTR id, UINT period, UINT periods);
    // Zeroes the counter; a running timer keeps its phase, a stopped one is set on the owner.
    void Start();
    // Kills the window timer while the owner's window still exists; stopped afterwards either way.
    void Stop();
    // For the owner's WM_TIMER handler with the message's wParam: true when the action is due.
    bool Tick(UINT_PTR id);

    bool IsRunning() const;

    CWnd* m_pOwner = nullptr;
    UINT_PTR m_nRunningId = 0;  // from SetTimer; 0 = not running
    UINT_PTR m_nId = 0;
    UINT m_nPeriod = 1000;
    UINT m_nPeriods = 1;
    UINT m_nCounter = 0;

private:
    HWND m_hTimerWnd = nullptr;  // the owner's handle the running timer was set on
};
