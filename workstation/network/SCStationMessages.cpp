/*
 * Translates between the string messages of the station links and the segments behind
 * SCSegmentSide. Packets from both kinds of connection go through Walk, which cuts them into
 * messages for the handler of that side. A peer's switching request is checked, given to the
 * remote switch pacing, and comes back through MayCarryOut and CarryOut, where it is either
 * relayed to the station that owns the segment or archived and carried out here. m_SwitchRows
 * remembers per segment what the archive last said, so that a row left out can be written when the
 * switching rests.
 */
#include "workstation/network/SCStationMessages.h"

#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "workstation/network/SCHandover.h"
#include "workstation/network/SCNetSettings.h"
#include "workstation/network/SCStationLinks.h"

namespace {

// Items after each word; a message whose items are not all in the packet ends the walk.
struct WordRow {
    const char* word;
    DWORD items;
};
// Words that neither dispatcher acts on still need their row: it makes Walk pass over their items.
// Without it, the item of InvalidSegmentName would be read as the next word, and a segment named
// like a command would be taken for one.
constexpr WordRow kWords[] = {{"HSQuestion", 4},        {"HSAnswer", 2},          {"AddSegment", 1},
                              {"DelSegment", 1},        {"SegmentStateSet", 2},   {"SegmentStateChange", 4},
                              {"InvalidSegmentName", 1}, {"ConnectAcknowlege", 1}};

const WordRow* KnownWord(std::string_view word)
{
    for (const WordRow& row : kWords)
        if (word == row.word)
            return &row;
    return nullptr;
}

// Copies n strings from the cursor on and moves past them; false when fewer are left.
bool Take(LCASTR::Cursor& c, DWORD n, std::vector<std::string>& out)
{
    if (c.GetLeft() < n)
        return false;
    for (DWORD k = 0; k < n; ++k, c.Next())
        out.emplace_back(c.Get());
    return true;
}

// A handover message from its word on: the items before the count K, K, then the K names it
// carries. Only its own strings are read; false when the packet ends before them.
bool TakeHandover(LCASTR::Cursor& c, DWORD countAt, std::vector<std::string>& message)
{
    message.clear();
    unsigned k = 0;
    // The word itself counts as the first string, so countAt is the index of K. For SetMaster, a,
    // b, 2, n1, n2 with countAt 3, the first Take reads four strings, K is 2, and the second Take
    // reads n1 and n2. A K larger than what is left fails before any name is copied.
    return Take(c, countAt + 1, message) && SCHandover::ScanCount(message.back(), k) && Take(c, k, message);
}

}  // namespace

void SCStationMessages::Walk(const LCASTR& s, const std::function<bool()>& alive,
                             const std::function<void(const std::string&, const std::vector<std::string>&)>& act)
{
    // One pass over the strings: each message costs its own length.
    std::string word;
    std::vector<std::string> items;
    // A handler may close the connection, so alive is asked again before each message and the rest
    // of the packet is then dropped. A string that is no known word is skipped singly, and the
    // walk goes on with the next one.
    for (LCASTR::Cursor c(s); !c.AtEnd() && alive();) {
        const std::string_view text = c.Get();
        if (const WordRow* row = KnownWord(text)) {
            // GetLeft counts the current word too. HSQuestion followed by only three strings gives
            // 4 - 1 = 3, less than its 4 items, and the walk ends without acting on a partial
            // message.
            if (c.GetLeft() - 1 < row->items)
                return;
            word = text;
            c.Next();
            items.clear();
            Take(c, row->items, items);
            act(word, items);
            continue;
        }
        const bool set = text == "SetMaster";
        if (!m_pHandover || (!set && text != "DenyMaster")) {
            c.Next();
            continue;
        }
        if (!TakeHandover(c, set ? 3 : 2, items))
            return;
        m_pHandover->OnFlood(items, set);
    }
}

