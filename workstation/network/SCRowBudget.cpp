/*
 * Lets a bounded number of rows per key through in each timed minute and counts the rest. Take
 * opens a minute and does the counting; OnTimer closes it once the timer's periods are complete.
 */
#include "workstation/network/SCRowBudget.h"

#include <utility>

SCRowBudget::SCRowBudget(UINT_PTR timerId, unsigned perMinute, std::function<void(const LeftOut&)> ended)
    : m_nId(timerId), m_nPerMinute(perMinute), m_Ended(std::move(ended))
{
}

bool SCRowBudget::Take(CWnd* window, const std::string& key, const std::function<bool()>& gate)
{
    // Without a window no minute can end: then there is no count to keep either.
    if (!m_Counts.empty() && !m_Timer.IsRunning())
        End();
    if (!m_Timer.IsRunning()) {
        m_Timer.Configure(window, m_nId, 1000, kMinutePeriods);
        m_Timer.Start();
    }
    Count& c = m_Counts[key];
    // The gate is asked only while the key has room, so a row already over the count never reaches
    // it.
    if (c.rows >= m_nPerMinute || (gate && !gate())) {
        ++c.leftOut;
        return false;
    }
    ++c.rows;
    return true;
}

bool SCRowBudget::OnTimer(UINT_PTR id)
{
    if (id != m_nId)
        return false;
    if (m_Timer.Tick(id))
        End();
    return true;
}

void SCRowBudget::End()
{
    m_Timer.Stop();
    // Emptied before the callback runs, so a Take made from inside it starts a fresh minute.
    std::map<std::string, Count> counts;
    counts.swap(m_Counts);
    LeftOut leftOut;
    for (const auto& [key, c] : counts)
        if (c.leftOut > 0)
            leftOut.emplace(key, c.leftOut);
    if (m_Ended)
        m_Ended(leftOut);
}
