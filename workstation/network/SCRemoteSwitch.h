// Switching requests of other stations, paced per segment: a segment is switched from outside at
// most once a second. The first request of a quiet segment is carried out at once; of those that
// follow within the second the latest wins and is carried out when the second is over, which starts
// the segment's next second. A peer sending request after request thus drives a segment (and the
// relay behind it) about once a second, and the last request it sent still takes effect. Besides,
// a segment has a credit of kSegmentBurst switches that comes back one every kSegmentRefillTicks,
// and all segments together one of kBurst that comes back one every kRefillTicks; a request waits
// while either is spent (the one held longest goes first). A flood thus costs the relays and the
// archive's state rows a bounded number of switches an hour, while a station's burst of switching
// is carried out whole. A request held is asked again whether it may still be carried out when it
// falls due, and goes when this station switches the segment itself or its connection closes
// meanwhile.
#pragma once

#include <cstdint>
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
    static constexpr UINT kSegmentBurst = 10;
    static constexpr UINT kSegmentRefillTicks = 600;  // a minute
    static constexpr UINT kBurst = 60;
    static constexpr UINT kRefillTicks = 300;  // half a minute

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
        UINT sinceLast = 0;               // ticks since its last switch, up to kIntervalTicks
        UINT credit = kSegmentBurst * kSegmentRefillTicks;  // a switch costs kSegmentRefillTicks
        bool held = false;                // a request waits
        bool rested = false;              // told so since its last switch
        uint64_t heldSince = 0;           // order of the requests held
        SCSwitchRequest request;          // the one held
    };
    void Drop(Segment& s);
    // Takes the segment's and the shared credit for a switch now; false when either is short.
    bool TakeSwitch(Segment& s);

    LCWndTimer m_Timer;
    const UINT_PTR m_nId;
    SCRemoteSwitchSide* m_pSide = nullptr;
    std::map<std::string, Segment> m_Recent;  // switched and not yet rested with full credit
    UINT m_nCredit = kBurst * kRefillTicks;    // shared by all segments
    uint64_t m_nHeld = 0;                      // requests held so far
};
