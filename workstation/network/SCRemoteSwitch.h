// Switching requests of other stations, paced per segment: a segment is switched from outside at
// most once a second. The first request of a quiet segment is carried out at once; of those that
// follow within the second the latest wins and is carried out when the second is over, which starts
// the segment's next second. A peer sending request after request thus drives a segment (and the
// relay behind it) about once a second, and the last request it sent still takes effect. A request
// held for the second's end is asked again whether it may still be carried out when it falls due,
// and goes when this station switches the segment itself or its connection closes meanwhile.
#pragma once

#include <map>
#include <string>

#include "foundation/LCWndTimer.h"

class SCSrvClient;

struct SCSwitchRequest {
    std::string name;  // of the segment, byte-wise
    bool on = false;
    bool relay = false;            // a segment served by a third station
    SCSrvClient* from = nullptr;   // the connection it came on
};

// Where the requests go: the station's message handling.
class SCRemoteSwitchSide {
public:
    virtual ~SCRemoteSwitchSide() = default;
    // A held request has fallen due: whether it may still be carried out.
    virtual bool MayCarryOut(const SCSwitchRequest& request) = 0;
    virtual void CarryOut(const SCSwitchRequest& request) = 0;
    // A request that will not be carried out: a later one took its place, or it was dropped.
    virtual void NotCarriedOut(const SCSwitchRequest& request) { (void)request; }
    // The segment's switching from outside has come to rest: a second without a request since its
    // last switch.
    virtual void Rested(const std::string& name) { (void)name; }
};

class SCRemoteSwitch {
public:
    static constexpr UINT kTickMs = 100;
    static constexpr UINT kIntervalTicks = 10;  // one second

    explicit SCRemoteSwitch(UINT_PTR timerId) : m_nId(timerId) {}
    SCRemoteSwitch(const SCRemoteSwitch&) = delete;
    SCRemoteSwitch& operator=(const SCRemoteSwitch&) = delete;

    // Null drops the requests held.
    void SetSide(SCRemoteSwitchSide* side);
    // A request for the segment; without a window it is carried out at once.
    void Request(CWnd* window, SCSwitchRequest request);
    // This station switched the segment itself: a request held for it would undo that.
    void DropHeld(const std::string& name);
    // The connection closed: what it asked for and is still held goes.
    void DropFrom(const SCSrvClient* from);
    // The links' WM_TIMER: true when the id is the pacing's.
    bool OnTimer(UINT_PTR id);
    // Stops the pacing; what is held goes without a word.
    void Stop();

    size_t GetHeldCount() const;

private:
    struct Segment {
        UINT ticksLeft = kIntervalTicks;  // of its second
        bool held = false;                // a request waits for the second's end
        SCSwitchRequest request;          // the one held
    };
    void Drop(Segment& s);

    LCWndTimer m_Timer;
    const UINT_PTR m_nId;
    SCRemoteSwitchSide* m_pSide = nullptr;
    std::map<std::string, Segment> m_Recent;  // switched within the last second
};
