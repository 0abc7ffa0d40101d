#include "workstation/network/SCRemoteSwitch.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/WindowTimer.h"

namespace {

// The shared credit's token, when it is there.
bool TakeToken(uint64_t& credit, uint64_t cost)
{
    if (credit < cost)
        return false;
    credit -= cost;
    return true;
}

}  // namespace

bool SCRemoteSwitch::Credit::Pay(const Pace& pace, int units)
{
    const int64_t cost = int64_t{units} * pace.refillMs;
    if (!overdrawn && ms >= cost) {
        ms -= cost;
        return true;
    }
    // Beyond the pace: the credit goes down to its floor, so that an address asking on stays
    // beyond however its requests come.
    overdrawn = true;
    ms = std::max(ms - cost, int64_t{pace.floor} * pace.refillMs);
    return false;
}

void SCRemoteSwitch::Credit::Refill(const Pace& pace, uint64_t elapsed)
{
    const int64_t full = int64_t{pace.burst} * pace.refillMs;
    ms += static_cast<int64_t>(std::min<uint64_t>(elapsed, static_cast<uint64_t>(full - std::min(ms, full))));
    if (overdrawn && ms >= int64_t{pace.mark} * pace.refillMs)
        overdrawn = false;
}

void SCRemoteSwitch::HourCount::Add(uint64_t now)
{
    if (at.size() == kHourCountCap)
        at.pop_front();
    at.push_back(now);
}

void SCRemoteSwitch::HourCount::Forget(uint64_t now)
{
    while (!at.empty() && now - at.front() >= kHourMs)
        at.pop_front();
}

void SCRemoteSwitch::Credits::Refill(uint64_t elapsed)
{
    shortTerm.Refill(kShortTerm, elapsed);
    steady.Refill(kSteady, elapsed);
    volume.Refill(kVolume, elapsed);
}

void SCRemoteSwitch::Address::Update(uint64_t now)
{
    const uint64_t elapsed = now - at;
    if (elapsed == 0)
        return;
    at = now;
    Refill(elapsed);
    asked.Forget(now);
    given.Forget(now);
}

void SCRemoteSwitch::Least::Add(const Address& a)
{
    if (&a == least)
        return;
    const size_t n = a.asked.Count();
    if (n < first) {
        second = first;
        first = n;
        least = &a;
    } else if (n < second) {
        second = n;
    }
}

void SCRemoteSwitch::SetSide(SCRemoteSwitchSide* side)
{
    m_pSide = side;
    if (!m_pSide)
        Stop();
}

void SCRemoteSwitch::Bring(uint64_t now)
{
    if (!m_bStarted) {
        m_bStarted = true;
        m_nNow = now;
        m_nPruneAt = now + kPruneMs;
    }
    if (now <= m_nNow)
        return;
    const uint64_t elapsed = now - m_nNow;
    m_nNow = now;
    m_nAtPace = std::min<uint64_t>(m_nAtPace + elapsed, uint64_t{kAtPaceBurst} * kAtPaceRefillMs);
    m_nBeyond = std::min<uint64_t>(m_nBeyond + elapsed, uint64_t{kBeyondBurst} * kBeyondRefillMs);
    if (now >= m_nPruneAt) {
        m_nPruneAt = now + kPruneMs;
        Prune();
    }
}