SCStationMessages::SCStationMessages(SCStationLinks& links, SCNetSettings& net, SCSegmentSide& side,
                                     SCHandover* handover)
    : m_Links(links), m_Net(net), m_Side(side), m_pHandover(handover)
{
    // The pacing calls back into this object from now on, so the links must outlive it; the
    // destructor takes the registration back through the same links.
    m_Links.GetRemoteSwitch().SetSide(this);
}

SCStationMessages::~SCStationMessages()
{
    m_Links.GetRemoteSwitch().SetSide(nullptr);
}

bool SCStationMessages::MayCarryOut(const SCSwitchRequest& r)
{
    // The checks of OnSegmentStateSet are made again because a held request may find things
    // changed: the connection detached, the subscription gone, or the segment turned from own to
    // mirror or back. The null test on the connection has to come first, since IsSegmentSubscribed
    // reads null as any connection.
    SCSegmentInfo info;
    if (!r.from || !r.from->m_pOwner || !IsSegmentSubscribed(r.name, r.from) || !m_Side.FindSegment(r.name, info) ||
        info.mirror != r.relay)
        return false;
    return r.relay || (m_Net.modeFlags & SCNET_MODE_EXECUTE_REMOTE);
}

void SCStationMessages::CarryOut(const SCSwitchRequest& r)
{
    // A relayed request gets no row here; the archive rows are for this station's own segments.
    if (r.relay) {
        ForwardSegmentStateSet(r.name, r.on ? "On" : "Off");
        return;
    }
    // The switch is archived before its effect, whose own event follows.
    const std::string source = SCStationLinks::PeerSource(*r.from);
    SwitchRows& rows = m_SwitchRows[r.name];
    if (m_Links.ArchiveSwitchRequest(*r.from, SwitchMessage(r.name, r.on), r.beyondPace)) {
        rows.lastArchived = r.on;
        rows.owed = false;
    } else {
        // A row is owed only if the archive's last one names the other state. After an archived
        // On, an Off that is left out is owed; if an On follows and is left out too, the archive
        // is right again, nothing is owed and the pending rest is cancelled below.
        rows.owed = rows.lastArchived != static_cast<int>(r.on);
        rows.owedOn = r.on;
        rows.owedSource = source;
    }
    if (!rows.owed)
        m_Links.GetAdmission().CancelRested(r.name);
    m_Side.SwitchOwnSegment(r.name, r.on);
}

void SCStationMessages::OnOwnSwitch(const std::string& name)
{
    m_Links.GetRemoteSwitch().DropHeld(name);
    // The operator's row is the segment's last now: a row owed for a switch from outside would
    // contradict it, and the next one left out is owed whatever it names.
    if (auto it = m_SwitchRows.find(name); it != m_SwitchRows.end()) {
        it->second.owed = false;
        it->second.lastArchived = -1;
    }
    m_Links.GetAdmission().CancelRested(name);
}

void SCStationMessages::NotCarriedOut(const SCSwitchRequest& r)
{
    // Relayed requests are left out of the count, as they are out of the archive.
    if (!r.relay && r.from)
        m_Links.GetAdmission().CountNotCarriedOut(r.from->GetPeerAddress());
}

void SCStationMessages::Rested(const std::string& name)
{
    auto it = m_SwitchRows.find(name);
    if (it == m_SwitchRows.end() || !it->second.owed)
        return;
    SwitchRows& rows = it->second;
    // The last row of the segment names the state the switching left it in.
    m_Links.GetAdmission().ArchiveRested(name, rows.owedSource, SwitchMessage(name, rows.owedOn));
    // Recorded as archived, so that a later switch to the same state that is left out owes no
    // second row.
    rows.lastArchived = rows.owedOn;
    rows.owed = false;
}

std::string SCStationMessages::SwitchMessage(const std::string& name, bool on)
{
    return "Удалённое управление: " + name + (on ? " - вкл." : " - выкл.");
}

