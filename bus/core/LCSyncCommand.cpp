/*
 * Hands one job at a time from giver threads to a worker, with the job word, state bits and waiter
 * counts all kept under one mutex. A job moves from pending through running to done, and Hand
 * overwrites it only when the slot is free. Both condition variables are notified only after the
 * mutex is released, using a decision made while it was held.
 */
#include "bus/core/LCSyncCommand.h"

LCSyncCommand::~LCSyncCommand()
{
    // A worker still running here would outlive its port: stop it.
    if (m_thread.joinable()) {
        // Give first waits for an unfinished job, so destruction blocks until that job is marked
        // done.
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
    m_hasThread.store(true, std::memory_order_release);
    return true;
}

void LCSyncCommand::JoinThread()
{
    // A thread cannot join itself, so a call from the worker only clears the flag.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    m_hasThread.store(false, std::memory_order_release);
}

void LCSyncCommand::WaitDone()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The test repeats because a wake-up may be spurious, or another giver may have filled the
    // slot first.
    while (!IsFree()) {
        ++m_giversWaiting;
        m_doneCv.wait(lock);
        --m_giversWaiting;
    }
}

void LCSyncCommand::Give(DWORD job)
{
    Hand(job);
    WakeOwed();
}

void LCSyncCommand::Hand(DWORD job)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!IsFree()) {
        ++m_giversWaiting;
        m_doneCv.wait(lock);
        --m_giversWaiting;
    }
    m_job = job;
    // Only StatePatient survives a new job: 0xD (patient, done, pending) becomes 0x9.
    m_state = (m_state & StatePatient) | StatePending;
    if (m_workerWaiting > 0)
        m_wakeOwed = true;
}

void LCSyncCommand::WakeOwed()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool wake = m_wakeOwed;
    m_wakeOwed = false;
    lock.unlock();
    if (wake)
        m_workCv.notify_one();
}

DWORD LCSyncCommand::TakeHanded(DWORD job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checking and marking under one lock keeps the worker and a giver from both running the job.
    if (m_job != job || !(m_state & StatePending) || (m_state & (StateRunning | StateDone)))
        return JobNone;
    m_state |= StateRunning;
    m_wakeOwed = false;
    return job;
}

void LCSyncCommand::SetPatient()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state |= StatePatient;
}

void LCSyncCommand::Clear()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_job = JobNone;
    m_state = 0;
    const bool wake = m_giversWaiting > 0;
    lock.unlock();
    if (wake)
        m_doneCv.notify_all();
}

DWORD LCSyncCommand::Take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // MarkDone leaves StatePending set, so StateDone must be excluded or the worker would take a
    // finished job again: 0x1 passes, 0x5 waits.
    while (!((m_state & StatePending) && !(m_state & (StateRunning | StateDone)))) {
        ++m_workerWaiting;
        m_workCv.wait(lock);
        --m_workerWaiting;
    }
    m_state |= StateRunning;
    return m_job;
}

void LCSyncCommand::MarkDone()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_state = (m_state & ~StateRunning) | StateDone;
    if (m_job == JobStop)
        m_hasThread.store(false, std::memory_order_release);
    const bool wake = m_giversWaiting > 0;
    lock.unlock();
    if (wake)
        m_doneCv.notify_all();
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
