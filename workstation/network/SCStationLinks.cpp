/*
 * Holds the outgoing connections to other stations and the listener's accepted ones, and turns
 * their events into archive rows, dial-up restarts and view refreshes. Build makes the outgoing
 * connections and has to run before Start, which starts their timers, resolves the allowed hosts
 * and opens the listener. From then on the owner passes timer ids to OnTimer, which offers them to
 * the purge, the admission, the switch pacing and the connections. A close is handled in two
 * stages: its callback reports it at once, while the list of accepted connections is purged later
 * from a timer.
 */
#include "workstation/network/SCStationLinks.h"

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

// m_Facts is a reference, so a facts object passed in must outlive the links. The listener's
// source goes to the admission as a callback, because the port is settled only once Listen has
// run.
SCStationLinks::SCStationLinks(SCStationHost& host, SCStationLinkSettings settings, const SCLinkFacts* facts)
    : m_Host(host), m_Settings(std::move(settings)), m_Facts(facts ? *facts : SCLinkFacts::System()), m_Listen(this),
      m_Admission(host, m_Facts, [this] { return ListenerSource(); })
{
    for (const std::string& entry : m_Settings.allowedStations)
        m_Admission.GetPeers().AddHostList(entry);
}

SCStationLinks::~SCStationLinks()
{
    m_PurgeTimer.Stop();
    m_ClosedTimer.Stop();
    m_Admission.Stop();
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
        // Past the range of their timer ids no more links are made; the host is still allowed.
        if (index < 0 && wstimer::kFirstOutgoingLink + m_Clients.GetCount() > wstimer::kLastOutgoingLink) {
            m_Admission.GetPeers().AddHost(host);
            continue;
        }
        if (index < 0) {
            auto* client = new SCClient(this, host);
            m_Clients.AddElem(client);
            // Ids follow the position in the list: the first connection gets kFirstOutgoingLink,
            // the third kFirstOutgoingLink + 2. The count is read after AddElem, hence the - 1;
            // the range check above uses the count before it and so tests the same id.
            client->m_Timer.Configure(window, wstimer::kFirstOutgoingLink - 1 + m_Clients.GetCount(), 1000,
                                      SCClient::kSupervisionPeriods);
            m_Admission.GetPeers().AddHost(host);
            index = static_cast<int>(m_Clients.GetCount() - 1);
        }
        SCClient* client = m_Clients.GetAt(static_cast<DWORD>(index));
        client->AddSegment(s->GetName());
    }
}

bool SCStationLinks::Start(int* error)
{
    for (DWORD i = 0; i < m_Clients.GetCount(); ++i) {
        LCWndTimer& t = m_Clients.GetAt(i)->m_Timer;
        t.Start();
        // One short of a full round, so the first tick completes it and supervision starts without
        // waiting out all kSupervisionPeriods.
        t.m_nCounter = t.m_nPeriods - 1;
    }
    m_Admission.GetPeers().Resolve();
    int code = 0;
    // A failed listen does not undo the steps above: the outgoing connections keep their timers,
    // and only the result and the error code tell the caller.
    const bool ok = m_Listen.Listen(m_Settings.stationAddress, m_Settings.listenPort, &code);
    if (error)
        *error = code;
    return ok;
}

void SCStationLinks::PrepareClose()
{
    m_Switch.Stop();
    for (DWORD i = 0; i < m_Clients.GetCount(); ++i)
        m_Clients.GetAt(i)->CloseSocket();
    m_Listen.Close();
}

bool SCStationLinks::OnTimer(UINT_PTR id)
{
    if (id == wstimer::kAcceptedPurge) {
        if (m_PurgeTimer.Tick(id)) {
            // Purging here rather than in OnServerClientClosed keeps that callback from purging
            // the very connection it was called for.
            m_PurgeTimer.Stop();
            m_Listen.m_Clients.Purge();
        }
        return true;
    }
    if (id == wstimer::kClientClosed) {
        if (m_ClosedTimer.Tick(id))
            m_ClosedTimer.Stop();
        return true;
    }
    if (m_Admission.OnTimer(id) || m_Switch.OnTimer(id))
        return true;
    bool handled = false;
    SCSrvClients& accepted = m_Listen.m_Clients;
    for (DWORD i = 0; i < accepted.GetCount(); ++i) {
        SCSrvClient* c = accepted.GetAt(i);
        if (c->m_Timer.m_nId != id)
            continue;
        handled = true;
        // When either check returns true, the rest is skipped for this connection: no tick is
        // counted and no keep-alive goes out.
        if (!c->CheckHandshake() && !c->CheckAcknowledged(m_Facts.UnacknowledgedMs(*c)) && c->m_Timer.Tick(id))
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
    // The pointer comes out of a window message, so it is looked up in the list before it is used;
    // one that is not found is ignored.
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
                 wstimer::kClientClosed, [&] { m_Host.OnStationClientLost(client); });
}

