// The timer ids of the main frame's window. The frame's own timers, the station links' and the modem
// links' all run on it, so every id and every range of ids is named here, and the compiler checks
// that no two overlap.
#pragma once

#include <cstddef>
#include <iterator>

#include "platform/WinTypes.h"

namespace wstimer {

// The frame's own seven, by their numbers (the frame's table is indexed by id - 1).
constexpr UINT_PTR kArchiveWake = 1;
constexpr UINT_PTR kAcceptedPurge = 2;   // the station links': closed accepted connections go
constexpr UINT_PTR kClientClosed = 3;    // the station links': an outgoing connection closed
constexpr UINT_PTR kOutChannels = 4;
constexpr UINT_PTR kPerSecond = 5;
constexpr UINT_PTR kHandoverTimeout = 6;
constexpr UINT_PTR kHighlight = 7;
constexpr UINT_PTR kFrameTimerCount = 7;

// The modem links' check timers: 8 + the link's index.
constexpr UINT_PTR kFirstModemLink = 8;
constexpr UINT_PTR kLastModemLink = 999;

// The station links' timers of their own.
constexpr UINT_PTR kRefusalRows = 1000;     // 1000 ms x 60: the minute of the refusal rows
constexpr UINT_PTR kSwitchPacing = 1001;    // 100 ms: the pacing of remote switching
constexpr UINT_PTR kSwitchRows = 1002;      // 1000 ms x 60: the minute of the switching rows
constexpr UINT_PTR kConnectionRows = 1003;  // 1000 ms x 60: the minute of the connection rows
constexpr UINT_PTR kUnswitchedRows = 1004;  // 1000 ms x 60: the minute of the requests not carried out
constexpr UINT_PTR kRestedRows = 1005;      // 1000 ms x 60: the minute of the rows of rested segments
constexpr UINT_PTR kPeerRows = 1006;        // 1000 ms: the refill of the rows of all peers

// The outgoing station links' reconnection timers: 1024 + the link's index.
constexpr UINT_PTR kFirstOutgoingLink = 1024;
constexpr UINT_PTR kLastOutgoingLink = 2047;

// The accepted station connections' keep-alive timers: the lowest free id of the range.
constexpr UINT_PTR kFirstAccepted = 2048;
constexpr UINT_PTR kLastAccepted = 32767;
// An accepted connection when the range is used up (no timer runs under it).
constexpr UINT_PTR kNoTimer = 65535;

struct Range {
    UINT_PTR first, last;
};

constexpr Range kAll[] = {
    {kArchiveWake, kArchiveWake},
    {kAcceptedPurge, kAcceptedPurge},
    {kClientClosed, kClientClosed},
    {kOutChannels, kOutChannels},
    {kPerSecond, kPerSecond},
    {kHandoverTimeout, kHandoverTimeout},
    {kHighlight, kHighlight},
    {kFirstModemLink, kLastModemLink},
    {kRefusalRows, kRefusalRows},
    {kSwitchPacing, kSwitchPacing},
    {kSwitchRows, kSwitchRows},
    {kConnectionRows, kConnectionRows},
    {kUnswitchedRows, kUnswitchedRows},
    {kRestedRows, kRestedRows},
    {kPeerRows, kPeerRows},
    {kFirstOutgoingLink, kLastOutgoingLink},
    {kFirstAccepted, kLastAccepted},
    {kNoTimer, kNoTimer},
};

constexpr bool Disjoint()
{
    for (size_t i = 0; i < std::size(kAll); ++i) {
        if (kAll[i].first == 0 || kAll[i].first > kAll[i].last)
            return false;
        for (size_t j = i + 1; j < std::size(kAll); ++j)
            if (kAll[i].first <= kAll[j].last && kAll[j].first <= kAll[i].last)
                return false;
    }
    return true;
}
static_assert(Disjoint(), "two timers of the frame's window share an id");
static_assert(kHighlight == kFrameTimerCount, "the frame's own timers are 1 to 7");

}  // namespace wstimer
