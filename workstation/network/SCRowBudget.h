// The archive rows of one kind per minute: the minute starts with its first row (or the first one
// counted, for a budget of none) and runs on a timer
// of the link window; past the count (per key, or in all with one key) rows are only counted, and at
// the minute's end the count of those left out of each key goes to the row that tells it.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "foundation/LCWndTimer.h"

class SCRowBudget {
public:
    static constexpr UINT kMinutePeriods = 60;  // of 1000 ms

    // Rows left out of the minute, by key.
    using LeftOut = std::map<std::string, unsigned>;
    // ended runs at the end of every minute with the keys that had some left out.
    SCRowBudget(UINT_PTR timerId, unsigned perMinute, std::function<void(const LeftOut&)> ended);
    SCRowBudget(const SCRowBudget&) = delete;
    SCRowBudget& operator=(const SCRowBudget&) = delete;

    // True when a row of the key may be written now (within the count, and the gate, when given,
    // lets it through); otherwise it is counted as left out.
    bool Take(CWnd* window, const std::string& key = {}, const std::function<bool()>& gate = {});
    // The links' WM_TIMER: true when the id is this budget's.
    bool OnTimer(UINT_PTR id);
    // Ends the minute now.
    void End();
    void Stop() { m_Timer.Stop(); }
    bool IsRunning() const { return m_Timer.IsRunning(); }

private:
    struct Count {
        unsigned rows = 0;
        unsigned leftOut = 0;
    };

    LCWndTimer m_Timer;
    const UINT_PTR m_nId;
    const unsigned m_nPerMinute;
    std::function<void(const LeftOut&)> m_Ended;
    std::map<std::string, Count> m_Counts;  // of the current minute
};
