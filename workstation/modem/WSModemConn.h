// Base of a modem link: its check timer, the result of its last worker, the entry name it is known
// by, and at most one worker thread at a time. The worker reports by posting 0x2405 (lParam the
// link) to the window that owned the timer when it started.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/LCWndTimer.h"
#include "platform/WinTypes.h"
#include "workstation/modem/WSModemResult.h"

constexpr UINT WM_MODEM_RESULT = 0x2405;

class WSModemConn {
public:
    WSModemConn() = default;
    // Stops the timer and joins the worker; a derived link cancels its own worker first.
    virtual ~WSModemConn();
    WSModemConn(const WSModemConn&) = delete;
    WSModemConn& operator=(const WSModemConn&) = delete;

    // Zero the timer's counter and start it unless it runs.
    virtual void Start();
    virtual void Restart();
    virtual void Check();

    const std::string& GetEntryName() const { return m_strEntryName; }
    void SetEntryName(const std::string& name) { m_strEntryName = name; }
    // A copy taken under the link's lock.
    WSModemResult GetResult() const;
    bool IsWorkerRunning() const;
    // Waits until the running worker has ended and joins it. User-interface thread.
    void JoinWorker();

    LCWndTimer m_Timer;
    // The result text last handed to the archive (user-interface thread only).
    std::string m_strArchived;

protected:
    // Starts the body on a new worker unless one runs (a finished one is joined first).
    bool StartWorker(std::function<void()> body);
    // For the worker: stores the result and posts it, unless the link is going.
    void Report(const std::string& message);
    bool IsCanceled() const;
    // One bounded wait on the link's condition; true when the link is going.
    bool WaitOrCancel(std::chrono::milliseconds limit);
    // Tells the worker to stop and joins it; nudge (called between bounded waits) is how the
    // derived link cuts a blocking call short.
    void CancelWorker(const std::function<void()>& nudge);

    std::string m_strEntryName;
    HWND m_hNotifyWnd = nullptr;  // taken on the user-interface thread when the worker starts

private:
    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;
    WSModemResult m_Result;
    std::thread m_Worker;
    bool m_bWorkerRuns = false;
    bool m_bCancel = false;
};
