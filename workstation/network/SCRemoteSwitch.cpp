#include "workstation/network/SCRemoteSwitch.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The shared credit's token, when it is there.
bool TakeToken(UINT& credit, UINT cost)
{
    if (credit < cost)
        return false;
    credit -= cost;
    return true;
}

}  // namespace

bool SCRemoteSwitch::Credit::Pay(const Pace& pace, int units)
{
    const int cost = units * pace.refillTicks;
    if (!overdrawn && ticks >= cost) {
        ticks -= cost;
        return true;
    }
    // Beyond the pace: the credit goes down to its floor, so that an address asking on stays
    // beyond however its requests come.
    overdrawn = true;
    ticks = std::max(ticks - cost, pace.floor * pace.refillTicks);
    return false;
}

void SCRemoteSwitch::Credit::Refill(const Pace& pace, uint64_t n)
{
    const int full = pace.burst * pace.refillTicks;
    ticks += static_cast<int>(std::min<uint64_t>(n, static_cast<uint64_t>(full - std::min(ticks, full))));
    if (overdrawn && ticks >= pace.mark * pace.refillTicks)
        overdrawn = false;
}

void SCRemoteSwitch::SetSide(SCRemoteSwitchSide* side)
{
    m_pSide = side;
    if (!m_pSide)
        Stop();
}

void SCRemoteSwitch::Address::Update(uint64_t now)
{
    const uint64_t n = now - at;
    at = now;
    shortTerm.Refill(kShortTerm, n);
    steady.Refill(kSteady, n);
    volume.Refill(kVolume, n);
}

SCRemoteSwitch::Address* SCRemoteSwitch::Find(const std::string& address) const
{
    const auto it = m_Addresses.find(address);
    if (it == m_Addresses.end())
        return nullptr;
    it->second.Update(m_nTick);
    return &it->second;
}

bool SCRemoteSwitch::TakeAddress(const std::string& address)
{
    Address* a = Find(address);
    if (!a) {
        a = &m_Addresses[address];
        a->at = m_nTick;
        a->shortTerm.Fill(kShortTerm);
        a->steady.Fill(kSteady);
        a->volume.Fill(kVolume);
    }
    // A request within a second of the last one counted is one switching time with it.
    const bool newTime = !a->counted || m_nTick - a->lastCounted >= kIntervalTicks;
    if (newTime) {
        a->counted = true;
        a->lastCounted = m_nTick;
    }
    // Every request costs each credit, within the pace or beyond it.
    bool within = a->shortTerm.Pay(kShortTerm, 1);
    within = a->steady.Pay(kSteady, newTime ? 1 : 0) && within;
    within = a->volume.Pay(kVolume, 1) && within;
    a->overdrafts += !within;
    return within;
}

bool SCRemoteSwitch::IsBeyondPace(const std::string& address) const
{
    const Address* a = Find(address);
    return a && a->Beyond();
}

bool SCRemoteSwitch::HeldBeyond(const Segment& s) const
{
    if (s.request.beyondPace)
        return true;
    // Only a request that costs more than a credit has puts an address beyond the pace.
    if (s.by->overdrafts == s.overdrafts)
        return false;
    s.by->Update(m_nTick);
    return s.by->Beyond();
}

bool SCRemoteSwitch::TakeAtPace()
{
    return TakeToken(m_nAtPace, kAtPaceRefillTicks);
}

void SCRemoteSwitch::Prune()
{
    for (auto it = m_Addresses.begin(); it != m_Addresses.end();) {
        Address& a = it->second;
        a.Update(m_nTick);
        const bool whole = a.held == 0 && a.shortTerm.Full(kShortTerm) && a.steady.Full(kSteady) && a.volume.Full(kVolume);
        it = whole ? m_Addresses.erase(it) : std::next(it);
    }
}

