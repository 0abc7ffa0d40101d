/*
 * Runs at most one worker thread for a link and announces its result to a window by a posted
 * message. m_Lock guards the result and both flags, while m_Wake signals a cancel or the end of a
 * worker. The thread clears m_bWorkerRuns as its last step, and JoinWorker and CancelWorker wait
 * for that before they join. m_bCancel is never reset: after CancelWorker the link starts no
 * worker and drops reports.
 */
#include "workstation/modem/WSModemConn.h"

#include <ctime>

#include "platform/Format.h"

WSModemConn::~WSModemConn()
{
    m_Timer.Stop();
    CancelWorker(nullptr);
}

void WSModemConn::Start()
{
    m_Timer.Start();
}

void WSModemConn::Restart()
{
    m_Timer.Start();
}

void WSModemConn::Check()
{
}

WSModemResult WSModemConn::GetResult() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Result;
}

bool WSModemConn::IsWorkerRunning() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_bWorkerRuns;
}

bool WSModemConn::IsCanceled() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_bCancel;
}

bool WSModemConn::WaitOrCancel(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // The flag is tested before sleeping, so an earlier cancel returns true at once; false means
    // the whole limit has passed.
    return m_Wake.wait_for(lock, limit, [&] { return m_bCancel; });
}

bool WSModemConn::StartWorker(std::function<void()> body)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_bWorkerRuns || m_bCancel)
            return false;
    }
    if (m_Worker.joinable())
        m_Worker.join();  // it has finished: only its last steps were left
    m_hNotifyWnd = m_Timer.m_pOwner ? m_Timer.m_pOwner->GetSafeHwnd() : nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Set before the thread exists, so that a JoinWorker called right after this waits for the
        // body.
        m_bWorkerRuns = true;
    }
    m_Worker = std::thread([this, body = std::move(body)] {
        body();
        std::lock_guard<std::mutex> lock(m_Lock);
        m_bWorkerRuns = false;
        m_Wake.notify_all();
    });
    return true;
}

void WSModemConn::Report(const std::string& message)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_bCancel)
            return;  // the link is going: nobody reads the result
        m_Result.m_Time = static_cast<LONGLONG>(time(nullptr));
        m_Result.m_strSource = StrFormat("Связь с: %s", m_strEntryName.c_str());
        m_Result.m_strMessage = message;
    }
    PostMessage(m_hNotifyWnd, WM_MODEM_RESULT, 0, reinterpret_cast<LPARAM>(this));
}

void WSModemConn::JoinWorker()
{
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        while (m_bWorkerRuns)
            m_Wake.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (m_Worker.joinable())
        m_Worker.join();
}

void WSModemConn::CancelWorker(const std::function<void()>& nudge)
{
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_bCancel = true;
        m_Wake.notify_all();
        while (m_bWorkerRuns) {
            if (nudge) {
                lock.unlock();
                // Called without the lock, which the worker needs in order to finish. It is
                // repeated about every 50 ms, because the worker may enter a blocking call after
                // an earlier nudge.
                nudge();
                lock.lock();
            }
            m_Wake.wait_for(lock, std::chrono::milliseconds(50), [&] { return !m_bWorkerRuns; });
        }
    }
    if (m_Worker.joinable())
        m_Worker.join();
}
