// Switching requests of other stations, paced per segment and shared out per peer address.
// A segment is switched from outside at most once a second: the first request of a quiet segment
// is carried out at once; one that follows within the second is held and carried out when the
// second is over, which starts the segment's next second.
// Each address has three credits, a human pace over seconds and over hours:
//  - the short-term one: kAddressBurst requests, one back every kAddressRefillTicks (a whole group
//    switched at once, one segment every few seconds);
//  - the steady one: kSteadyBurst switching times, one back every kSteadyRefillTicks, a request
//    within a second of the last one counted costing none of it (a group is one time): an address
//    that keeps up the short-term pace spends it within minutes;
//  - the volume: kVolumeBurst requests, one back every kVolumeRefillTicks.
// Within all three the address is at the pace and served by the pacing alone: its switches take a
// token of the credit that all addresses at the pace share (kAtPaceBurst, one back every
// kAtPaceRefillTicks), which bounds what any number of them cost an hour, and wait for it only when
// they have spent it all. An address that asks for more is beyond the pace: every request costs each
// credit, down to its floor, and it stays beyond until each credit it overdrew is back to its mark.
// Its requests wait for the credit that all addresses beyond the pace share (kBeyondBurst, one back
// every kBeyondRefillTicks; the request held longest goes first). A flood or a script switching on
// for hours thus costs the relays and the archive's state rows a bounded number of switches an
// hour, and only the addresses beyond the pace wait.
// The request a segment holds belongs to the station that asked: one of an address beyond the pace
// never takes the place of one of an address at the pace; otherwise the latest wins. A request held
// is asked again whether it may still be carried out when it falls due, and goes when this station
// switches the segment itself or its connection closes meanwhile.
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
    bool beyondPace = false;       // the address was beyond the pace: carried out on the shared credit
};

// Where the requests go: the station's message handling.
class SCRemoteSwitchSide {
public:
    virtual ~SCRemoteSwitchSide() = default;
    // A held request has fallen due: whether it may still be carried out.
    virtual bool MayCarryOut(const SCSwitchRequest& request) = 0;
    virtual void CarryOut(const SCSwitchRequest& request) = 0;
    // A request that will not be carried out: another took its place or was kept instead, or it
    // was dropped.
    virtual void NotCarriedOut(const SCSwitchRequest& request) { (void)request; }
    // The segment's switching from outside has come to rest: a second without a request since its
    // last switch.
    virtual void Rested(const std::string& name) { (void)name; }
};

class SCRemoteSwitch {
public:
    static constexpr UINT kTickMs = 100;
    static constexpr UINT kIntervalTicks = 10;  // one second
    static constexpr UINT kPruneTicks = 600;    // addresses with their whole credits forgotten once a minute
    // A credit of an address: burst units, one back every refillTicks; overdrawn, it goes down to
    // floor units and the address is beyond the pace until it is back to mark.
    struct Pace {
        int burst;
        int refillTicks;
        int floor;
        int mark;
    };
    static constexpr UINT kAddressBurst = 30;
    static constexpr UINT kAddressRefillTicks = 20;  // two seconds
    static constexpr UINT kSteadyBurst = 50;
    static constexpr UINT kSteadyRefillTicks = 100;  // ten seconds
    static constexpr UINT kVolumeBurst = 120;
    static constexpr UINT kVolumeRefillTicks = 600;  // a minute
    static constexpr Pace kShortTerm{kAddressBurst, kAddressRefillTicks, -static_cast<int>(kAddressBurst), kAddressBurst};
    static constexpr Pace kSteady{kSteadyBurst, kSteadyRefillTicks, 0, kSteadyBurst / 2};
    static constexpr Pace kVolume{kVolumeBurst, kVolumeRefillTicks, 0, kVolumeBurst / 2};
    static constexpr UINT kAtPaceBurst = 600;
    static constexpr UINT kAtPaceRefillTicks = 90;  // nine seconds: 400 an hour
    static constexpr UINT kBeyondBurst = 6;
    static constexpr UINT kBeyondRefillTicks = 3000;  // five minutes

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
    // Whether the address is beyond the pace now.
    bool IsBeyondPace(const std::string& address) const;

private:
    struct Address;
    struct Segment {
        UINT sinceLast = 0;               // ticks since its last switch, up to kIntervalTicks
        bool held = false;                // a request waits
        bool rested = false;              // told so since its last switch
        uint64_t heldSince = 0;           // order of the requests held
        SCSwitchRequest request;          // the one held
        Address* by = nullptr;            // of the one held
        uint64_t overdrafts = 0;          // of that address when it was held
    };
    // One credit in ticks: a unit costs the pace's refillTicks, one tick comes back each tick.
    struct Credit {
        int ticks = 0;
        bool overdrawn = false;
        void Fill(const Pace& pace) { ticks = pace.burst * pace.refillTicks; }
        bool Full(const Pace& pace) const { return !overdrawn && ticks >= pace.burst * pace.refillTicks; }
        // Takes the units; false (and overdrawn) when they are not there or it is overdrawn.
        bool Pay(const Pace& pace, int units);
        void Refill(const Pace& pace, uint64_t ticks);
    };
    // An address's credits as of the tick at (brought up to date when it is looked at).
    struct Address {
        uint64_t at = 0;
        uint64_t lastCounted = 0;  // tick of its last request that cost the steady credit
        bool counted = false;
        unsigned held = 0;        // requests held for it: kept while there are
        uint64_t overdrafts = 0;  // requests it made beyond the pace
        Credit shortTerm, steady, volume;
        bool Beyond() const { return shortTerm.overdrawn || steady.overdrawn || volume.overdrawn; }
        void Update(uint64_t now);
    };
    void Drop(Segment& s);
    void Hold(Segment& s, SCSwitchRequest request);
    SCSwitchRequest Release(Segment& s);
    // The address's share for one more request: false when it is beyond the pace.
    bool TakeAddress(const std::string& address);
    // The address brought up to the tick now; null when it has its whole credits.
    Address* Find(const std::string& address) const;
    bool HeldBeyond(const Segment& s) const;  // the request held is of an address beyond the pace
    // A token of the credit the addresses at the pace share.
    bool TakeAtPace();
    void Prune();

    LCWndTimer m_Timer;
    const UINT_PTR m_nId;
    SCRemoteSwitchSide* m_pSide = nullptr;
    std::map<std::string, Segment> m_Recent;             // switched and not yet rested
    mutable std::map<std::string, Address> m_Addresses;  // with less than their whole credits
    uint64_t m_nTick = 0;                                // ticks of the pacing so far
    UINT m_nAtPace = kAtPaceBurst * kAtPaceRefillTicks;  // shared by the addresses at the pace
    UINT m_nBeyond = kBeyondBurst * kBeyondRefillTicks;  // shared by the addresses beyond it
    uint64_t m_nHeld = 0;                                // requests held so far
};
