// Switching requests of other stations, paced per segment and shared out per peer address. Time is
// the timers' monotonic clock; the 100 ms timer only wakes the pacing, however late it fires.
// - A segment is switched from outside at most once a second: the first request of a quiet segment
//   at once, of those that follow within the second the latest at its end.
// - The human pace of an address: three credits that each request costs (kShortTerm, kSteady,
//   kVolume). An address that overdraws one is beyond the pace until it is back to its mark; such
//   addresses share kBeyondBurst switches, one back every 5 minutes, the request held longest first.
// - The switches of all addresses at the pace share one credit (kAtPaceBurst, one back every 9 s).
//   Requests refused a token are held, in one order: least asked first (the address's requests
//   over the last hour), then the fewest switches given over it, then held longest. Tokens go down
//   that order; the last kAtPaceReserve go only to one that stands first: its address asked less
//   than each other refused within the last 10 s (with none, each that asked within it), so a
//   crowd cannot hold back a station that asks less than each of its members.
// - In time or not at all: a request held 10 s goes, counted as not carried out. A relayed one is
//   never held here (the owner paces it): it is passed on at once or not at all.
// The request a segment holds belongs to the station that asked: one of an address beyond the pace
// never takes the place of one of an address at the pace; otherwise the latest wins. When a held
// request falls due, its address's pace and whether it may still be carried out are asked again;
// it goes when this station switches the segment itself or its connection closes meanwhile.
#pragma once

#include <cstdint>
#include <deque>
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
    static constexpr UINT kTickMs = 100;         // the timer's period
    static constexpr uint64_t kIntervalMs = 1000;  // a segment's second
    static constexpr uint64_t kExpiryMs = 10000;   // a request not carried out by then goes
    static constexpr uint64_t kLineMs = 10000;     // how long a refusal or a request keeps an address in the line
    static constexpr uint64_t kHourMs = 3600000;   // what an address asked and was given is counted over it
    static constexpr uint64_t kPruneMs = 60000;    // addresses with whole credits and nothing counted forgotten
    // A credit of an address: burst units, one back every refillMs; overdrawn, it goes down to floor
    // units and the address is beyond the pace until it is back to mark.
    struct Pace {
        int burst;
        int refillMs;
        int floor;
        int mark;
    };
    static constexpr int kAddressBurst = 30;
    static constexpr Pace kShortTerm{kAddressBurst, 2000, -kAddressBurst, kAddressBurst};
    // Switching times: a request within a second of the last one counted costs none of it.
    static constexpr Pace kSteady{50, 10000, 0, 25};
    static constexpr Pace kVolume{120, 60000, 0, 60};
    static constexpr UINT kAtPaceBurst = 300;
    static constexpr UINT kAtPaceRefillMs = 9000;  // 400 an hour
    static constexpr UINT kAtPaceReserve = 30;
    static constexpr uint64_t kAboveReserveMs = uint64_t{kAtPaceReserve + 1} * kAtPaceRefillMs;
    static constexpr UINT kBeyondBurst = 6;
    static constexpr UINT kBeyondRefillMs = 300000;
    // What is counted of an address over the hour: at most this many (an address at the pace asks
    // at most kVolume.burst plus an hour's refill).
    static constexpr size_t kHourCountCap = 256;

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
    // Stops the pacing and forgets the addresses; what is held goes without a word.
    void Stop();

    size_t GetHeldCount() const;
    // Whether the address is beyond the pace now.
    bool IsBeyondPace(const std::string& address) const;

