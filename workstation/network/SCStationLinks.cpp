#include "workstation/network/SCStationLinks.h"

#include <chrono>
#include <cstdio>

#include "bus/core/LCPTPIPSegment.h"

namespace {

std::string Source(const SCSocket& s)
{
    return s.GetPeerAddress() + ":" + std::to_string(s.GetPeerPort());
}

std::string ClientSource(const SCClient& c)
{
    return Source(c) + " (" + c.m_strHost + ")";
}

}  // namespace

SCStationLinks::SCStationLinks(SCStationHost& host, SCStationLinkSettings settings)
    : m_Clock([] {
          return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
      }),
      m_Unacknowledged([](const SCSrvClient& c) { return c.UnacknowledgedMs(); }), m_Host(host),
      m_Settings(std::move(settings)), m_Listen(this),
      m_RefusalRows(SCLINK_TIMER_REFUSALS, kRefusalRowsPerMinute,
                    [this](const std::string&, unsigned n) {
                        m_Host.PostStationEvent(ListenerSource(), "Вх. подключения отклонены: ещё " + std::to_string(n) +
                                                                      " за минуту не архивированы");
                    }),
      m_ConnectionRows(SCLINK_TIMER_CONNECTION_ROWS, kArchivedPerMinuteInAll,
                       [this](const std::string&, unsigned n) {
                           m_Host.PostStationEvent(ListenerSource(), "Вх. подключения: ещё " + std::to_string(n) +
                                                                         " за минуту не архивированы");
                       }),
      m_SwitchRows(SCLINK_TIMER_SWITCH_ROWS, kSwitchRowsPerMinute, [this](const std::string& address, unsigned n) {
          m_Host.PostStationEvent(address, "Удалённое управление: ещё " + std::to_string(n) +
                                               " за минуту не архивированы");
      })
{
    for (const std::string& entry : m_Settings.allowedStations)
        m_Peers.AddHostList(entry);
}

SCStationLinks::~SCStationLinks()
{
    m_PurgeTimer.Stop();
    m_ClosedTimer.Stop();
    m_RefusalRows.Stop();
    m_ConnectionRows.Stop();
    m_SwitchRows.Stop();
    m_Switch.Stop();
    PrepareClose();
}

void SCStationLinks::Build(LCPTPIPSegments& segments)
{
    CWnd* window = m_Host.GetLinkWindow();
    for (DWORD i = 0; i < segments.GetCount(); ++i) {
        const LCPTPIPSegment* s = segments.GetSegment(i);
        if (!s || s->GetSerial() != 0 || s->GetRemoteStation().empty())
            continue;
        const std::string& host = s->GetRemoteStation();
        int index = m_Clients.FindByHost(host);
        if (index < 0) {
            auto* client = new SCClient(this, host);
            m_Clients.AddElem(client);
            client->m_Timer.Configure(window, SCLINK_TIMER_FIRST_CLIENT - 1 + m_Clients.GetCount(), 1000,
                                      SCClient::kSupervisionPeriods);
            m_Peers.AddHost(host);
            index = static_cast<int>(m_Clients.GetCount() - 1);
        }
        SCClient* client = m_Clients.GetAt(static_cast<DWORD>(index));
        if (client->m_Segments.FindStr(s->GetName().c_str()) == LCMEM_NOT_FOUND)
            client->m_Segments.InsStr(client->m_Segments.GetCount(), s->GetName().c_str(), 1);
    }
}

bool SCStationLinks::Start(int* error)
{
    for (DWORD i = 0; i < m_Clients.GetCount(); ++i) {
        LCWndTimer& t = m_Clients.GetAt(i)->m_Timer;
        t.Start();
        t.m_nCounter = t.m_nPeriods - 1;
    }
    m_Peers.Resolve();
    int code = 0;
    const bool ok = m_Listen.Listen(m_Settings.stationAddress, m_Settings.listenPort, &code);
    if (error)
        *error = code;
    return ok;
}

void SCStationLinks::PrepareClose()
{
    for (DWORD i = 0; i < m_Clients.GetCount(); ++i)
        m_Clients.GetAt(i)->CloseSocket();
    m_Listen.Close();
}

bool SCStationLinks::OnTimer(UINT_PTR id)
{
    if (id == SCLINK_TIMER_PURGE) {
        if (m_PurgeTimer.Tick(id)) {
            m_PurgeTimer.Stop();
            m_Listen.m_Clients.Purge();
        }
        return true;
    }
    if (id == SCLINK_TIMER_CLIENT_CLOSED) {
        if (m_ClosedTimer.Tick(id))
            m_ClosedTimer.Stop();
        return true;
    }
    if (m_RefusalRows.OnTimer(id) || m_ConnectionRows.OnTimer(id) || m_SwitchRows.OnTimer(id) || m_Switch.OnTimer(id))
        return true;
    bool handled = false;
    SCSrvClients& accepted = m_Listen.m_Clients;
    for (DWORD i = 0; i < accepted.GetCount(); ++i) {
        SCSrvClient* c = accepted.GetAt(i);
        if (c->m_Timer.m_nId != id)
            continue;
        handled = true;
        if (!c->CheckHandshake() && !c->CheckAcknowledged(m_Unacknowledged) && c->m_Timer.Tick(id))
            c->KeepAlive();
    }
    for (DWORD i = 0; i < m_Clients.GetCount(); ++i) {
        SCClient* c = m_Clients.GetAt(i);
        if (c->m_Timer.m_nId != id)
            continue;
        handled = true;
        if (c->m_Timer.Tick(id))
            c->Supervise();
    }
    return handled;
}

