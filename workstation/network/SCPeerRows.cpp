/*
 * Spends and refills the token buckets on one timer. Take draws along the order of the kind and
 * wakes the timer; OnTimer adds tokens, lets waiting rows retry, and stops once the buckets are
 * full and nothing waits.
 */
#include "workstation/network/SCPeerRows.h"

#include <utility>

void SCPeerRows::Bucket::Tick()
{
    // A full bucket saves up no time: the first token spent from a full common bucket takes 120
    // ticks to return.
    if (Full()) {
        ticks = 0;
        return;
    }
    if (++ticks >= refillTicks) {
        ticks = 0;
        ++tokens;
    }
}

int SCPeerRows::Order(Kind kind, Bucket* out[2])
{
    switch (kind) {
    case Kind::Flood: out[0] = &m_Common; return 1;
    case Kind::Quiet: out[0] = &m_Common; out[1] = &m_Quiet; return 2;
    case Kind::Summary: out[0] = &m_Closing; return 1;
    case Kind::Closing: out[0] = &m_Closing; out[1] = &m_Common; return 2;
    }
    return 0;
}

bool SCPeerRows::CanTake(Kind kind, unsigned n) const
{
    Bucket* order[2] = {};
    const int count = const_cast<SCPeerRows*>(this)->Order(kind, order);
    unsigned there = 0;
    for (int i = 0; i < count; ++i)
        there += order[i]->tokens;
    return there >= n;
}

bool SCPeerRows::Take(CWnd* window, Kind kind, unsigned n)
{
    if (!CanTake(kind, n))
        return false;
    Bucket* order[2] = {};
    const int count = Order(kind, order);
    for (int i = 0; i < count && n > 0; ++i) {
        // A Quiet take of 3 with 1 common token left takes that one, then 2 quiet ones; CanTake
        // has made sure the sum suffices.
        const unsigned from = std::min(n, order[i]->tokens);
        order[i]->tokens -= from;
        n -= from;
    }
    Wake(window);
    return true;
}

void SCPeerRows::SetWaiting(std::function<bool()> pending, std::function<void()> retry)
{
    m_Pending = std::move(pending);
    m_Retry = std::move(retry);
}

void SCPeerRows::Wake(CWnd* window)
{
    if (m_Timer.IsRunning())
        return;
    m_Timer.Configure(window, m_nId, kTickMs, 1);
    m_Timer.Start();
}

bool SCPeerRows::OnTimer(UINT_PTR id)
{
    if (id != m_nId)
        return false;
    if (!m_Timer.Tick(id))
        return true;
    ++m_nTicks;
    // Refilled before the retry, so waiting rows can use a token in the tick that brings it.
    for (Bucket* b : {&m_Common, &m_Quiet, &m_Closing})
        b->Tick();
    const bool pending = m_Pending && m_Pending();
    if (pending && m_Retry)
        m_Retry();
    // Asked again because the retry may have spent tokens or emptied the queue.
    if (m_Common.Full() && m_Quiet.Full() && m_Closing.Full() && !(m_Pending && m_Pending()))
        m_Timer.Stop();
    return true;
}

unsigned SCPeerRows::GetTokens(Kind kind) const
{
    // The kind's own bucket alone: at 0, a Quiet or Closing row may still be taken from the common
    // one.
    switch (kind) {
    case Kind::Flood: return m_Common.tokens;
    case Kind::Quiet: return m_Quiet.tokens;
    case Kind::Summary:
    case Kind::Closing: return m_Closing.tokens;
    }
    return 0;
}
