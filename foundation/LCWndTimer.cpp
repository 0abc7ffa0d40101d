/*
 * Counts the ticks of one window timer and reports when enough periods have passed. Configure must
 * name an owner before Start can set the timer, and the owner then passes each message's id to
 * Tick.
 */
#include "foundation/LCWndTimer.h"

#include "platform/WindowTimer.h"

LCWndTimer::~LCWndTimer()
{
    Stop();
}

void LCWndTimer::OnTick()
{
}

void LCWndTimer::Configure(CWnd* owner, UINT_PTR id, UINT period, UINT periods)
{
    Stop();
    m_pOwner = owner;
    m_nId = id;
    m_nPeriod = period;
    m_nPeriods = periods;
    m_nCounter = 0;
}

bool LCWndTimer::IsRunning() const
{
    // A timer set on a window that has been destroyed since (and perhaps created again with a new
    // handle) died with that window.
    return m_nRunningId != 0 && m_pOwner && m_hTimerWnd == m_pOwner->GetSafeHwnd() && IsWindow(m_hTimerWnd);
}

void LCWndTimer::Start()
{
    m_nCounter = 0;
    if (IsRunning())
        return;
    m_nRunningId = 0;
    m_hTimerWnd = nullptr;
    if (!m_pOwner)
        return;
    const HWND hWnd = m_pOwner->GetSafeHwnd();
    m_nRunningId = SetTimer(hWnd, m_nId, m_nPeriod, nullptr);
    if (m_nRunningId)
        m_hTimerWnd = hWnd;
}

void LCWndTimer::Stop()
{
    // The owner is only tested for null, not dereferenced; the remembered handle decides whether
    // there is a timer to kill.
    if (m_nRunningId && m_pOwner && IsWindow(m_hTimerWnd))
        KillTimer(m_hTimerWnd, m_nRunningId);
    m_nRunningId = 0;
    m_hTimerWnd = nullptr;
    m_nCounter = 0;
}

bool LCWndTimer::Tick(UINT_PTR id)
{
    if (!m_pOwner || !m_nRunningId || id != m_nId)
        return false;
    // With m_nPeriods 3 every third tick is due; 0 and 1 both make each tick due.
    if (++m_nCounter < m_nPeriods)
        return false;
    m_nCounter = 0;
    OnTick();
    return true;
}
