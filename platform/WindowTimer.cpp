/*
 * Runs all window timers from one map keyed by window handle and timer id, with a single one-shot
 * Qt timer armed for the earliest due time. When that expires, FireDueTimers delivers WM_TIMER for
 * what is due and arms it again. Times come from the steady clock or from a manual clock that the
 * test hooks move, during which the Qt timer is stopped. One mutex guards the map and the clock;
 * it is released before handlers run, since they may call back into these functions.
 */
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
    // Absolute time in ms on whichever clock is in use, so it must be converted when the clock is
    // switched.
    uint64_t due;
    uint64_t seq;  // changes on every (re)start, so a restarted timer is told from the old one
};

using TimerKey = std::pair<uintptr_t, UINT_PTR>;

// Created on first use and never destroyed (window objects may die during exit).
struct TimerState {
    std::mutex mutex;
    std::map<TimerKey, Timer> timers;
    uint64_t seq = 0;
    bool manual = false;
    uint64_t manualNow = 0;
    QPointer<QTimer> driver;  // child of the application; UI thread only
};

TimerState& State()
{
    static TimerState* state = new TimerState;
    return *state;
}

uint64_t RealNow()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The caller holds the mutex, which is not recursive: locking it here would deadlock.
uint64_t NowLocked()
{
    return State().manual ? State().manualNow : RealNow();
}

// Arms the one Qt timer that drives all window timers for the earliest due time.
void ArmDriver()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The decision is made under the lock and the Qt timer is touched after it, on the
    // user-interface thread only.
    bool any = false;
    uint64_t wait = 0;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        if (!State().manual && !State().timers.empty()) {
            const uint64_t now = NowLocked();
            uint64_t first = UINT64_MAX;
            for (const auto& entry : State().timers)
                first = std::min(first, entry.second.due);
            any = true;
            wait = first > now ? first - now : 0;
        }
    }
    if (!any) {
        if (State().driver)
            State().driver->stop();
        return;
    }
    if (!State().driver) {
        State().driver = new QTimer(app);
        State().driver->setSingleShot(true);
        State().driver->setTimerType(Qt::PreciseTimer);
        QObject::connect(State().driver.data(), &QTimer::timeout, [] { FireDueTimers(); });
    }
    // QTimer takes an int. A wait that was cut short just ends early: nothing is due then, and
    // FireDueTimers arms the driver again for the rest.
    State().driver->start(static_cast<int>(std::min<uint64_t>(wait, kMaxElapse)));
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
    // Due time, start number, key: sorting puts timers due at the same moment in the order they
    // were started.
    std::vector<std::tuple<uint64_t, uint64_t, TimerKey>> due;
    uint64_t now;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        now = NowLocked();
        for (const auto& [key, timer] : State().timers)
            if (timer.due <= now)
                due.emplace_back(timer.due, timer.seq, key);
    }
    std::sort(due.begin(), due.end());
    size_t fired = 0;
    for (const auto& [when, seq, key] : due) {
        {
            std::lock_guard<std::mutex> lock(State().mutex);
            // An earlier handler of this pass may have killed the timer or destroyed its window,
            // and then the key is missing. If it restarted the timer, seq differs and the new
            // period must run first.
            const auto it = State().timers.find(key);
            if (it == State().timers.end() || it->second.seq != seq)
                continue;
            // Counted from the time of this pass, not from the missed due time: a 100 ms timer due
            // at 1000 but reached at 1350 is next due at 1450. It is set before delivery so that a
            // handler's own SetTimer or KillTimer has the last word.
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
    std::lock_guard<std::mutex> lock(State().mutex);
    // The map is ordered by handle, then id, so everything between {h, 0} and {h + 1, 0} belongs
    // to this window.
    State().timers.erase(State().timers.lower_bound({h, 0}), State().timers.lower_bound({h + 1, 0}));
}

}  // namespace window_detail

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    if (!CheckUIThread())
        return 0;
    window_detail::AttachQueue();
    if (nIDEvent == 0 || lpTimerFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A period of 0 becomes 10 ms.
    const UINT elapse = std::clamp(uElapse, USER_TIMER_MINIMUM, kMaxElapse);
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().timers[{reinterpret_cast<uintptr_t>(hWnd), nIDEvent}] = {elapse, NowLocked() + elapse, ++State().seq};
    }
    ArmDriver();
    return nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    if (!CheckUIThread())
        return FALSE;
    std::lock_guard<std::mutex> lock(State().mutex);
    // The driver is left as it is; if it was armed for this timer, it wakes once, fires nothing
    // and is armed anew.
    return State().timers.erase({reinterpret_cast<uintptr_t>(hWnd), uIDEvent}) ? TRUE : FALSE;
}

void UseManualTimerClock(bool manual)
{
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        if (manual == State().manual)
            return;
        const uint64_t from = NowLocked();
        const uint64_t real = RealNow();
        if (manual)
            State().manualNow = real;
        const uint64_t to = manual ? State().manualNow : real;
        State().manual = manual;
        for (auto& entry : State().timers) {
            // With the manual clock at 10000 and the real one at 50000, a timer due at 10400 has
            // 400 left and moves to 50400. An overdue one has 0 left and is due at once.
            const uint64_t left = entry.second.due > from ? entry.second.due - from : 0;
            entry.second.due = to + left;
        }
    }
    if (IsUIThread())
        ArmDriver();
}

uint64_t TimerClockNow()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return NowLocked();
}

void StallTimerClock(uint64_t ms)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    if (State().manual)
        State().manualNow += ms;
}

size_t AdvanceTimerClock(uint64_t ms)
{
    if (!CheckUIThread())
        return 0;
    uint64_t target;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        if (!State().manual)
            return 0;
        target = State().manualNow + ms;
    }
    size_t fired = 0;
    // Steps from one due time to the next instead of jumping to the target, so with timers of 10
    // and 25 ms an advance of 30 fires at 10, 20, 25 and 30. The search is repeated each round
    // because handlers may change the timers or switch the clock off.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(State().mutex);
            uint64_t first = UINT64_MAX;
            for (const auto& entry : State().timers)
                first = std::min(first, entry.second.due);
            if (!State().manual || first > target)
                break;
            // After a stall the earliest due time lies behind the clock, which must not run
            // backwards.
            State().manualNow = std::max(State().manualNow, first);
        }
        fired += FireDue();
    }
    std::lock_guard<std::mutex> lock(State().mutex);
    // A handler may have gone back to the real clock, or advanced the manual one beyond this
    // target.
    if (State().manual)
        State().manualNow = std::max(State().manualNow, target);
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
    std::lock_guard<std::mutex> lock(State().mutex);
    if (!hWnd)
        return State().timers.size();
    const uintptr_t h = reinterpret_cast<uintptr_t>(hWnd);
    return static_cast<size_t>(std::distance(State().timers.lower_bound({h, 0}), State().timers.lower_bound({h + 1, 0})));
}
