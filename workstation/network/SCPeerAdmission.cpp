/*
 * Decides whether a new connection may be taken and which of the archive rows caused by peers are
 * written. A row is held to the per-minute budget of its sort, and most rows also need a token
 * from m_Rows, which all peers share. What a budget leaves out comes back through Summarize into
 * m_Pending, and a segment's resting state waits in m_Rested; Flush turns both into rows once
 * m_Rows has room. The counts in m_Activity decide whether an address asks for quiet or flood
 * tokens.
 */
#include "workstation/network/SCPeerAdmission.h"

#include <algorithm>
#include <utility>

#include "workstation/WSFrameTimerIds.h"

namespace {

std::string Period(uint64_t minutes)
{
    return minutes <= 1 ? std::string("за минуту") : "за " + std::to_string(minutes) + " мин.";
}

}  // namespace

// The budgets' callbacks capture this, so the object must stay where it was built. The budget of
// m_RestedRows needs no summary: its rows already wait in m_Rested, and the end of its minute only
// has to flush them.
SCPeerAdmission::SCPeerAdmission(SCStationHost& host, const SCLinkFacts& facts,
                                 std::function<std::string()> listenerSource)
    : m_Host(host), m_Facts(facts), m_ListenerSource(std::move(listenerSource)), m_Rows(wstimer::kPeerRows),
      m_RefusalRows(wstimer::kRefusalRows, kRefusalRowsPerMinute, Summarize(kRefusals)),
      m_ConnectionRows(wstimer::kConnectionRows, kArchivedPerMinuteInAll, Summarize(kConnections)),
      m_SwitchRows(wstimer::kSwitchRows, kSwitchRowsPerMinute, Summarize(kSwitchesLeftOut)),
      m_NotCarriedOut(wstimer::kUnswitchedRows, 0, Summarize(kNotCarriedOut)),
      m_RestedRows(wstimer::kRestedRows, 1, [this](const SCRowBudget::LeftOut&) { Flush(); })
{
    m_Rows.SetWaiting([this] { return HasWaiting(); }, [this] { Flush(); });
}

SCPeerAdmission::~SCPeerAdmission()
{
    Stop();
}

void SCPeerAdmission::Stop()
{
    m_Rows.Stop();
    m_RefusalRows.Stop();
    m_ConnectionRows.Stop();
    m_SwitchRows.Stop();
    m_NotCarriedOut.Stop();
    m_RestedRows.Stop();
}

bool SCPeerAdmission::OnTimer(UINT_PTR id)
{
    // The first budget that knows the id ends the search.
    return m_Rows.OnTimer(id) || m_RefusalRows.OnTimer(id) || m_ConnectionRows.OnTimer(id) ||
           m_SwitchRows.OnTimer(id) || m_NotCarriedOut.OnTimer(id) || m_RestedRows.OnTimer(id);
}

std::function<void(const SCRowBudget::LeftOut&)> SCPeerAdmission::Summarize(Summary which)
{
    return [this, which](const SCRowBudget::LeftOut& leftOut) {
        Pending& p = m_Pending[which];
        if (leftOut.empty())
            return;
        // Set only for the first count, so a summary that waits over several minutes reports the
        // whole span.
        if (p.counts.empty())
            p.startTick = m_Rows.GetTicks();
        for (const auto& [key, n] : leftOut)
            p.counts[key] += n;
        Flush();
        // Counts still present after the flush found no room; m_Rows is woken to try them again
        // later.
        if (HasWaiting())
            m_Rows.Wake(m_Host.GetLinkWindow());
    };
}

bool SCPeerAdmission::HasWaiting() const
{
    for (const Pending& p : m_Pending)
        if (!p.counts.empty())
            return true;
    return !m_Rested.empty();
}

void SCPeerAdmission::Flush()
{
    // Taking a row may end a budget's minute, whose end flushes again: that pass runs after this
    // one instead of inside its walk.
    if (m_bFlushing) {
        m_bFlushAgain = true;
        return;
    }
    m_bFlushing = true;
    do {
        m_bFlushAgain = false;
        FlushOnce();
    } while (m_bFlushAgain);
    m_bFlushing = false;
}

