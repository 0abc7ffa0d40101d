// Switching requests of other stations, paced per segment and shared out per peer address.
// A segment is switched from outside at most once a second: the first request of a quiet segment
// is carried out at once; of those that follow within the second the latest wins and is carried
// out when the second is over, which starts the segment's next second.
// Each address has a credit of kAddressBurst requests that comes back one every
// kAddressRefillTicks (a human pace: a whole group switched at once, one segment switched every
// few seconds, on and on). Within it the address is served by the pacing alone, whatever other
// addresses do. An address that asks for more is beyond that pace: its credit runs into a debt of
// up to kAddressBurst more, and until its credit is whole again its requests wait for the credit
// that all such addresses share (kPacedBurst, one back every kPacedRefillTicks; the request held
// longest goes first). A flood thus costs the relays and the archive's state rows a bounded
// number of switches an hour, and only the addresses that flood wait. The latest request of a
// segment still wins. A request held is asked again whether it may still be carried out when it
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
    std::string address;           // of the peer: its share of the switching
    bool paced = false;            // the address was beyond the human pace: carried out on the shared credit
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
    static constexpr UINT kAddressBurst = 30;
    static constexpr UINT kAddressRefillTicks = 20;  // two seconds
    static constexpr UINT kPacedBurst = 6;
    static constexpr UINT kPacedRefillTicks = 3000;  // five minutes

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
    // Whether the address is beyond the human pace now.
    bool IsPaced(const std::string& address) const;

private:
    struct Segment {
        UINT sinceLast = 0;               // ticks since its last switch, up to kIntervalTicks
        bool held = false;                // a request waits
        bool rested = false;              // told so since its last switch
        uint64_t heldSince = 0;           // order of the requests held
        SCSwitchRequest request;          // the one held
    };
    // An address's credit in ticks: a request costs kAddressRefillTicks, one comes back each tick.
    struct Address {
        static constexpr int kFull = static_cast<int>(kAddressBurst * kAddressRefillTicks);
        int credit = kFull;  // down to -kFull while beyond the pace
        bool paced = false;  // until the credit is whole again
    };
    void Drop(Segment& s);
    // The address's share for one more request: false when it is beyond the pace.
    bool TakeAddress(const std::string& address);

    LCWndTimer m_Timer;
    const UINT_PTR m_nId;
    SCRemoteSwitchSide* m_pSide = nullptr;
    std::map<std::string, Segment> m_Recent;     // switched and not yet rested
    std::map<std::string, Address> m_Addresses;  // with less than their whole credit
    UINT m_nPaced = kPacedBurst * kPacedRefillTicks;  // shared by the addresses beyond the pace
    uint64_t m_nHeld = 0;                        // requests held so far
};
