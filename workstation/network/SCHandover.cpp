/*
 * Settles which station is in control and spreads the decision from neighbour to neighbour.
 * DecideMaster weighs an announced station against the recorded master and ends in SendSetMaster,
 * which applies the choice here and floods it; OnFlood takes in a neighbour's flood and passes it
 * on. Each message carries the names of the stations already reached, which is what brings a flood
 * to an end. Flood limits how many leave between two calls of Tick, which releases the held ones
 * and ages the refusals.
 */
#include "workstation/network/SCHandover.h"

#include <algorithm>
#include <cstdio>

#include "workstation/network/SCNetSettings.h"
#include "workstation/network/SCStationLinks.h"

namespace {

LCASTR Strings(const std::vector<std::string>& message)
{
    LCASTR out(SCCmdTrans::kBlockStep);
    for (const std::string& s : message)
        out.InsStr(out.GetCount(), s.c_str(), 1);
    return out;
}

}  // namespace

bool SCHandover::ScanCount(const std::string& text, unsigned& out)
{
    // Text after the number is ignored, so "3x" gives 3; text that does not start with a number
    // gives false.
    return std::sscanf(text.c_str(), "%u", &out) == 1;
}

SCHandover::SCHandover(SCStationLinks& links, SCNetSettings& net, SCHandoverSide& side)
    : m_Links(links), m_Net(net), m_Side(side)
{
}

void SCHandover::DecideMaster(const SCNetIdentity& announced)
{
    const bool known = m_Net.master.HasName();
    if (!announced.HasName()) {
        if (known)
            SendSetMaster(m_Net.master);
        return;
    }
    // The announcement names this station itself. If it is already the recorded master there is
    // nothing to spread; otherwise the known master is repeated, or this station takes control
    // when there is none.
    if (m_Net.own.IsNamed(announced.m_strName.c_str())) {
        if (known && m_Net.master.IsNamed(m_Net.own.m_strName.c_str()))
            return;
        SendSetMaster(known ? m_Net.master : m_Net.own);
        return;
    }
    // The controlling station's priority is this station's own when it is the one in control.
    const BYTE current =
        known && m_Net.master.IsNamed(m_Net.own.m_strName.c_str()) ? m_Net.own.m_nPriority : m_Net.master.m_nPriority;
    // The lower number wins and a tie goes to the announced station: against a current 5, an
    // announced 3 or 5 takes control and a 7 does not.
    if (!known || announced.m_nPriority <= current)
        SendSetMaster(announced);
    else
        SendSetMaster(m_Net.master);
}

void SCHandover::ApplyMaster(const SCNetIdentity& station)
{
    if (m_Net.own.IsNamed(station.m_strName.c_str())) {
        // Compared before the record is overwritten, so the notice appears only when control
        // passes from another known station, not on the first or a repeated setting.
        if (m_Net.master.HasName() && !m_Net.master.IsNamed(station.m_strName.c_str()))
            m_Side.ShowNotice("Управление получено");
        m_Side.StopHandoverTimeout();
    }
    m_Net.master = station;
    m_Net.master.m_strPriority = std::to_string(station.m_nPriority);
    m_Side.ShowMasterText("Управление у станции " + station.m_strName);
}

void SCHandover::SendSetMaster(const SCNetIdentity& station)
{
    const SCNetIdentity copy = station;  // the argument may be the record ApplyMaster changes
    ApplyMaster(copy);
    // "0" is an empty list of reached stations, and 4 is the index just after that count, where
    // the names would start.
    Flood({"SetMaster", copy.m_strName, copy.m_strPriority, "0"}, 4);
}

void SCHandover::SendDenyMaster(const std::string& station)
{
    Flood({"DenyMaster", station, "0"}, 3);
}

void SCHandover::Flood(const std::vector<std::string>& message, size_t p)
{
    if (m_nFloods < kFloodsPerTick) {
        ++m_nFloods;
        FloodStationCommand(message, p);
        return;
    }
    for (Held& h : m_Held)
        if (h.message.front() == message.front()) {
            // A newer message replaces a held one with the same command word, so at most one per
            // command waits and the latest decision is the one sent.
            h = {message, p};
            return;
        }
    m_Held.push_back({message, p});
}

