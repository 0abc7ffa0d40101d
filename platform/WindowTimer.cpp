#include "platform/WindowTimer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/LastError.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace {

constexpr UINT kMaxElapse = 0x7FFFFFFF;

struct Timer {
    UINT elapse;
    uint64_t due;
    uint64_t seq;  // changes on every (re)start, so a restarted timer is told from the old one
};

using TimerKey = std::pair<uintptr_t, UINT_PTR>;

std::mutex g_mutex;
std::map<TimerKey, Timer> g_timers;
uint64_t g_seq = 0;
bool g_manual = false;
uint64_t g_manualNow = 0;
QPointer<QTimer> g_driver;  // child of the application; UI thread only

uint64_t RealNow()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t NowLocked()
{
    return g_manual ? g_manualNow : RealNow();
}

// Arms the one Qt timer that drives all window timers for the earliest due time.
void ArmDriver()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    bool any = false;
    uint64_t wait = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_manual && !g_timers.empty()) {
            const uint64_t now = NowLocked();
            uint64_t first = UINT64_MAX;
            for (const auto& entry : g_timers)
                first = std::min(first, entry.second.due);
            any = true;
            wait = first > now ? first - now : 0;
        }
    }
    if (!any) {
        if (g_driver)
            g_driver->stop();
        return;
    }
    if (!g_driver) {
        g_driver = new QTimer(app);
        g_driver->setSingleShot(true);
        g_driver->setTimerType(Qt::PreciseTimer);
        QObject::connect(g_driver.data(), &QTimer::timeout, [] { FireDueTimers(); });
    }
    g_driver->start(static_cast<int>(std::min<uint64_t>(wait, kMaxElapse)));
}

bool CheckUIThread()
{
    if (IsUIThread())
        return true;
    SetLastError(ERROR_WRONG_THREAD);
    return false;
}

// Fires the timers due at the current time, earliest first. Handlers may set, kill or restart
// timers and destroy windows meanwhile: each timer is looked up again before it fires.
size_t FireDue()
{
    std::vector<std::tuple<uint64_t, uint64_t, TimerKey>> due;
    uint64_t now;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        now = NowLocked();
        for (const auto& [key, timer] : g_timers)
            if (timer.due <= now)
                due.emplace_back(timer.due, timer.seq, key);
    }
    std::sort(due.begin(), due.end());
    size_t fired = 0;
    for (const auto& [when, seq, key] : due) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            const auto it = g_timers.find(key);
            if (it == g_timers.end() || it->second.seq != seq)
                continue;
            it->second.due = now + it->second.elapse;
        }
        window_detail::Deliver(reinterpret_cast<HWND>(key.first), WM_TIMER, key.second, 0);
        ++fired;
    }
    return fired;
}

}  // namespace

namespace window_detail {

void KillWindowTimers(HWND hWnd)
{
    const uintptr_t h = reinterpret_cast<uintptr_t>(hWnd);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_timers.erase(g_timers.lower_bound({h, 0}), g_timers.lower_bound({h + 1, 0}));
}

}  // namespace window_detail

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    if (!CheckUIThread())
        return 0;
    if (nIDEvent == 0 || lpTimerFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const UINT elapse = std::clamp(uElapse, USER_TIMER_MINIMUM, kMaxElapse);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_timers[{reinterpret_cast<uintptr_t>(hWnd), nIDEvent}] = {elapse, NowLocked() + elapse, ++g_seq};
    }
    ArmDriver();
    return nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    if (!CheckUIThread())
        return FALSE;
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_timers.erase({reinterpret_cast<uintptr_t>(hWnd), uIDEvent}) ? TRUE : FALSE;
}

void UseManualTimerClock(bool manual)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (manual == g_manual)
            return;
        const uint64_t from = NowLocked();
        const uint64_t real = RealNow();
        if (manual)
            g_manualNow = real;
        const uint64_t to = manual ? g_manualNow : real;
        g_manual = manual;
        for (auto& entry : g_timers) {
            const uint64_t left = entry.second.due > from ? entry.second.due - from : 0;
            entry.second.due = to + left;
        }
    }
    if (IsUIThread())
        ArmDriver();
}

size_t AdvanceTimerClock(uint64_t ms)
{
    if (!CheckUIThread())
        return 0;
    uint64_t target;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_manual)
            return 0;
        target = g_manualNow + ms;
    }
    size_t fired = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            uint64_t first = UINT64_MAX;
            for (const auto& entry : g_timers)
                first = std::min(first, entry.second.due);
            if (!g_manual || first > target)
                break;
            g_manualNow = std::max(g_manualNow, first);
        }
        fired += FireDue();
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_manual)
        g_manualNow = std::max(g_manualNow, target);
    return fired;
}

size_t FireDueTimers()
{
    if (!CheckUIThread())
        return 0;
    const size_t fired = FireDue();
    ArmDriver();
    return fired;
}

size_t TimerCount(HWND hWnd)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!hWnd)
        return g_timers.size();
    const uintptr_t h = reinterpret_cast<uintptr_t>(hWnd);
    return static_cast<size_t>(std::distance(g_timers.lower_bound({h, 0}), g_timers.lower_bound({h + 1, 0})));
}
