// The job word shared by one bus worker thread and the threads that hand it work. The worker waits
// on a condition variable between jobs; a giver waits for the previous job to be done, writes the
// next one and wakes the worker. Nothing spins or sleeps; a side is woken only when it waits, and
// after the lock was left, so that the woken thread does not block on it at once. A giver that holds
// the port's lock hands the job over without the wake-up and wakes the worker once it has left that
// lock (the worker's first step after its job is to take it). A giver may also take the job it
// handed over and do it itself, saving the worker's wake-up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/WinTypes.h"

class LCSyncCommand {
public:
    enum : DWORD { JobNone = 0, JobStop = 1, JobWrite = 2, JobRead = 3 };
    enum : DWORD { StatePending = 0x1, StateRunning = 0x2, StateDone = 0x4, StatePatient = 0x8 };

    LCSyncCommand() = default;
    ~LCSyncCommand();
    LCSyncCommand(const LCSyncCommand&) = delete;
    LCSyncCommand& operator=(const LCSyncCommand&) = delete;

    // Starts the worker; it waits for its first job.
    bool StartThread(std::function<void()> proc);
    // Lock-free: any thread may ask, whatever locks it holds.
    bool HasThread() const { return m_hasThread.load(std::memory_order_acquire); }
    // Waits for the worker to end (after it took the stop job) and forgets it.
    void JoinThread();

    // Giver side. WaitDone returns at once when no job is pending or the pending job is done.
    void WaitDone();
    // Waits for the previous job, then hands over this one and wakes the worker.
    void Give(DWORD job);
    // Give without the wake-up: the worker, when it waits, is woken by the next WakeOwed.
    void Hand(DWORD job);
    void WakeOwed();
    // The giver runs the handed job itself: when that job is pending and the worker has not taken
    // it, it is marked running (the owed wake-up dropped) and returned, for the caller to do and
    // MarkDone; JobNone otherwise.
    DWORD TakeHanded(DWORD job);
    void SetPatient();
    void Clear();

    // Worker side: blocks until a job is pending and neither running nor done, marks it running.
    DWORD Take();
    void MarkDone();

    DWORD GetJob() const;
    DWORD GetState() const;

private:
    bool IsFree() const { return !(m_state & StatePending) || (m_state & StateDone); }

    mutable std::mutex m_mutex;
    std::condition_variable m_workCv;  // the worker, waiting for a job
    std::condition_variable m_doneCv;  // givers, waiting for the job to be done
    int m_workerWaiting = 0;
    int m_giversWaiting = 0;
    bool m_wakeOwed = false;  // a job was handed while the worker waited
    DWORD m_job = JobNone;
    DWORD m_state = 0;
    std::atomic<bool> m_hasThread{false};
    std::thread m_thread;
};
