// The archive rows that peers cause, across all peers: besides each kind's own budget per address
// and minute, every such row takes a token of one of three buckets that refill slowly, so that
// what the link rows of all peers cost is bounded over hours and not only per minute, however many
// allowed stations flood:
//  - the common bucket (kCommon rows, one more every kCommonRefillS seconds) takes any row;
//  - the quiet bucket (kQuiet, kQuietRefillS) only the rows of a quiet address (few requests and
//    connections in its current minute) once the common one is empty, so that a station that
//    connects now and then is still archived while others flood;
//  - the closing bucket (kClosing, kClosingRefillS) the rows that close a flood: the summaries of
//    what was left out, which take no other, and, before the common one, the state a flood left a
//    segment in.
// The switch rows of an address at the pace take no token: what they cost is bounded by the pacing
// (SCRemoteSwitch), which shares the switches of all addresses at the pace out of one credit.
// A row refused is counted by the budget of its kind and goes into its summary row.
#pragma once

#include <functional>

#include "foundation/LCWndTimer.h"

class SCPeerRows {
public:
    enum class Kind { Flood, Quiet, Summary, Closing };  // Summary: the closing bucket alone

    static constexpr unsigned kCommon = 40, kCommonRefillS = 120;
    static constexpr unsigned kQuiet = 20, kQuietRefillS = 180;
    static constexpr unsigned kClosing = 10, kClosingRefillS = 240;
    static constexpr UINT kTickMs = 1000;

    explicit SCPeerRows(UINT_PTR timerId) : m_nId(timerId) {}
    SCPeerRows(const SCPeerRows&) = delete;
    SCPeerRows& operator=(const SCPeerRows&) = delete;

    // Takes n tokens for rows of the kind (all or none); false when they are not there.
    bool Take(CWnd* window, Kind kind, unsigned n = 1);
    // Whether a row of the kind could be taken now.
    bool CanTake(Kind kind, unsigned n = 1) const;
    // Runs at each tick of the refill, when rows wait for tokens (pending() is true).
    void SetWaiting(std::function<bool()> pending, std::function<void()> retry);
    // Makes sure the refill runs (after rows were left waiting).
    void Wake(CWnd* window);

    // The links' WM_TIMER: true when the id is the refill's.
    bool OnTimer(UINT_PTR id);
    void Stop() { m_Timer.Stop(); }
    // Ticks of the refill so far (seconds while it ran).
    uint64_t GetTicks() const { return m_nTicks; }
    unsigned GetTokens(Kind kind) const;

private:
    struct Bucket {
        unsigned tokens, capacity, refillTicks, ticks = 0;
        bool Full() const { return tokens >= capacity; }
        void Tick();
    };
    // The buckets a kind takes from, in order.
    int Order(Kind kind, Bucket* out[2]);

    LCWndTimer m_Timer;
    const UINT_PTR m_nId;
    Bucket m_Common{kCommon, kCommon, kCommonRefillS};
    Bucket m_Quiet{kQuiet, kQuiet, kQuietRefillS};
    Bucket m_Closing{kClosing, kClosing, kClosingRefillS};
    std::function<bool()> m_Pending;
    std::function<void()> m_Retry;
    uint64_t m_nTicks = 0;
};
