#include "workstation/network/SCRemoteSwitch.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
    if (n == 0)
        return;
    at = now;
    shortTerm.Refill(kShortTerm, n);
    steady.Refill(kSteady, n);
    volume.Refill(kVolume, n);
    const double fade = std::exp(-static_cast<double>(n) / kLoadTicks);
    load *= fade;
    served *= fade;
}

bool SCRemoteSwitch::Floor::Below(const Address& a) const
{
    // At most 1/kQuietShare of what each other address that found the credit short asked; with
    // none, not below.
    const double other = &a == least ? second : first;
    return least && other != std::numeric_limits<double>::infinity() && a.load * kQuietShare <= other;
}

SCRemoteSwitch::Address* SCRemoteSwitch::Bring(const std::string& address)
{
    const auto it = m_Addresses.find(address);
    if (it == m_Addresses.end())
        return nullptr;
    it->second.Update(m_nTick);
    return &it->second;
}

SCRemoteSwitch::Address* SCRemoteSwitch::TakeAddress(const std::string& address)
{
    Address* a = Bring(address);
    if (!a) {
        a = &m_Addresses[address];
        a->at = m_nTick;
        a->shortTerm.Fill(kShortTerm);
        a->steady.Fill(kSteady);
        a->volume.Fill(kVolume);
    }
    a->load += 1;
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
    return within ? a : nullptr;
}

bool SCRemoteSwitch::IsBeyondPace(const std::string& address) const
{
    const auto it = m_Addresses.find(address);
    if (it == m_Addresses.end())
        return false;
    Address a = it->second;
    a.Update(m_nTick);
    return a.Beyond();
}

bool SCRemoteSwitch::HeldBeyond(Segment& s)
{
    s.by->Update(m_nTick);
    return s.by->Beyond();
}

SCRemoteSwitch::Floor SCRemoteSwitch::MakeFloor()
{
    Floor f;
    for (auto& [name, a] : m_Addresses) {
        if (!a.wasShort || m_nTick - a.shortAt >= kShortTicks)
            continue;
        a.Update(m_nTick);
        if (a.load < f.first) {
            f.second = f.first;
            f.first = a.load;
            f.least = &a;
        } else if (a.load < f.second) {
            f.second = a.load;
        }
    }
    return f;
}

bool SCRemoteSwitch::TakeAtPace(Address& a, const Floor* floor)
{
    constexpr UINT kAboveReserve = (kAtPaceReserve + 1) * kAtPaceRefillTicks;
    bool take = m_nAtPace >= kAboveReserve;
    if (!take && m_nAtPace >= kAtPaceRefillTicks)
        take = floor ? floor->Below(a) : MakeFloor().Below(a);
    if (take) {
        m_nAtPace -= kAtPaceRefillTicks;
        a.served += 1;
        return true;
    }
    a.wasShort = true;
    a.shortAt = m_nTick;
    return false;
}

void SCRemoteSwitch::Prune()
{
    for (auto it = m_Addresses.begin(); it != m_Addresses.end();) {
        Address& a = it->second;
        a.Update(m_nTick);
        const bool whole = a.held == 0 && a.load < 0.5 && a.served < 0.5 && a.shortTerm.Full(kShortTerm) &&
                           a.steady.Full(kSteady) && a.volume.Full(kVolume);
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
    Address* a = TakeAddress(request.address);
    request.beyondPace = !a;
    auto [it, added] = m_Recent.try_emplace(request.name);
    Segment& s = it->second;
    if (added)
        s.sinceLast = kIntervalTicks;
    // A request beyond the pace waits for the next tick, where the credit of those beyond it goes
    // to the one held longest.
    if (a && s.sinceLast >= kIntervalTicks && TakeAtPace(*a, nullptr)) {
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
    s.heldAt = m_nTick;
    s.by = &m_Addresses[request.address];
    ++s.by->held;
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
    // Due: the segments whose second is over, each on a token of the shared credit of its kind: of
    // those at the pace the address that had the fewest switches of it over the last hour first
    // (then the one of the least load), of those beyond it (as the address is
    // now) the one held longest first. Only a credit with a token has requests due. What is held
    // kExpiryTicks and not due goes. Rested: those a second without a request since their last
    // switch.
    const bool atPaceTokens = m_nAtPace >= kAtPaceRefillTicks, beyondTokens = m_nBeyond >= kBeyondRefillTicks;
    std::vector<Segment*> atPace, beyond, old;
    std::vector<std::string> rested;
    for (auto it = m_Recent.begin(); it != m_Recent.end();) {
        Segment& s = it->second;
        s.sinceLast = std::min<UINT>(s.sinceLast + 1, kIntervalTicks);
        if (s.held) {
            if (s.sinceLast >= kIntervalTicks) {
                s.request.beyondPace = HeldBeyond(s);
                if (s.request.beyondPace ? beyondTokens : atPaceTokens)
                    (s.request.beyondPace ? beyond : atPace).push_back(&s);
                else if (!s.request.beyondPace)
                    TakeAtPace(*s.by, nullptr);  // none there: the address is marked short
            }
            if (m_nTick - s.heldAt >= kExpiryTicks)
                old.push_back(&s);
            ++it;
            continue;
        }
        if (!s.rested && s.sinceLast >= kIntervalTicks) {
            s.rested = true;
            rested.push_back(it->first);
        }
        it = s.rested ? m_Recent.erase(it) : std::next(it);
    }
    std::vector<Segment*> due;
    std::sort(atPace.begin(), atPace.end(), [](const Segment* a, const Segment* b) {
        return std::tie(a->by->served, a->by->load, a->heldSince) < std::tie(b->by->served, b->by->load, b->heldSince);
    });
    if (!atPace.empty()) {
        const Floor floor = MakeFloor();
        for (Segment* s : atPace)
            if (TakeAtPace(*s->by, &floor))
                due.push_back(s);
    }
    std::sort(beyond.begin(), beyond.end(),
              [](const Segment* a, const Segment* b) { return a->heldSince < b->heldSince; });
    for (Segment* s : beyond) {
        if (!TakeToken(m_nBeyond, kBeyondRefillTicks))
            break;
        due.push_back(s);
    }
    std::vector<SCSwitchRequest> requests, dropped;
    for (Segment* s : due) {
        s->sinceLast = 0;
        s->rested = false;
        requests.push_back(Release(*s));
    }
    for (Segment* s : old)
        if (s->held)
            dropped.push_back(Release(*s));
    if (m_Recent.empty() && m_nAtPace >= kAtPaceFull && m_nBeyond >= kBeyondFull) {
        Prune();
        if (m_Addresses.empty())
            m_Timer.Stop();
    }
    // Told after the bookkeeping: what they cause may bring new requests or drop others.
    for (const SCSwitchRequest& r : dropped)
        if (m_pSide)
            m_pSide->NotCarriedOut(r);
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