SCRemoteSwitch::Address* SCRemoteSwitch::TakeAddress(const std::string& address)
{
    auto [it, added] = m_Addresses.try_emplace(address);
    Address* a = &it->second;
    if (added) {
        a->at = m_nNow;
        a->shortTerm.Fill(kShortTerm);
        a->steady.Fill(kSteady);
        a->volume.Fill(kVolume);
    } else {
        a->Update(m_nNow);
    }
    a->asked.Add(m_nNow);
    // A request within a second of the last one counted is one switching time with it.
    const bool newTime = !a->counted || m_nNow - a->lastCounted >= kIntervalMs;
    if (newTime) {
        a->counted = true;
        a->lastCounted = m_nNow;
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
    // The credits alone brought up to now: what it asked stays as it is.
    Credits credits = it->second;
    credits.Refill(std::max(m_nNow, TimerClockNow()) - it->second.at);
    return credits.Beyond();
}

bool SCRemoteSwitch::HeldBeyond(Segment& s)
{
    s.by->Update(m_nNow);
    return s.by->Beyond();
}

SCRemoteSwitch::Line SCRemoteSwitch::MakeLine()
{
    Line line;
    for (auto& [name, a] : m_Addresses) {
        const bool refused = a.RefusedWithin(m_nNow), recent = a.AskedWithin(m_nNow);
        if (!refused && !recent)
            continue;
        a.asked.Forget(m_nNow);
        if (refused)
            line.refused.Add(a);
        if (recent)
            line.recent.Add(a);
    }
    return line;
}

bool SCRemoteSwitch::TakeAtPace(Address& a, const Line* line)
{
    const bool take = m_nAtPace >= kAboveReserveMs ||
                      (m_nAtPace >= kAtPaceRefillMs && (line ? line->Before(a) : MakeLine().Before(a)));
    if (!take) {
        a.refused = true;
        a.refusedAt = m_nNow;
        return false;
    }
    m_nAtPace -= kAtPaceRefillMs;
    a.given.Add(m_nNow);
    return true;
}

void SCRemoteSwitch::Prune()
{
    for (auto it = m_Addresses.begin(); it != m_Addresses.end();) {
        Address& a = it->second;
        a.Update(m_nNow);
        const bool whole =
            a.held == 0 && a.asked.Count() == 0 && a.given.Count() == 0 && !a.RefusedWithin(m_nNow) && a.Full();
        it = whole ? m_Addresses.erase(it) : std::next(it);
    }
}

void SCRemoteSwitch::Request(CWnd* window, SCSwitchRequest request)
{
    if (!m_pSide)
        return;
    Bring(TimerClockNow());
    Address* a = TakeAddress(request.address);
    request.beyondPace = !a;
    // Passed on at once or not at all: the station that owns the segment paces it.
    if (request.relay) {
        const bool now = a ? TakeAtPace(*a, nullptr) : TakeToken(m_nBeyond, kBeyondRefillMs);
        if (now)
            m_pSide->CarryOut(request);
        else
            m_pSide->NotCarriedOut(request);
        return;
    }
    if (!m_Timer.IsRunning()) {
        m_Timer.Configure(window, m_nId, kTickMs, 1);
        m_Timer.Start();
    }
    // Without a window nothing can be held: carried out at once.
    if (!m_Timer.IsRunning()) {
        m_pSide->CarryOut(request);
        return;
    }
    Segment& s = m_Recent[request.name];
    // A request beyond the pace waits for the next tick, where the credit of those beyond it goes
    // to the one held longest.
    if (a && s.Free(m_nNow) && TakeAtPace(*a, nullptr)) {
        Drop(s);  // this later one takes its place
        s.switched = true;
        s.switchedAt = m_nNow;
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
    s.heldAt = m_nNow;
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
    Bring(TimerClockNow());
    // What is held 10 s goes. Due: the segments whose second is over, of those at the pace in the
    // order of the shared credit, of those beyond it (as the address is now) the one held longest
    // first, each on a token of its kind. Rested: those a second without a request since their
    // last switch.
    // Only a credit with a token has requests due; without one those at the pace are refused.
    const bool atPaceToken = m_nAtPace >= kAtPaceRefillMs, beyondToken = m_nBeyond >= kBeyondRefillMs;
    std::vector<Segment*> atPace, beyond;
    std::vector<SCSwitchRequest> dropped, requests;
    std::vector<std::string> rested;
    for (auto it = m_Recent.begin(); it != m_Recent.end();) {
        Segment& s = it->second;
        if (s.held && m_nNow - s.heldAt >= kExpiryMs)
            dropped.push_back(Release(s));
        const bool free = s.Free(m_nNow);
        if (s.held) {
            if (free) {
                s.request.beyondPace = HeldBeyond(s);
                if (s.request.beyondPace ? beyondToken : atPaceToken)
                    (s.request.beyondPace ? beyond : atPace).push_back(&s);
                else if (!s.request.beyondPace)
                    TakeAtPace(*s.by, nullptr);
            }
            ++it;
            continue;
        }
        if (s.switched && free)
            rested.push_back(it->first);
        it = free ? m_Recent.erase(it) : std::next(it);
    }
    std::vector<Segment*> due;
    if (!atPace.empty()) {
        std::sort(atPace.begin(), atPace.end(), [](const Segment* a, const Segment* b) {
            return std::make_tuple(a->by->asked.Count(), a->by->given.Count(), a->heldSince) <
                   std::make_tuple(b->by->asked.Count(), b->by->given.Count(), b->heldSince);
        });
        // Once the credit is down to its reserve, those that wait now stand in the line with
        // those refused lately.
        Line line;
        bool made = false;
        for (Segment* s : atPace) {
            if (!made && m_nAtPace < kAboveReserveMs) {
                line = MakeLine();
                for (Segment* d : atPace)
                    line.refused.Add(*d->by);
                made = true;
            }
            if (TakeAtPace(*s->by, made ? &line : nullptr))
                due.push_back(s);
        }
    }
    std::sort(beyond.begin(), beyond.end(),
              [](const Segment* a, const Segment* b) { return a->heldSince < b->heldSince; });
    for (Segment* s : beyond) {
        if (!TakeToken(m_nBeyond, kBeyondRefillMs))
            break;
        due.push_back(s);
    }
    for (Segment* s : due) {
        s->switched = true;
        s->switchedAt = m_nNow;
        requests.push_back(Release(*s));
    }
    if (m_Recent.empty())
        m_Timer.Stop();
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
    m_bStarted = false;
    m_nAtPace = uint64_t{kAtPaceBurst} * kAtPaceRefillMs;
    m_nBeyond = uint64_t{kBeyondBurst} * kBeyondRefillMs;
}

size_t SCRemoteSwitch::GetHeldCount() const
{
    size_t n = 0;
    for (const auto& entry : m_Recent)
        n += entry.second.held;
    return n;
}