void SCStationLinks::OnServerClientConnected(SCSrvClient& client)
{
    client.m_dwAckSeq = 0;
    client.m_Timer.Configure(m_Host.GetLinkWindow(), m_Listen.m_Clients.NextTimerId(), 1000,
                             SCSrvClient::kKeepAlivePeriods);
    // Kept on the connection so that its close follows the same choice: if the opening got no row,
    // the close gets none either.
    client.m_bArchived = m_Admission.ArchiveAccepted(client.GetPeerAddress());
    if (client.m_bArchived)
        m_Host.PostStationEvent(Source(client), "Вх. подключение установлено");
    m_Host.RefreshActiveView();
}

void SCStationLinks::OnServerClientClosed(SCSrvClient& client)
{
    // Requests held by the pacing carry a raw pointer to their connection, so they go before the
    // timer that leads to the purge is started.
    m_Switch.DropFrom(&client);
    ArchiveClose(Source(client), client, client.m_bArchived, "Вх. закр. (", "Вх. подключение закрыто", m_PurgeTimer,
                 wstimer::kAcceptedPurge, [] {});
}

void SCStationLinks::ArchiveClose(const std::string& source, const SCSocket& link, bool archived,
                                  const char* withReason, const char* withoutReason, LCWndTimer& timer,
                                  UINT_PTR timerId, const std::function<void()>& then)
{
    const std::string reason = link.GetReason();
    if (archived)
        m_Host.PostStationEvent(source, reason.empty() ? std::string(withoutReason) : withReason + reason + ")");
    // Closes that come while the timer runs share its round. With 2 periods of 500 ms it is due
    // about a second after the first close, and a close 600 ms after the first is covered by the
    // same round; starting anew each time would let a series of closes put it off.
    if (!timer.IsRunning()) {
        timer.Configure(m_Host.GetLinkWindow(), timerId, 500, 2);
        timer.Start();
    }
    then();
    if (link.m_Peer.HasName())
        m_Host.RestartDialUpLink(link.m_Peer.m_strName);
    m_Host.RefreshActiveView();
}

bool SCStationLinks::Admit(const std::string& address, WORD port)
{
    // Only attached connections count towards the limits; a closed one may still be in the list
    // until the purge. With three in the list, one of them detached and one attached from this
    // address, all is 2 and same is 1.
    DWORD all = 0, same = 0;
    const SCSrvClients& accepted = m_Listen.m_Clients;
    for (DWORD i = 0; i < accepted.GetCount(); ++i)
        if (const SCSrvClient* c = accepted.GetAt(i); c->m_pOwner) {
            ++all;
            same += c->GetPeerAddress() == address;
        }
    return m_Admission.Admit(address, port, all, same);
}

std::string SCStationLinks::ListenerSource() const
{
    const std::string& address = m_Settings.stationAddress;
    // The port is the listener's, not the setting's, since a setting of 0 lets the system choose
    // it.
    return (address.empty() ? std::string("*") : address) + ":" + std::to_string(m_Listen.GetPort());
}

bool SCStationLinks::ArchiveSwitchRequest(const SCSrvClient& client, const std::string& message, bool beyondPace)
{
    return m_Admission.ArchiveSwitchRequest(client.GetPeerAddress(), PeerSource(client), message, beyondPace);
}

std::string SCStationLinks::PeerSource(const SCSrvClient& client)
{
    return Source(client) + " (" + client.m_Peer.m_strName + ")";
}

// The peer's name must already be set on the client, because an unnamed one matches nothing. Name,
// address and a finished handshake must all agree, and the age limit is inclusive: at 8999 ms
// without acknowledgement the older connection stays, at 9000 ms it is closed.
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
        if (!same || m_Facts.UnacknowledgedMs(*c) < kDeadPeerMs)
            continue;
        c->CloseWithReason("Заменено новым подключением");
    }
}