void SCHandover::Tick()
{
    AgeRefused();
    m_nFloods = 0;
    std::vector<Held> held;
    // Swapped out first because Flood may put a message back into m_Held while the loop runs.
    held.swap(m_Held);
    for (const Held& h : held)
        Flood(h.message, h.p);
}

bool SCHandover::ParseReachedList(size_t& pos, const std::vector<std::string>& message)
{
    unsigned k = 0;
    // On entry pos is the index of the count, on success the index after the last name: in
    // {"SetMaster", "B", "1", "2", "X", "Y"} it moves from 3 to 6. A count larger than the strings
    // that follow is refused.
    if (pos >= message.size() || !ScanCount(message[pos], k) || message.size() - pos - 1 < k)
        return false;
    pos += 1 + k;
    return true;
}

void SCHandover::FloodStationCommand(const std::vector<std::string>& message, size_t p)
{
    if (p == 0)
        return;
    size_t end = p - 1;
    if (!ParseReachedList(end, message))
        return;
    std::vector<std::string> reached(message.begin() + static_cast<long>(p), message.begin() + static_cast<long>(end));
    // Records a name and tells whether it was new, so a station connected both ways is sent the
    // message once.
    auto reach = [&](const std::string& name) {
        if (std::find(reached.begin(), reached.end(), name) != reached.end())
            return false;
        reached.push_back(name);
        return true;
    };
    reach(m_Net.own.m_strName);
    // Neighbours are collected before anything is sent, because each copy has to carry the
    // complete list; otherwise they would pass the message on to one another.
    std::vector<SCSocket*> marked;
    SCSrvClients& accepted = m_Links.GetServerClients();
    for (DWORD i = 0; i < accepted.GetCount(); ++i)
        if (SCSrvClient* c = accepted.GetAt(i); c->m_pOwner && reach(c->m_Peer.m_strName))
            marked.push_back(c);
    SCClients& clients = m_Links.GetClients();
    for (DWORD i = 0; i < clients.GetCount(); ++i)
        if (SCClient* c = clients.GetAt(i); c->m_bConnected && reach(c->m_Peer.m_strName))
            marked.push_back(c);
    // Example: station A with neighbours C and D turns {"SetMaster", "B", "1", "0"} into
    // {"SetMaster", "B", "1", "3", "A", "C", "D"}.
    std::vector<std::string> out(message.begin(), message.begin() + static_cast<long>(p - 1));
    out.push_back(std::to_string(reached.size()));
    out.insert(out.end(), reached.begin(), reached.end());
    const LCASTR strings = Strings(out);
    for (SCSocket* s : marked)
        s->Send(strings);
}

void SCHandover::OnFlood(const std::vector<std::string>& message, bool setMaster)
{
    // The count follows the command and station name, and for SetMaster the priority as well.
    const size_t countAt = setMaster ? 3 : 2;
    size_t end = countAt;
    if (!ParseReachedList(end, message) || end - countAt - 1 > kMaxReached)
        return;
    // The sender lists every neighbour it sends to, this station among them: the flood ends where
    // every neighbour is listed, so the message is recorded whether or not this station is.
    if (setMaster)
        ApplyMaster(SCNetIdentity(message[1].c_str(), message[2].c_str()));
    Flood(message, countAt + 1);
}

void SCHandover::Refuse(const std::string& station)
{
    m_Refused.SetValueAsU32(station.c_str(), m_Net.refusalHold);
}

void SCHandover::AgeRefused()
{
    // Each entry once a pass: a removed one's successor takes its index.
    for (DWORD i = 0; i < m_Refused.GetCount();) {
        LCDBCell left = m_Refused[i];
        // A hold of 2 drops to 1, then to 0, and the entry goes on the third pass.
        if (const DWORD seconds = left.GetValueAsU32(); seconds > 0) {
            left.SetValueAsU32(seconds - 1);
            ++i;
        } else {
            m_Refused.DelValue(i);
        }
    }
}