void SCPeerAdmission::FlushOnce()
{
    CWnd* window = m_Host.GetLinkWindow();
    for (int which = 0; which < kSummaries; ++which) {
        Pending& p = m_Pending[which];
        // The empty test comes first, so a summary with nothing to say takes no token.
        if (p.counts.empty() || !m_Rows.Take(window, SCPeerRows::Kind::Summary))
            continue;
        uint64_t total = 0, most = 0;
        std::string top;
        for (const auto& [key, n] : p.counts) {
            total += n;
            if (n > most) {
                most = n;
                top = key;
            }
        }
        // One address is named as the source; several are counted, the one with the most named.
        const bool one = p.counts.size() == 1 && !top.empty();
        // Refusals and connections are budgeted under an empty key, so their summaries name the
        // listener; switch counts are keyed by peer address and can name a single peer.
        const std::string source = one ? top : m_ListenerSource();
        const std::string several = p.counts.size() > 1 ? " (адресов: " + std::to_string(p.counts.size()) +
                                                              ", больше всего с " + top + ": " + std::to_string(most) + ")"
                                                        : std::string();
        // A begun minute counts as a whole one: 125 ticks after the first count gives 1 + 2 = 3
        // minutes.
        const std::string period = Period(1 + (m_Rows.GetTicks() - p.startTick) / 60);
        const std::string n = std::to_string(total);
        switch (which) {
        case kRefusals:
            m_Host.PostStationEvent(source, "Вх. подключения отклонены: ещё " + n + " " + period + " не архивированы");
            break;
        case kConnections:
            m_Host.PostStationEvent(source, "Вх. подключения: ещё " + n + " " + period + " не архивированы");
            break;
        case kSwitchesLeftOut:
            m_Host.PostStationEvent(source, "Удалённое управление: ещё " + n + " " + period + " не архивированы" + several);
            break;
        default:
            m_Host.PostStationEvent(source, "Удалённое управление: запросов не выполнено " + period + ": " + n + several);
            break;
        }
        // Clearing the counts also lets the next first count set a new startTick.
        p = {};
    }
    // CanTake only asks, so a segment's one row a minute is not spent while the shared rows have
    // no room. A segment whose own minute is used up is stepped over and keeps its row, without
    // holding back the others.
    for (auto it = m_Rested.begin(); it != m_Rested.end() && m_Rows.CanTake(SCPeerRows::Kind::Closing);) {
        if (!m_RestedRows.Take(window, it->first)) {
            ++it;
            continue;
        }
        m_Rows.Take(window, SCPeerRows::Kind::Closing);
        m_Host.PostStationEvent(it->second.first, it->second.second);
        it = m_Rested.erase(it);
    }
}

std::function<bool()> SCPeerAdmission::Gate(SCPeerRows::Kind kind, unsigned n)
{
    // The tokens are taken when the gate is called, not when it is made.
    return [this, kind, n] { return m_Rows.Take(m_Host.GetLinkWindow(), kind, n); };
}

SCPeerAdmission::Activity& SCPeerAdmission::ActivityOf(const std::string& address)
{
    const uint64_t now = m_Facts.NowMs();
    // Pruning comes before the lookup, so the entry returned by reference cannot be the one erased
    // here.
    Prune(now);
    Activity& a = m_Activity[address];
    // With a minute begun at 100000, a call at 170000 moves its counts to the last-minute fields,
    // while one at 220000 or later starts with both pairs at zero.
    if (a.start == 0 || now - a.start >= 2 * kRefusalArchiveMs)
        a = {now};
    else if (now - a.start >= kRefusalArchiveMs)
        a = {now, 0, 0, a.requests, a.connections};  // the minute before still counts
    return a;
}

SCPeerRows::Kind SCPeerAdmission::KindOf(const std::string& address)
{
    const Activity& a = ActivityOf(address);
    // The larger of the two minutes counts: 20 requests are still quiet, while 21 make the address
    // a flood for this minute and the following one.
    const bool quiet = std::max(a.requests, a.lastRequests) <= kQuietRequests &&
                       std::max(a.connections, a.lastConnections) <= kQuietConnections;
    return quiet ? SCPeerRows::Kind::Quiet : SCPeerRows::Kind::Flood;
}

void SCPeerAdmission::NoteRequest(const std::string& address)
{
    ++ActivityOf(address).requests;
}

// The names are resolved only when the row was written, so a peer that keeps knocking cannot cause
// a lookup with each attempt.
void SCPeerAdmission::OnPeerRefused(const std::string& address, WORD port)
{
    // The station may have a new address: its name is looked up again.
    if (ArchiveRefusal(address, port, "Вх. подключение отклонено: адрес не разрешён"))
        m_Peers.Resolve();
}

// The counts passed in do not include the new connection: with 63 attached one more is admitted,
// with 64 it is refused. The address check comes first, so a peer not allowed is archived as such
// even when the station is full.
bool SCPeerAdmission::Admit(const std::string& address, WORD port, DWORD acceptedInAll, DWORD acceptedFromAddress)
{
    if (!IsPeerAllowed(address)) {
        OnPeerRefused(address, port);
        return false;
    }
    if (acceptedInAll >= kMaxAccepted) {
        ArchiveRefusal(address, port, "Вх. подключение отклонено: подключений уже " + std::to_string(kMaxAccepted));
        return false;
    }
    if (acceptedFromAddress >= kMaxAcceptedPerAddress) {
        ArchiveRefusal(address, port,
                       "Вх. подключение отклонено: с адреса уже " + std::to_string(kMaxAcceptedPerAddress) + " подключений");
        return false;
    }
    return true;
}

