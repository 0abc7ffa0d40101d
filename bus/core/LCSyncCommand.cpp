#include "bus/core/LCSyncCommand.h"

LCSyncCommand::~LCSyncCommand()
{
    // A worker still running here would outlive its port: stop it.
    if (m_thread.joinable()) {
        Give(JobStop);
        JoinThread();
    }
}

bool LCSyncCommand::StartThread(std::function<void()> proc)
{
    if (m_thread.joinable())
        return false;
    try {
        m_thread = std::thread(std::move(proc));
    } catch (const std::system_error&) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hasThread = true;
    return true;
}

bool LCSyncCommand::HasThread() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hasThread;
}

void LCSyncCommand::JoinThread()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hasThread = false;
}

void LCSyncCommand::WaitDone()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return !(m_state & StatePending) || (m_state & StateDone); });
}

void LCSyncCommand::Give(DWORD job)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return !(m_state & StatePending) || (m_state & StateDone); });
    m_job = job;
    m_state = (m_state & StatePatient) | StatePending;
    m_cv.notify_all();
}

void LCSyncCommand::SetPatient()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state |= StatePatient;
}

void LCSyncCommand::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_job = JobNone;
    m_state = 0;
    m_cv.notify_all();
}

DWORD LCSyncCommand::Take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] {
        return (m_state & StatePending) && !(m_state & (StateRunning | StateDone));
    });
    m_state |= StateRunning;
    return m_job;
}

void LCSyncCommand::MarkDone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = (m_state & ~StateRunning) | StateDone;
    if (m_job == JobStop)
        m_hasThread = false;
    m_cv.notify_all();
}

DWORD LCSyncCommand::GetJob() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_job;
}

DWORD LCSyncCommand::GetState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}
