#include "workstation/network/SCRemoteSwitch.h"

#include <utility>
#include <vector>

void SCRemoteSwitch::SetSide(SCRemoteSwitchSide* side)
{
    m_pSide = side;
    if (!m_pSide)
        Stop();
}

void SCRemoteSwitch::Request(CWnd* window, SCSwitchRequest request)
{
    if (!m_pSide)
        return;
    if (auto it = m_Recent.find(request.name); it != m_Recent.end() && m_Timer.IsRunning()) {
        Segment& s = it->second;
        if (s.held)
            m_pSide->NotCarriedOut(s.request);
        s.held = true;
        s.request = std::move(request);
        return;
    }
    if (!m_Timer.IsRunning()) {
        m_Recent.clear();
        m_Timer.Configure(window, m_nId, kTickMs, 1);
        m_Timer.Start();
    }
    if (m_Timer.IsRunning())
        m_Recent[request.name] = {};
    m_pSide->CarryOut(request);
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
    std::vector<SCSwitchRequest> due;
    std::vector<std::string> rested;
    for (auto it = m_Recent.begin(); it != m_Recent.end();) {
        Segment& s = it->second;
        if (--s.ticksLeft > 0) {
            ++it;
        } else if (s.held) {
            due.push_back(std::move(s.request));
            s = {};
            ++it;
        } else {
            rested.push_back(it->first);
            it = m_Recent.erase(it);
        }
    }
    if (m_Recent.empty())
        m_Timer.Stop();
    // Carried out after the bookkeeping: what they cause may bring new requests or drop others.
    for (const SCSwitchRequest& r : due) {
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
}

size_t SCRemoteSwitch::GetHeldCount() const
{
    size_t n = 0;
    for (const auto& entry : m_Recent)
        n += entry.second.held;
    return n;
}
