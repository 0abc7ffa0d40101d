// What the station links take from outside themselves: the time, and what the system tells of an
// accepted connection. The links ask the system's own; a test gives its own clock and facts.
#pragma once

#include <cstdint>

class SCSrvClient;

class SCLinkFacts {
public:
    virtual ~SCLinkFacts() = default;
    // A steady clock (ms).
    virtual uint64_t NowMs() const;
    // How long the connection's sent data has waited for an acknowledgement (ms; -1: none waits).
    virtual int64_t UnacknowledgedMs(const SCSrvClient& client) const;

    // The system's.
    static const SCLinkFacts& System();
};
