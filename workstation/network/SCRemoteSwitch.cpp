#include "workstation/network/SCRemoteSwitch.h"

#include <utility>
#include <vector>

void SCRemoteSwitch::SetApply(Apply apply)
{
    m_Apply = std::move(apply);
    if (!m_Apply)
        Stop();
}

void SCRemoteSwitch::Request(CWnd* window, const std::string& name, bool on, bool relay)
{
    if (!m_Apply)
        return;
    if (auto it = m_Recent.find(name); it != m_Recent.end() && m_Timer.IsRunning()) {
        it->second.held = true;
        it->second.on = on;
        it->second.relay = relay;
        return;
    }
    if (!m_Timer.IsRunning()) {
        m_Recent.clear();
        m_Timer.Configure(window, m_nId, kTickMs, 1);
        m_Timer.Start();
    }
    if (m_Timer.IsRunning())
        m_Recent[name] = {};
    m_Apply(name, on, relay);
}

bool SCRemoteSwitch::OnTimer(UINT_PTR id)
{
    if (id != m_nId)
        return false;
    if (!m_Timer.Tick(id))
        return true;
    struct Due {
        std::string name;
        bool on, relay;
    };
    std::vector<Due> due;
    for (auto it = m_Recent.begin(); it != m_Recent.end();) {
        Segment& s = it->second;
        if (--s.ticksLeft > 0) {
            ++it;
        } else if (s.held) {
            due.push_back({it->first, s.on, s.relay});
            s = {};
            ++it;
        } else {
            it = m_Recent.erase(it);
        }
    }
    if (m_Recent.empty())
        m_Timer.Stop();
    // Carried out after the bookkeeping: what they cause may bring new requests.
    for (const Due& d : due)
        if (m_Apply)
            m_Apply(d.name, d.on, d.relay);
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
