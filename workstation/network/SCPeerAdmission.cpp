#include "workstation/network/SCPeerAdmission.h"

#include <utility>

#include "workstation/WSFrameTimerIds.h"

namespace {

// The row of each key's count left out of the minute.
std::function<void(const SCRowBudget::LeftOut&)> Each(std::function<void(const std::string&, unsigned)> row)
{
    return [row = std::move(row)](const SCRowBudget::LeftOut& leftOut) {
        for (const auto& [key, n] : leftOut)
            row(key, n);
    };
}

}  // namespace

SCPeerAdmission::SCPeerAdmission(SCStationHost& host, const SCLinkFacts& facts,
                                 std::function<std::string()> listenerSource)
    : m_Host(host), m_Facts(facts), m_ListenerSource(std::move(listenerSource)),
      m_RefusalRows(wstimer::kRefusalRows, kRefusalRowsPerMinute,
                    Each([this](const std::string&, unsigned n) {
                        m_Host.PostStationEvent(m_ListenerSource(), "Вх. подключения отклонены: ещё " +
                                                                        std::to_string(n) + " за минуту не архивированы");
                    })),
      m_ConnectionRows(wstimer::kConnectionRows, kArchivedPerMinuteInAll,
                       Each([this](const std::string&, unsigned n) {
                           m_Host.PostStationEvent(m_ListenerSource(), "Вх. подключения: ещё " + std::to_string(n) +
                                                                           " за минуту не архивированы");
                       })),
      m_SwitchRows(wstimer::kSwitchRows, kSwitchRowsPerMinute, Each([this](const std::string& address, unsigned n) {
                       m_Host.PostStationEvent(address, "Удалённое управление: ещё " + std::to_string(n) +
                                                            " за минуту не архивированы");
                   })),
      m_NotCarriedOut(wstimer::kUnswitchedRows, 0, Each([this](const std::string& address, unsigned n) {
                          m_Host.PostStationEvent(address, "Удалённое управление: запросов не выполнено за минуту: " +
                                                               std::to_string(n));
                      })),
      m_RestedRows(wstimer::kRestedRows, 1, [this](const SCRowBudget::LeftOut& leftOut) {
          for (const auto& entry : leftOut)
              if (auto it = m_Rested.find(entry.first); it != m_Rested.end()) {
                  m_Host.PostStationEvent(it->second.first, it->second.second);
                  m_Rested.erase(it);
              }
      })
{
}

SCPeerAdmission::~SCPeerAdmission()
{
    Stop();
}

void SCPeerAdmission::Stop()
{
    m_RefusalRows.Stop();
    m_ConnectionRows.Stop();
    m_SwitchRows.Stop();
    m_NotCarriedOut.Stop();
    m_RestedRows.Stop();
}

void SCPeerAdmission::ArchiveRested(const std::string& segment, const std::string& source, const std::string& message)
{
    m_Rested.erase(segment);
    if (m_RestedRows.Take(m_Host.GetLinkWindow(), segment))
        m_Host.PostStationEvent(source, message);
    else
        m_Rested[segment] = {source, message};
}

void SCPeerAdmission::CancelRested(const std::string& segment)
{
    m_Rested.erase(segment);
}

void SCPeerAdmission::CountNotCarriedOut(const std::string& address)
{
    m_NotCarriedOut.Take(m_Host.GetLinkWindow(), address);
}

bool SCPeerAdmission::OnTimer(UINT_PTR id)
{
    return m_RefusalRows.OnTimer(id) || m_ConnectionRows.OnTimer(id) || m_SwitchRows.OnTimer(id) ||
           m_NotCarriedOut.OnTimer(id) || m_RestedRows.OnTimer(id);
}

void SCPeerAdmission::OnPeerRefused(const std::string& address, WORD port)
{
    // The station may have a new address: its name is looked up again.
    if (ArchiveRefusal(address, port, "Вх. подключение отклонено: адрес не разрешён"))
        m_Peers.Resolve();
}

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
}

bool SCPeerAdmission::ArchiveRefusal(const std::string& address, WORD port, const std::string& message)
{
    const uint64_t now = m_Facts.NowMs();
    Prune(now);
    auto it = m_Refused.find(address);
    if (it != m_Refused.end() && now - it->second < kRefusalArchiveMs)
        return false;
    if (!m_RefusalRows.Take(m_Host.GetLinkWindow()))
        return false;
    m_Refused[address] = now;
    m_Host.PostStationEvent(address + ":" + std::to_string(port), message);
    return true;
}

bool SCPeerAdmission::ArchiveSwitchRequest(const std::string& address, const std::string& source,
                                           const std::string& message)
{
    if (!m_SwitchRows.Take(m_Host.GetLinkWindow(), address))
        return false;
    m_Host.PostStationEvent(source, message);
    return true;
}

bool SCPeerAdmission::ArchiveAccepted(const std::string& address)
{
    const uint64_t now = m_Facts.NowMs();
    Prune(now);
    ArchivedMinute& minute = m_Accepted[address];
    if (minute.count == 0 || now - minute.start >= kRefusalArchiveMs)
        minute = {now, 0};
    if (minute.count < kArchivedPerMinute) {
        ++minute.count;
        return m_ConnectionRows.Take(m_Host.GetLinkWindow());
    }
    if (minute.count++ == kArchivedPerMinute)
        m_Host.PostStationEvent(address, "Вх. подключения с адреса: более " + std::to_string(kArchivedPerMinute) +
                                             " в минуту, до конца минуты не архивируются");
    return false;
}