void SCStationLinks::OnConnectRequest(LPARAM lParam)
{
    auto* client = reinterpret_cast<SCClient*>(lParam);
    if (m_Clients.FindElem(client) == 0xFFFFFFFF)
        return;
    if (!client->ConnectStored()) {
        if (CWnd* w = m_Host.GetLinkWindow())
            PostMessage(w->GetSafeHwnd(), WM_STATION_CONNECT_FAILED, 0, lParam);
    }
}

void SCStationLinks::OnClientConnected(SCClient& client)
{
    if (!client.m_bConnected)
        return;
    m_Host.PostStationEvent(ClientSource(client), "Исх. подключение установлено");
    m_Host.OnStationClientConnected(client);
    m_Host.RefreshActiveView();
}

void SCStationLinks::OnClientClosed(SCClient& client)
{
    ArchiveClose(ClientSource(client), client, true, "Ис. закр. (", "Исх. подключение закрыто", m_ClosedTimer,
                 SCLINK_TIMER_CLIENT_CLOSED, [&] { m_Host.OnStationClientLost(client); });
}

void SCStationLinks::OnServerClientConnected(SCSrvClient& client)
{
    client.m_dwAckSeq = 0;
    client.m_Timer.Configure(m_Host.GetLinkWindow(), m_Listen.m_Clients.NextTimerId(), 1000,
                             SCSrvClient::kKeepAlivePeriods);
    client.m_bArchived = ArchiveAccepted(client.GetPeerAddress());
    if (client.m_bArchived)
        m_Host.PostStationEvent(Source(client), "Вх. подключение установлено");
    m_Host.RefreshActiveView();
}

void SCStationLinks::OnServerClientClosed(SCSrvClient& client)
{
    ArchiveClose(Source(client), client, client.m_bArchived, "Вх. закр. (", "Вх. подключение закрыто", m_PurgeTimer,
                 SCLINK_TIMER_PURGE, [] {});
}

void SCStationLinks::ArchiveClose(const std::string& source, const SCSocket& link, bool archived,
                                  const char* withReason, const char* withoutReason, LCWndTimer& timer,
                                  UINT_PTR timerId, const std::function<void()>& then)
{
    const std::string reason = link.GetReason();
    if (archived)
        m_Host.PostStationEvent(source, reason.empty() ? std::string(withoutReason) : withReason + reason + ")");
    if (!timer.IsRunning()) {
        timer.Configure(m_Host.GetLinkWindow(), timerId, 500, 2);
        timer.Start();
    }
    then();
    if (link.m_Peer.HasName())
        m_Host.RestartDialUpLink(link.m_Peer.m_strName);
    m_Host.RefreshActiveView();
}

void SCStationLinks::OnPeerRefused(const std::string& address, WORD port)
{
    // The station may have a new address: its name is looked up again.
    if (ArchiveRefusal(address, port, "Вх. подключение отклонено: адрес не разрешён"))
        m_Peers.Resolve();
}

bool SCStationLinks::Admit(const std::string& address, WORD port)
{
    if (!IsPeerAllowed(address)) {
        OnPeerRefused(address, port);
        return false;
    }
    DWORD all = 0, same = 0;
    const SCSrvClients& accepted = m_Listen.m_Clients;
    for (DWORD i = 0; i < accepted.GetCount(); ++i)
        if (const SCSrvClient* c = accepted.GetAt(i); c->m_pOwner) {
            ++all;
            same += c->GetPeerAddress() == address;
        }
    if (all >= kMaxAccepted) {
        ArchiveRefusal(address, port, "Вх. подключение отклонено: подключений уже " + std::to_string(kMaxAccepted));
        return false;
    }
    if (same >= kMaxAcceptedPerAddress) {
        ArchiveRefusal(address, port,
                       "Вх. подключение отклонено: с адреса уже " + std::to_string(kMaxAcceptedPerAddress) + " подключений");
        return false;
    }
    return true;
}

void SCStationLinks::Prune(uint64_t now)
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

bool SCStationLinks::ArchiveRefusal(const std::string& address, WORD port, const std::string& message)
{
    const uint64_t now = m_Clock();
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

std::string SCStationLinks::ListenerSource() const
{
    const std::string& address = m_Settings.stationAddress;
    return (address.empty() ? std::string("*") : address) + ":" + std::to_string(m_Listen.GetPort());
}

bool SCStationLinks::ArchiveSwitchRequest(const SCSrvClient& client, const std::string& message)
{
    if (!m_SwitchRows.Take(m_Host.GetLinkWindow(), client.GetPeerAddress()))
        return false;
    m_Host.PostStationEvent(Source(client) + " (" + client.m_Peer.m_strName + ")", message);
    return true;
}

void SCStationLinks::OnServerHandshake(SCSrvClient& client)
{
    SCSrvClients& accepted = m_Listen.m_Clients;
    for (DWORD i = 0; i < accepted.GetCount(); ++i) {
        SCSrvClient* c = accepted.GetAt(i);
        // A station may hold two live connections here (two host texts naming this station): only
        // a dead one is replaced.
        const bool same = c != &client && c->m_pOwner && c->m_bHandshake && client.m_Peer.HasName() &&
                          c->GetPeerAddress() == client.GetPeerAddress() &&
                          c->m_Peer.IsNamed(client.m_Peer.m_strName.c_str());
        if (!same || m_Unacknowledged(*c) < kDeadPeerMs)
            continue;
        c->CloseWithReason("Заменено новым подключением");
    }
}

bool SCStationLinks::ArchiveAccepted(const std::string& address)
{
    const uint64_t now = m_Clock();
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
