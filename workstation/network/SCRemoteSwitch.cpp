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

bool SCRemoteSwitch::TakeAddress(const std::string& address)
{
    constexpr int kCost = static_cast<int>(kAddressRefillTicks);
    Address& a = m_Addresses[address];
    if (!a.paced && a.credit >= kCost) {
        a.credit -= kCost;
        return true;
    }
    // Beyond the pace: the debt grows up to one more burst, so that an address flooding on stays
    // held back however its requests come.
    a.paced = true;
    a.credit = std::max(a.credit - kCost, -Address::kFull);
    return false;
}

bool SCRemoteSwitch::IsPaced(const std::string& address) const
{
    const auto it = m_Addresses.find(address);
    return it != m_Addresses.end() && it->second.paced;
}

void SCRemoteSwitch::Request(CWnd* window, SCSwitchRequest request)
{
    if (!m_pSide)
        return;
    if (!m_Timer.IsRunning()) {
        m_Recent.clear();
        m_Addresses.clear();
        m_nPaced = kPacedBurst * kPacedRefillTicks;
        m_Timer.Configure(window, m_nId, kTickMs, 1);
        m_Timer.Start();
    }
    // Without a window nothing can be held: carried out at once.
    if (!m_Timer.IsRunning()) {
        m_pSide->CarryOut(request);
        return;
    }
    request.paced = !TakeAddress(request.address);
    auto [it, added] = m_Recent.try_emplace(request.name);
    Segment& s = it->second;
    if (added)
        s.sinceLast = kIntervalTicks;
    // A request beyond the pace waits for the next tick, where the shared credit goes to the one
    // held longest.
    if (!request.paced && s.sinceLast >= kIntervalTicks) {
        Drop(s);  // this later one takes its place
        s.sinceLast = 0;
        s.rested = false;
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
    constexpr UINT kPacedFull = kPacedBurst * kPacedRefillTicks;
    m_nPaced = std::min<UINT>(m_nPaced + 1, kPacedFull);
    for (auto it = m_Addresses.begin(); it != m_Addresses.end();) {
        Address& a = it->second;
        a.credit = std::min(a.credit + 1, Address::kFull);
        it = a.credit >= Address::kFull ? m_Addresses.erase(it) : std::next(it);
    }
    // Due: the segments whose second is over; a request of an address beyond the pace (now, or
    // when it came) only on the shared credit, the one held longest first.
    std::vector<Segment*> due, paced;
    for (auto& [name, s] : m_Recent) {
        s.sinceLast = std::min<UINT>(s.sinceLast + 1, kIntervalTicks);
        if (!s.held || s.sinceLast < kIntervalTicks)
            continue;
        s.request.paced = s.request.paced || IsPaced(s.request.address);
        (s.request.paced ? paced : due).push_back(&s);
    }
    std::sort(paced.begin(), paced.end(), [](const Segment* a, const Segment* b) { return a->heldSince < b->heldSince; });
    for (Segment* s : paced) {
        if (m_nPaced < kPacedRefillTicks)
            break;
        m_nPaced -= kPacedRefillTicks;
        due.push_back(s);
    }
    std::vector<SCSwitchRequest> requests;
    for (Segment* s : due) {
        s->held = false;
        s->sinceLast = 0;
        s->rested = false;
        requests.push_back(std::move(s->request));
        s->request = {};
    }
    std::vector<std::string> rested;
    for (auto it = m_Recent.begin(); it != m_Recent.end();) {
        Segment& s = it->second;
        if (!s.held && !s.rested && s.sinceLast >= kIntervalTicks) {
            s.rested = true;
            rested.push_back(it->first);
        }
        it = !s.held && s.rested ? m_Recent.erase(it) : std::next(it);
    }
    if (m_Recent.empty() && m_Addresses.empty() && m_nPaced >= kPacedFull)
        m_Timer.Stop();
    // Carried out after the bookkeeping: what they cause may bring new requests or drop others.
    for (const SCSwitchRequest& r : requests) {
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
    m_Addresses.clear();
}

size_t SCRemoteSwitch::GetHeldCount() const
{
    size_t n = 0;
    for (const auto& entry : m_Recent)
        n += entry.second.held;
    return n;
}