const char* SCStationMessages::ReportClass(LONG kind, LONG state)
{
    // One mask per kind, one bit per state; a set bit means Alarm. For kind 2 bits 0 and 2 are
    // set, so state 2 gives Alarm and state 1 gives Norm.
    static constexpr unsigned kAlarmStates[] = {
        (1u << 0) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6),
        (1u << 0) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8),
        (1u << 0) | (1u << 2),
    };
    // The range check also guards the array index and the shift, which is undefined for 32 or more
    // on a 32-bit value.
    if (kind < 0 || kind > 2 || state < 0 || state > 31)
        return "Norm";
    return (kAlarmStates[kind] >> state) & 1 ? "Alarm" : "Norm";
}

const char* SCStationMessages::ReportKind(LONG kind)
{
    static constexpr const char* kKinds[] = {"Dev", "In", "Out"};
    return kind >= 0 && kind <= 2 ? kKinds[kind] : "";
}

void SCStationMessages::SendHandshake(SCClient& client)
{
    // Queued as one message, so that it leaves as one packet.
    const SCNetIdentity& master = m_Net.master;
    LCASTR m(SCCmdTrans::kBlockStep);
    // HSQuestion is read with exactly four items, so a station that knows no master still passes
    // both master items, the priority as an empty string. The receiver takes an empty master name
    // as none announced.
    SCCmdTrans::MakeMessage(m, {"HSQuestion", m_Net.own.m_strName, m_Net.own.m_strPriority, master.m_strName,
                                master.HasName() ? master.m_strPriority : std::string()});
    for (LCASTR::Cursor c(client.m_Segments); !c.AtEnd(); c.Next()) {
        m.InsStr(m.GetCount(), "AddSegment", 1);
        m.InsStr(m.GetCount(), c.Get(), 1);
    }
    client.Send(m);
}

void SCStationMessages::OnServerPacket(SCSrvClient& client, const LCASTR& s)
{
    // A connection without an owner is detached, which ends the walk even in the middle of a
    // packet.
    Walk(s, [&] { return client.m_pOwner != nullptr; }, [&](const std::string& word, const std::vector<std::string>& items) {
        SCSegmentInfo info;
        if (word == "AddSegment") {
            if (!m_Side.FindSegment(items[0], info)) {
                client.Send({"InvalidSegmentName", items[0]});
                return;
            }
            client.AddSegment(items[0]);
            // A new subscriber gets the current state at once instead of waiting for the next
            // change.
            SendSegmentStateChange(client, items[0]);
        } else if (word == "DelSegment") {
            if (m_Side.FindSegment(items[0], info))
                client.RemoveSegment(items[0].c_str());
            else
                client.Send({"InvalidSegmentName", items[0]});
        } else if (word == "HSQuestion") {
            client.OnHandshake(items[0].c_str(), items[1].c_str());
            client.Send({"HSAnswer", m_Net.own.m_strName, m_Net.own.m_strPriority});
            if (m_pHandover) {
                SCNetIdentity announced;
                if (!items[2].empty())
                    announced.Set(items[2].c_str(), items[3].c_str());
                m_pHandover->DecideMaster(announced);
            }
        } else if (word == "SegmentStateSet") {
            // Noted before any check, so that requests refused further on count for the address as
            // well.
            m_Links.GetAdmission().NoteRequest(client.GetPeerAddress());
            OnSegmentStateSet(client, items[0], items[1]);
        }
    });
}

void SCStationMessages::OnSegmentStateSet(SCSrvClient& client, const std::string& name, const std::string& onOff)
{
    SCSegmentInfo info;
    // Only the exact words On and Off pass. This and the refusals below are silent: the peer gets
    // no reply.
    if ((onOff != "On" && onOff != "Off") || !m_Side.FindSegment(name, info))
        return;
    // Only a peer that watches the segment may switch it.
    if (!IsSegmentSubscribed(name, &client))
        return;
    if (!info.mirror && !(m_Net.modeFlags & SCNET_MODE_EXECUTE_REMOTE))
        return;
    // A mirror's request is marked as relay. The address is passed besides the pointer, as a value
    // of the request's own.
    m_Links.GetRemoteSwitch().Request(m_Links.GetHost().GetLinkWindow(),
                                      {name, onOff == "On", info.mirror, &client, client.GetPeerAddress()});
}