private:
    struct Address;
    struct Segment {
        bool switched = false;            // from outside within its second
        uint64_t switchedAt = 0;
        bool held = false;                // a request waits
        uint64_t heldSince = 0;           // order of the requests held
        uint64_t heldAt = 0;              // when the one held came
        SCSwitchRequest request;          // the one held
        Address* by = nullptr;            // of the one held
        bool Free(uint64_t now) const { return !switched || now - switchedAt >= kIntervalMs; }
    };
    // One credit in ms: a unit costs the pace's refillMs, and time brings it back.
    struct Credit {
        int64_t ms = 0;
        bool overdrawn = false;
        void Fill(const Pace& pace) { ms = int64_t{pace.burst} * pace.refillMs; }
        bool Full(const Pace& pace) const { return !overdrawn && ms >= int64_t{pace.burst} * pace.refillMs; }
        // Takes the units; false (and overdrawn) when they are not there or it is overdrawn.
        bool Pay(const Pace& pace, int units);
        void Refill(const Pace& pace, uint64_t elapsed);
    };
    // Times within the last hour, the latest kHourCountCap of them.
    struct HourCount {
        std::deque<uint64_t> at;
        void Add(uint64_t now);
        void Forget(uint64_t now);
        size_t Count() const { return at.size(); }
    };
    // The three credits of an address's pace.
    struct Credits {
        Credit shortTerm, steady, volume;
        void Refill(uint64_t elapsed);
        bool Beyond() const { return shortTerm.overdrawn || steady.overdrawn || volume.overdrawn; }
        bool Full() const { return shortTerm.Full(kShortTerm) && steady.Full(kSteady) && volume.Full(kVolume); }
    };
    // An address's share as of the time at (brought up to date when it is looked at).
    struct Address : Credits {
        uint64_t at = 0;
        uint64_t lastCounted = 0;  // of its last request that cost the steady credit
        bool counted = false;
        unsigned held = 0;         // requests held for it: kept while there are
        HourCount asked, given;    // its requests, and its tokens of the credit of those at the pace
        uint64_t refusedAt = 0;    // when it was last refused a token of that credit
        bool refused = false;
        bool RefusedWithin(uint64_t now) const { return refused && now - refusedAt < kLineMs; }
        bool AskedWithin(uint64_t now) const { return asked.Count() && now - asked.at.back() < kLineMs; }
        void Update(uint64_t now);
    };
    // The least asked of a set of addresses, and the next least.
    struct Least {
        const Address* least = nullptr;
        size_t first = SIZE_MAX, second = SIZE_MAX;
        void Add(const Address& a);
        bool HasOtherThan(const Address& a) const { return (least && least != &a) || second != SIZE_MAX; }
        bool Below(const Address& a) const { return a.asked.Count() < (&a == least ? second : first); }
    };
    // What the reserve is kept against: the addresses refused a token within kLineMs; with none
    // but the one asking, those that asked within kLineMs.
    struct Line {
        Least refused, recent;
        bool Before(const Address& a) const { return refused.HasOtherThan(a) ? refused.Below(a) : recent.Below(a); }
    };
    // Time up to now: the shared credits refilled, the prune when it is due.
    void Bring(uint64_t now);
    void Drop(Segment& s);
    void Hold(Segment& s, SCSwitchRequest request);
    SCSwitchRequest Release(Segment& s);
    // The address's share for one more request, which it is counted with; null when it is beyond
    // the pace.
    Address* TakeAddress(const std::string& address);
    bool HeldBeyond(Segment& s);  // the address of the request held is beyond the pace now
    Line MakeLine();
    // A token of the credit the addresses at the pace share: one above the reserve, or one of the
    // reserve for an address before the line (made here when none is given). Without one the
    // address is marked refused.
    bool TakeAtPace(Address& a, const Line* line);
    void Prune();

    LCWndTimer m_Timer;
    const UINT_PTR m_nId;
    SCRemoteSwitchSide* m_pSide = nullptr;
    std::map<std::string, Segment> m_Recent;             // switched and not yet rested
    std::map<std::string, Address> m_Addresses;          // with less than their whole credits or a count
    bool m_bStarted = false;                             // the clock is taken
    uint64_t m_nNow = 0;                                 // ms of the timers' clock, as of the last look
    uint64_t m_nPruneAt = 0;
    uint64_t m_nAtPace = uint64_t{kAtPaceBurst} * kAtPaceRefillMs;  // shared by the addresses at the pace
    uint64_t m_nBeyond = uint64_t{kBeyondBurst} * kBeyondRefillMs;  // shared by the addresses beyond it
    uint64_t m_nHeld = 0;                                           // requests held so far
};
