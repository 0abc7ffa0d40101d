/*
 * Gives the links their time from the process's steady clock and a connection's unacknowledged
 * wait from the connection itself, through one shared stateless object.
 */
#include "workstation/network/SCLinkFacts.h"

#include <chrono>

#include "workstation/network/SCSrvClient.h"

uint64_t SCLinkFacts::NowMs() const
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

int64_t SCLinkFacts::UnacknowledgedMs(const SCSrvClient& client) const
{
    return client.UnacknowledgedMs();
}

const SCLinkFacts& SCLinkFacts::System()
{
    static const SCLinkFacts facts;
    return facts;
}