void SCRemoteSwitch::Request(CWnd* window, SCSwitchRequest request)
{
    if (!m_pSide)
        return;
    if (!m_Timer.IsRunning()) {
        m_Recent.clear();
        m_Addresses.clear();
        m_nAtPace = kAtPaceBurst * kAtPaceRefillTicks;
        m_nBeyond = kBeyondBurst * kBeyondRefillTicks;
        m_Timer.Configure(window, m_nId, kTickMs, 1);
        m_Timer.Start();
    }
    // Without a window nothing can be held: carried out at once.
    if (!m_Timer.IsRunning()) {
        m_pSide->CarryOut(request);
        return;
    }
    request.beyondPace = !TakeAddress(request.address);
    auto [it, added] = m_Recent.try_emplace(request.name);
    Segment& s = it->second;
    if (added)
        s.sinceLast = kIntervalTicks;
    // A request beyond the pace waits for the next tick, where the shared credit goes to the one
    // held longest.
    if (!request.beyondPace && s.sinceLast >= kIntervalTicks && TakeAtPace()) {
        Drop(s);  // this later one takes its place
        s.sinceLast = 0;
        s.rested = false;
        m_pSide->CarryOut(request);
        return;
    }
    if (s.held) {
        // The held request of an address at the pace stays against one beyond it.
        if (request.beyondPace && !HeldBeyond(s)) {
            m_pSide->NotCarriedOut(request);
            return;
        }
        m_pSide->NotCarriedOut(Release(s));
    } else {
        s.heldSince = ++m_nHeld;
    }
    Hold(s, std::move(request));
}

void SCRemoteSwitch::Hold(Segment& s, SCSwitchRequest request)
{
    s.held = true;
    s.by = &m_Addresses[request.address];
    ++s.by->held;
    s.overdrafts = s.by->overdrafts;
    s.request = std::move(request);
}

SCSwitchRequest SCRemoteSwitch::Release(Segment& s)
{
    s.held = false;
    --s.by->held;
    s.by = nullptr;
    SCSwitchRequest r = std::move(s.request);
    s.request = {};
    return r;
}

void SCRemoteSwitch::Drop(Segment& s)
{
    if (!s.held)
        return;
    const SCSwitchRequest dropped = Release(s);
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
    ++m_nTick;
    constexpr UINT kAtPaceFull = kAtPaceBurst * kAtPaceRefillTicks;
    constexpr UINT kBeyondFull = kBeyondBurst * kBeyondRefillTicks;
    m_nAtPace = std::min<UINT>(m_nAtPace + 1, kAtPaceFull);
    m_nBeyond = std::min<UINT>(m_nBeyond + 1, kBeyondFull);
    if (m_nTick % kPruneTicks == 0)
        Prune();
    // Due: the segments whose second is over, each on a token of the shared credit of its kind,
    // the one held longest first; a request of an address beyond the pace (now, or when it came)
    // on the credit of those beyond it. Only a credit with a token has requests due. Rested: those
    // a second without a request since their last switch.
    const bool atPaceTokens = m_nAtPace >= kAtPaceRefillTicks, beyondTokens = m_nBeyond >= kBeyondRefillTicks;
    std::vector<Segment*> atPace, beyond, due;
    std::vector<std::string> rested;
    for (auto it = m_Recent.begin(); it != m_Recent.end();) {
        Segment& s = it->second;
        s.sinceLast = std::min<UINT>(s.sinceLast + 1, kIntervalTicks);
        if (s.held) {
            if ((atPaceTokens || beyondTokens) && s.sinceLast >= kIntervalTicks) {
                s.request.beyondPace = HeldBeyond(s);
                if (s.request.beyondPace ? beyondTokens : atPaceTokens)
                    (s.request.beyondPace ? beyond : atPace).push_back(&s);
            }
            ++it;
            continue;
        }
        if (!s.rested && s.sinceLast >= kIntervalTicks) {
            s.rested = true;
            rested.push_back(it->first);
        }
        it = s.rested ? m_Recent.erase(it) : std::next(it);
    }
    const auto longest = [](const Segment* a, const Segment* b) { return a->heldSince < b->heldSince; };
    for (auto [held, credit, cost] : {std::make_tuple(&atPace, &m_nAtPace, kAtPaceRefillTicks),
                                      std::make_tuple(&beyond, &m_nBeyond, kBeyondRefillTicks)}) {
        std::sort(held->begin(), held->end(), longest);
        for (Segment* s : *held) {
            if (!TakeToken(*credit, cost))
                break;
            due.push_back(s);
        }
    }
    std::vector<SCSwitchRequest> requests;
    for (Segment* s : due) {
        s->sinceLast = 0;
        s->rested = false;
        requests.push_back(Release(*s));
    }
    if (m_Recent.empty() && m_nAtPace >= kAtPaceFull && m_nBeyond >= kBeyondFull) {
        Prune();
        if (m_Addresses.empty())
            m_Timer.Stop();
    }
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
