#include "workstation/network/SCRemoteSwitch.h"

#include <algorithm>
#include <utility>
#include <vector>

void SCRemoteSwitch::SetSide(SCRemoteSwitchSide* side)
{
    m_pSide = side;
    if (!m_pSide)
        Stop();
}

bool SCRemoteSwitch::TakeSwitch(Segment& s)
{
    if (s.held || s.sinceLast < kIntervalTicks || s.credit < kSegmentRefillTicks || m_nCredit < kRefillTicks)
        return false;
    s.credit -= kSegmentRefillTicks;
    m_nCredit -= kRefillTicks;
    s.sinceLast = 0;
    s.rested = false;
    return true;
}

void SCRemoteSwitch::Request(CWnd* window, SCSwitchRequest request)
{
    if (!m_pSide)
        return;
    if (!m_Timer.IsRunning()) {
        m_Recent.clear();
        m_nCredit = kBurst * kRefillTicks;
        m_Timer.Configure(window, m_nId, kTickMs, 1);
        m_Timer.Start();
    }
    // Without a window nothing can be held: carried out at once.
    if (!m_Timer.IsRunning()) {
        m_pSide->CarryOut(request);
        return;
    }
    auto [it, added] = m_Recent.try_emplace(request.name);
    Segment& s = it->second;
    if (added)
        s.sinceLast = kIntervalTicks;
    if (TakeSwitch(s)) {
        m_pSide->CarryOut(request);
        return;
    }
    if (s.held)
        m_pSide->NotCarriedOut(s.request);
    else
        s.heldSince = ++m_nHeld;
    s.held = true;
    s.request = std::move(request);
}

void SCRemoteSwitch::Drop(Segment& s)
{
    if (!s.held)
        return;
    s.held = false;
    const SCSwitchRequest dropped = std::move(s.request);
    s.request = {};
    if (m_pSide)
        m_pSide->NotCarriedOut(dropped);
}

void SCRemoteSwitch::DropHeld(const std::string& name)
{
    if (auto it = m_Recent.find(name); it != m_Recent.end())
        Drop(it->second);
}

void SCRemoteSwitch::DropFrom(const SCSrvClient* from)
{
    for (auto& [name, s] : m_Recent)
        if (s.held && s.request.from == from)
            Drop(s);
}

bool SCRemoteSwitch::OnTimer(UINT_PTR id)
{
    if (id != m_nId)
        return false;
    if (!m_Timer.Tick(id))
        return true;
    constexpr UINT kFull = kSegmentBurst * kSegmentRefillTicks;
    m_nCredit = std::min<UINT>(m_nCredit + 1, kBurst * kRefillTicks);
    std::vector<std::pair<uint64_t, Segment*>> held;
    for (auto& [name, s] : m_Recent) {
        s.credit = std::min(s.credit + 1, kFull);
        s.sinceLast = std::min<UINT>(s.sinceLast + 1, kIntervalTicks);
        if (s.held)
            held.emplace_back(s.heldSince, &s);
    }
    // The request held longest goes first.
    std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SCSwitchRequest> due;
    for (auto& entry : held) {
        Segment& s = *entry.second;
        s.held = false;
        if (TakeSwitch(s)) {
            due.push_back(std::move(s.request));
            s.request = {};
        } else {
            s.held = true;
        }
    }
    std::vector<std::string> rested;
    for (auto it = m_Recent.begin(); it != m_Recent.end();) {
        Segment& s = it->second;
        if (!s.held && !s.rested && s.sinceLast >= kIntervalTicks) {
            s.rested = true;
            rested.push_back(it->first);
        }
        it = !s.held && s.rested && s.credit >= kFull ? m_Recent.erase(it) : std::next(it);
    }
    if (m_Recent.empty() && m_nCredit >= kBurst * kRefillTicks)
        m_Timer.Stop();
    // Carried out after the bookkeeping: what they cause may bring new requests or drop others.
    for (const SCSwitchRequest& r : due) {
        if (!m_pSide)
            break;
        if (m_pSide->MayCarryOut(r))
            m_pSide->CarryOut(r);
        else
            m_pSide->NotCarriedOut(r);
    }
    for (const std::string& name : rested)
        if (m_pSide)
            m_pSide->Rested(name);
    return true;
}

void SCRemoteSwitch::Stop()
{
    m_Timer.Stop();
    m_Recent.clear();
}

size_t SCRemoteSwitch::GetHeldCount() const
{
    size_t n = 0;
    for (const auto& entry : m_Recent)
        n += entry.second.held;
    return n;
}
