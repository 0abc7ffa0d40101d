/*
 * Wraps setsockopt and getsockopt at the TCP level, turning away a negative descriptor before the
 * system call.
 */
#include "platform/TcpOptions.h"

#include <cstddef>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

bool SetTcpUserTimeout(intptr_t descriptor, unsigned ms)
{
    if (descriptor < 0)
        return false;
    return ::setsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_USER_TIMEOUT, &ms, sizeof ms) == 0;
}

unsigned GetTcpUserTimeout(intptr_t descriptor)
{
    unsigned ms = 0;
    socklen_t size = sizeof ms;
    if (descriptor < 0 ||
        ::getsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_USER_TIMEOUT, &ms, &size) != 0)
        return 0;
    return ms;
}

namespace {

bool Info(intptr_t descriptor, tcp_info& info)
{
    socklen_t size = sizeof info;
    // The kernel writes back in size how many bytes it filled. A shorter tcp_info that stops
    // before the end of tcpi_last_ack_recv counts as a failure, because the field would still hold
    // the caller's zero.
    return descriptor >= 0 && ::getsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
           size >= offsetof(tcp_info, tcpi_last_ack_recv) + sizeof info.tcpi_last_ack_recv;
}

}  // namespace

int64_t TcpUnacknowledgedMs(intptr_t descriptor)
{
    tcp_info info{};
    return Info(descriptor, info) && info.tcpi_unacked > 0 ? static_cast<int64_t>(info.tcpi_last_ack_recv) : -1;
}
