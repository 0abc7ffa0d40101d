// Switching requests of other stations, paced per segment: a segment is switched from outside at
// most once a second. The first request of a quiet segment is carried out at once; of those that
// follow within the second the latest wins and is carried out when the second is over, which starts
// the segment's next second. A peer sending request after request thus drives a segment (and the
// relay behind it) about once a second, and the last request it sent still takes effect.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "foundation/LCWndTimer.h"

class SCRemoteSwitch {
public:
    static constexpr UINT kTickMs = 100;
    static constexpr UINT kIntervalTicks = 10;  // one second

    // Carries out a request: relay is true for a segment served by a third station.
    using Apply = std::function<void(const std::string& name, bool on, bool relay)>;

    explicit SCRemoteSwitch(UINT_PTR timerId) : m_nId(timerId) {}
    SCRemoteSwitch(const SCRemoteSwitch&) = delete;
    SCRemoteSwitch& operator=(const SCRemoteSwitch&) = delete;

    // Null drops the requests held.
    void SetApply(Apply apply);
    // A request for the segment (byte-wise name); without a window it is carried out at once.
    void Request(CWnd* window, const std::string& name, bool on, bool relay);
    // The links' WM_TIMER: true when the id is the pacing's.
    bool OnTimer(UINT_PTR id);
    void Stop();

    size_t GetHeldCount() const;

private:
    struct Segment {
        UINT ticksLeft = kIntervalTicks;  // of its second
        bool held = false;                // a request waits for the second's end
        bool on = false;
        bool relay = false;
    };

    LCWndTimer m_Timer;
    const UINT_PTR m_nId;
    Apply m_Apply;
    std::map<std::string, Segment> m_Recent;  // switched within the last second
};
