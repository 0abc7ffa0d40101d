/*
 * Carries a stop signal from the handler, where little is allowed, to a callback on the Qt event
 * loop. The handler writes the signal number into one end of a socket pair; a notifier on the
 * other end wakes OnReadable, which drains it and makes the call. A plain handler can't reach the
 * object, so the write end, the signal count and the earlier actions are file-wide, which is why
 * only one watch may exist at a time.
 */
#include "platform/StopSignals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <iterator>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> g_writeFd{-1};
std::atomic<int> g_received{0};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

void OnStopSignal(int signo)
{
    // fetch_add gives the count before this signal: 0 lets the first through, 1 ends the process,
    // with status 143 for SIGTERM (15). exit would not do here, as it is not async-signal-safe.
    if (g_received.fetch_add(1) > 0)
        _exit(128 + signo);
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    const int fd = g_writeFd.load();
    if (fd >= 0)
        (void)::write(fd, &byte, 1);
    errno = saved;
}

}  // namespace

StopSignalWatch::StopSignalWatch(std::function<void(int)> onStop) : m_onStop(std::move(onStop))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    m_pNotifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
    QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
    // Both are set before a handler goes in; otherwise an early signal would find no descriptor to
    // write to.
    g_received = 0;
    g_writeFd = m_fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signo : kSignals)
        sigaddset(&action.sa_mask, signo);  // the count and the write are not interrupted by another
    action.sa_flags = SA_RESTART;
    m_bActive = true;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) {
            m_bActive = false;
            continue;
        }
        // A signal ignored from the start (nohup) stays ignored.
        if (g_previous[i].sa_handler != SIG_IGN && ::sigaction(kSignals[i], &action, nullptr) != 0)
            m_bActive = false;
    }
}

StopSignalWatch::~StopSignalWatch()
{
    if (m_fds[1] >= 0)
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_writeFd = -1;
    // The notifier goes before the descriptor it watches is closed.
    m_pNotifier.reset();
    for (int& fd : m_fds)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

void StopSignalWatch::OnReadable()
{
    unsigned char bytes[16];
    int signo = 0;
    // Reading until the non-blocking socket is empty keeps the notifier from firing again for the
    // same byte.
    for (ssize_t n; (n = ::read(m_fds[0], bytes, sizeof bytes)) > 0;)
        if (signo == 0)
            signo = bytes[0];
    if (signo != 0 && m_onStop)
        m_onStop(signo);
}
