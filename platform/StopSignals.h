// SIGTERM, SIGHUP and SIGINT turned into a call on the thread that made the watch, from its Qt event
// loop: the handler only writes the signal's number into a socket pair, which a socket notifier
// reads. A second of these signals, once one has come, ends the process at once (_exit with 128 +
// the signal's number), whatever the first one's call is still doing. A signal the process was
// started with ignored (nohup) stays ignored.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class StopSignalWatch {
public:
    // One watch at a time; the call gets the signal's number.
    explicit StopSignalWatch(std::function<void(int)> onStop);
    // The signals' earlier actions come back.
    ~StopSignalWatch();
    StopSignalWatch(const StopSignalWatch&) = delete;
    StopSignalWatch& operator=(const StopSignalWatch&) = delete;

    // False when the socket pair or a handler could not be set up (the signals then keep their
    // earlier actions).
    bool IsActive() const { return m_bActive; }

private:
    void OnReadable();

    std::function<void(int)> m_onStop;
    int m_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    bool m_bActive = false;
};
