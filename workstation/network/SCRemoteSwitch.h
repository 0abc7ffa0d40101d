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
// Within all three the address is at the pace: its switches take a token of the credit that all
// addresses at the pace share (kAtPaceBurst, one back every kAtPaceRefillTicks), which bounds what any
// number of them cost an hour. The last kAtPaceReserve tokens of it are kept for a quiet address: one
// that asked over the last hour (its load, kLoadTicks) at most 1/kQuietShare of what each other
// address that found the credit short within kShortTicks asked, so that a crowd of addresses each
// within the pace cannot hold back one that asks less than each of them. While the credit is short
// the requests held for it are carried out as tokens come back, the address that had the fewest of
// them over the last hour first: addresses that ask alike share it equally. An address that asks
// for more is beyond the pace: every request costs each credit, down to its floor, and it stays
// beyond until each credit it overdrew is back to its mark. Its requests wait for the credit that
// all addresses beyond the pace share (kBeyondBurst, one back every kBeyondRefillTicks; the request
// held longest goes first). A flood or a script switching on for hours thus costs the relays and the
// archive's state rows a bounded number of switches an hour.
// In time or not at all: a request held kExpiryTicks (10 s) without being carried out goes, counted
// as not carried out, whatever it waits for.
// The request a segment holds belongs to the station that asked: one of an address beyond the pace
// never takes the place of one of an address at the pace; otherwise the latest wins. Whether a held
// request is of an address beyond the pace is asked again when it falls due, and so is whether it
// may still be carried out; it goes when this station switches the segment itself or its connection
// closes meanwhile.
#pragma once

#include <cstdint>
#include <limits>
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
    bool beyondPace = false;       // the address is beyond the pace: carried out on the credit such share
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
    static constexpr UINT kPruneTicks = 600;    // once a minute: addresses with whole credits and no load forgotten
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
    static constexpr UINT kAtPaceBurst = 300;
    static constexpr UINT kAtPaceRefillTicks = 90;  // nine seconds: 400 an hour
    static constexpr UINT kAtPaceReserve = 30;      // of it, kept for a quiet address
    static constexpr UINT kQuietShare = 2;          // a quiet address asked at most half as much
    static constexpr UINT kLoadTicks = 36000;       // an hour: the time over which an address's load fades
    static constexpr UINT kShortTicks = 6000;       // ten minutes: how long finding the credit short counts
    static constexpr UINT kExpiryTicks = 100;       // ten seconds: a request not carried out by then goes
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
        uint64_t heldAt = 0;              // tick the one held came
        SCSwitchRequest request;          // the one held
        Address* by = nullptr;            // of the one held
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
        double load = 0;          // its requests, each fading over kLoadTicks
        double served = 0;        // its tokens of the credit of those at the pace, fading so
        uint64_t shortAt = 0;     // tick it last found the credit of those at the pace short
        bool wasShort = false;
        Credit shortTerm, steady, volume;
        bool Beyond() const { return shortTerm.overdrawn || steady.overdrawn || volume.overdrawn; }
        void Update(uint64_t now);
    };
    // The least load of the addresses that found the at-pace credit short within kShortTicks, and
    // the next least: a quiet address is below the least of the others.
    struct Floor {
        const Address* least = nullptr;
        double first = std::numeric_limits<double>::infinity(), second = first;
        bool Below(const Address& a) const;
    };
    void Drop(Segment& s);
    void Hold(Segment& s, SCSwitchRequest request);
    SCSwitchRequest Release(Segment& s);
    // The address's share for one more request, which adds to its load; null when it is beyond
    // the pace.
    Address* TakeAddress(const std::string& address);
    // The address brought up to the tick now; null when it is not kept (forgotten by the prune with
    // its whole credits and no load, or it never asked).
    Address* Bring(const std::string& address);
    bool HeldBeyond(Segment& s);  // the address of the request held is beyond the pace now
    Floor MakeFloor();
    // A token of the credit the addresses at the pace share: one above the reserve, or one of the
    // reserve for an address below the floor. Without one the address is marked short.
    // The floor is made when the reserve is asked for, if none is given.
    bool TakeAtPace(Address& a, const Floor* floor);
    void Prune();

    LCWndTimer m_Timer;
    const UINT_PTR m_nId;
    SCRemoteSwitchSide* m_pSide = nullptr;
    std::map<std::string, Segment> m_Recent;             // switched and not yet rested
    std::map<std::string, Address> m_Addresses;          // with less than their whole credits or a load
    uint64_t m_nTick = 0;                                // ticks of the pacing so far
    UINT m_nAtPace = kAtPaceBurst * kAtPaceRefillTicks;  // shared by the addresses at the pace
    UINT m_nBeyond = kBeyondBurst * kBeyondRefillTicks;  // shared by the addresses beyond it
    uint64_t m_nHeld = 0;                                // requests held so far
};