void SCStationMessages::OnClientPacket(SCClient& client, const LCASTR& s)
{
    m_Side.LoadUncheckedSegments();
    Walk(s, [&] { return client.m_bConnected; }, [&](const std::string& word, const std::vector<std::string>& items) {
        if (word == "HSAnswer") {
            // The name set here is what the links later use to restart the dial-up link when this
            // connection closes.
            client.m_Peer.Set(items[0].c_str(), items[1].c_str());
            return;
        }
        if (word != "SegmentStateChange")
            return;
        // The class and kind words of the report, items 1 and 2, are not used; the kind comes from
        // this station's own segment. The upper limit matters where unsigned long has 64 bits:
        // 4294967296 would otherwise become state 0 in the cast to DWORD. For an input, kind 1,
        // states above 8 are dropped too.
        unsigned long state = 0;
        SCSegmentInfo info;
        // Only for a mirror this connection serves; a local segment is never set from outside.
        if (std::sscanf(items[3].c_str(), "%lu", &state) != 1 || state > 0xFFFFFFFFul ||
            !client.HasSegment(items[0]) || !m_Side.FindSegment(items[0], info) ||
            !info.mirror || (info.kind == 1 && state > 8))
            return;
        m_Side.SetMirrorState(items[0], static_cast<DWORD>(state), true);
    });
}

void SCStationMessages::OnClientLost(SCClient& client)
{
    for (LCASTR::Cursor c(client.m_Segments); !c.AtEnd(); c.Next()) {
        const std::string name = c.Get();
        SCSegmentInfo info;
        // A connection may list a name that is a local segment here; its state does not depend on
        // the link and is left alone.
        if (m_Side.FindSegment(name, info) && info.mirror)
            m_Side.SetMirrorState(name, 0, false);
    }
}

void SCStationMessages::SendSegmentStateChange(SCSrvClient& client, const std::string& name)
{
    SCSegmentInfo info;
    // A state of -1 means not available and must not go out, as the cast below would turn it into
    // a huge positive number.
    if (!m_Side.FindSegment(name, info) || info.state < 0)
        return;
    client.Send({"SegmentStateChange", name, ReportClass(info.kind, info.state), ReportKind(info.kind),
                 std::to_string(static_cast<unsigned long>(info.state))});
}

void SCStationMessages::ForwardSegmentStateChange(const std::string& name)
{
    SCSrvClients& accepted = m_Links.GetServerClients();
    for (DWORD i = 0; i < accepted.GetCount(); ++i) {
        SCSrvClient* c = accepted.GetAt(i);
        if (c->m_pOwner && c->HasSegment(name))
            SendSegmentStateChange(*c, name);
    }
}

void SCStationMessages::SendSegmentStateSet(const std::string& name, SCClient& client, const char* onOff)
{
    SCSegmentInfo info;
    if (m_Side.FindSegment(name, info))
        client.Send({"SegmentStateSet", name, onOff});
}

void SCStationMessages::ForwardSegmentStateSet(const std::string& name, const char* onOff)
{
    // Nothing is changed on this side: the mirror takes its new state only when the serving
    // station reports it back and OnClientPacket handles the report. With no connected link
    // listing the name, the request is lost without notice.
    SCClients& clients = m_Links.GetClients();
    for (DWORD i = 0; i < clients.GetCount(); ++i) {
        SCClient* c = clients.GetAt(i);
        if (c->m_bConnected && c->HasSegment(name))
            SendSegmentStateSet(name, *c, onOff);
    }
}

bool SCStationMessages::IsSegmentSubscribed(const std::string& name, const SCSrvClient* client) const
{
    // A detached connection may still be in the list with its segments, so the owner is tested
    // along with the name, here and in the loop.
    if (client)
        return client->m_pOwner && client->HasSegmentNoCase(name);
    SCSrvClients& accepted = m_Links.GetServerClients();
    for (DWORD i = 0; i < accepted.GetCount(); ++i) {
        const SCSrvClient* c = accepted.GetAt(i);
        if (c->m_pOwner && c->HasSegmentNoCase(name))
            return true;
    }
    return false;
}
