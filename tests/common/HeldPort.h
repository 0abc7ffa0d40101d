// A TCP port kept from the other sockets of the machine until released: a socket bound to the
// wildcard address (IPv6 and IPv4 alike) that does not listen. Connections to the port are refused.
// Bound without address reuse, it takes only a port no socket holds, and the system hands the port
// to no bind for port 0 nor to an outgoing connection; reuse is allowed once bound, so that the
// test's listener (QTcpServer asks for reuse) binds the port, on any address, while it is still
// held: there is no moment the port is free.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/WinTypes.h"

namespace testport {

class HeldPort {
public:
    // The port given, or a free one the system picks (0); Port() is 0 when it cannot be held.
    explicit HeldPort(WORD port = 0)
    {
        m_fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0) {
            const int no = 0;
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_any;
            a.sin6_port = htons(port);
            if (::setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no) != 0 ||
                ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
                Release();
        }
        if (m_fd < 0) {  // no IPv6 here
            m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            a.sin_port = htons(port);
            if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
                Release();
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        const int yes = 1;
        if (m_fd >= 0 && ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
            m_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                                                       : reinterpret_cast<const sockaddr_in&>(bound).sin_port);
        else
            Release();
    }
    ~HeldPort() { Release(); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    WORD Port() const { return m_port; }
    // Frees the port: call it once the test's listener has bound it.
    void Release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    WORD m_port = 0;
};

}  // namespace testport