void SCPeerAdmission::Prune(uint64_t now)
{
    // Addresses whose minute is over are forgotten, in one pass a minute: many addresses cost
    // no more than one each.
    if (now - m_nLastPrune < kRefusalArchiveMs)
        return;
    m_nLastPrune = now;
    for (auto i = m_Refused.begin(); i != m_Refused.end();)
        i = now - i->second >= kRefusalArchiveMs ? m_Refused.erase(i) : std::next(i);
    for (auto i = m_Accepted.begin(); i != m_Accepted.end();)
        i = now - i->second.start >= kRefusalArchiveMs ? m_Accepted.erase(i) : std::next(i);
    // Activity is kept for two minutes because KindOf still needs the counts of the minute before.
    for (auto i = m_Activity.begin(); i != m_Activity.end();)
        i = now - i->second.start >= 2 * kRefusalArchiveMs ? m_Activity.erase(i) : std::next(i);
}

bool SCPeerAdmission::ArchiveRefusal(const std::string& address, WORD port, const std::string& message)
{
    const uint64_t now = m_Facts.NowMs();
    Prune(now);
    auto it = m_Refused.find(address);
    // The age is checked again because Prune passes at most once a minute and may have left an
    // expired entry. A repeat within the minute returns before the budget and so is not in the
    // summary's count either.
    if (it != m_Refused.end() && now - it->second < kRefusalArchiveMs)
        return false;
    if (!m_RefusalRows.Take(m_Host.GetLinkWindow(), {}, Gate(SCPeerRows::Kind::Flood)))
        return false;
    // The time is noted only for a row really written; a refusal left out by the budget does not
    // silence the address's next one.
    m_Refused[address] = now;
    m_Host.PostStationEvent(address + ":" + std::to_string(port), message);
    return true;
}

bool SCPeerAdmission::ArchiveSwitchRequest(const std::string& address, const std::string& source,
                                           const std::string& message, bool beyondPace)
{
    // A request at the pace skips the budget and the shared tokens altogether, so its row is
    // written even when both are used up.
    if (beyondPace && !m_SwitchRows.Take(m_Host.GetLinkWindow(), address, Gate(KindOf(address))))
        return false;
    m_Host.PostStationEvent(source, message);
    return true;
}

void SCPeerAdmission::CountNotCarriedOut(const std::string& address)
{
    // This budget allows 0 rows a minute, so the result is of no interest: the call is made for
    // the count.
    m_NotCarriedOut.Take(m_Host.GetLinkWindow(), address);
}

void SCPeerAdmission::ArchiveRested(const std::string& segment, const std::string& source, const std::string& message)
{
    // A later state of the same segment replaces the waiting one, so just the latest is archived.
    m_Rested[segment] = {source, message};
    Flush();
    if (HasWaiting())
        m_Rows.Wake(m_Host.GetLinkWindow());
}

void SCPeerAdmission::CancelRested(const std::string& segment)
{
    m_Rested.erase(segment);
}

bool SCPeerAdmission::ArchiveAccepted(const std::string& address)
{
    // Counted before KindOf is asked, so the connection weighs in its own kind: the third in a
    // minute already asks for flood tokens.
    ++ActivityOf(address).connections;
    const uint64_t now = m_Facts.NowMs();
    ArchivedMinute& minute = m_Accepted[address];
    if (minute.count == 0 || now - minute.start >= kRefusalArchiveMs)
        minute = {now, 0};
    if (minute.count < kArchivedPerMinute) {
        // The count rises even when the budget then refuses the row, so it bounds attempts as well
        // as rows written.
        ++minute.count;
        // Its close is archived with it: its token is taken now.
        return m_ConnectionRows.Take(m_Host.GetLinkWindow(), {}, Gate(KindOf(address), 2));
    }
    // The ninth connection finds the count at 8 and may write the notice; the tenth finds 9 and
    // stays silent. When no token is free for the ninth, the notice is not tried again in that
    // minute.
    if (minute.count++ == kArchivedPerMinute && m_Rows.Take(m_Host.GetLinkWindow(), SCPeerRows::Kind::Flood))
        m_Host.PostStationEvent(address, "Вх. подключения с адреса: более " + std::to_string(kArchivedPerMinute) +
                                             " в минуту, до конца минуты не архивируются");
    return false;
}
