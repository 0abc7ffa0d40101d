// The pacing of remote switching alone, on a window of its own: what it carries out, by address and
// segment, when, and how many requests it did not carry out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowTimer.h"
#include "workstation/WSFrameTimerIds.h"
#include "workstation/network/SCRemoteSwitch.h"

class PacingWindow : public CWnd, public SCRemoteSwitchSide {
public:
    PacingWindow() : pacing(wstimer::kSwitchPacing)
    {
        CreateHandle();
        pacing.SetSide(this);
    }
    ~PacingWindow() override
    {
        pacing.Stop();
        DestroyWindow();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_TIMER)
            pacing.OnTimer(wParam);
        return 0;
    }
    bool MayCarryOut(const SCSwitchRequest&) override { return true; }
    void CarryOut(const SCSwitchRequest& r) override
    {
        done.push_back(r.address + " " + r.name + (r.on ? " On" : " Off"));
        doneAt.push_back(TimerClockNow());
    }
    void NotCarriedOut(const SCSwitchRequest&) override { ++notCarriedOut; }
    void Request(const std::string& address, const std::string& segment, bool on = true, bool relay = false)
    {
        pacing.Request(this, {segment, on, relay, nullptr, address});
    }

    SCRemoteSwitch pacing;
    std::vector<std::string> done;
    std::vector<uint64_t> doneAt;  // the timers' clock, by switch
    size_t notCarriedOut = 0;
};
