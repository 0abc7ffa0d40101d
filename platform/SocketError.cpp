/*
 * Turns socket failures from two sources, raw errno values and Qt's socket error enum, into one
 * set of Winsock numbers, so a refused connection is 10061 from either. Both functions are plain
 * switches over their arguments and keep no state, so they need no locking or call order. Several
 * inputs can share one output, so a result can't be turned back into the original cause. A value
 * without a case ends as WSAEINVAL (10022), the same number as a real invalid argument.
 */
#include "platform/SocketError.h"

#include <QAbstractSocket>

#include <cerrno>

int MapSocketErrno(int err)
{
    switch (err) {
    // Success has its own case; through the default it would read as failure 10022.
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;  // EWOULDBLOCK is the same number on Linux
    case EINPROGRESS: return WSAEWOULDBLOCK;  // a non-blocking connect under way, as Winsock says it
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    // A write to a connection the peer has closed fails with EPIPE, so it counts as a lost
    // connection, 10054, just like a reset.
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

int MapQtSocketError(int qtError, std::string_view errorText)
{
    using E = QAbstractSocket::SocketError;
    switch (static_cast<E>(qtError)) {
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError: return WSAECONNREFUSED;
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError: return WSAECONNRESET;
    case E::HostNotFoundError:
    case E::ProxyNotFoundError: return WSAHOST_NOT_FOUND;
    case E::SocketAccessError: return WSAEACCES;
    case E::SocketResourceError: return WSAENOBUFS;
    case E::SocketTimeoutError:
    case E::ProxyConnectionTimeoutError: return WSAETIMEDOUT;
    case E::DatagramTooLargeError: return WSAEMSGSIZE;
    case E::NetworkError:
        // The first match wins and case matters. Empty, translated or otherwise worded text
        // matches nothing and falls through to 10050; "Connection reset by peer" passes the first
        // three tests and gives 10054.
        if (errorText.find("Host unreachable") != std::string_view::npos)
            return WSAEHOSTUNREACH;
        if (errorText.find("Network unreachable") != std::string_view::npos)
            return WSAENETUNREACH;
        if (errorText.find("timed out") != std::string_view::npos)
            return WSAETIMEDOUT;
        if (errorText.find("reset") != std::string_view::npos)
            return WSAECONNRESET;
        return WSAENETDOWN;
    case E::AddressInUseError: return WSAEADDRINUSE;
    case E::SocketAddressNotAvailableError: return WSAEADDRNOTAVAIL;
    case E::UnsupportedSocketOperationError: return WSAEOPNOTSUPP;
    case E::UnfinishedSocketOperationError: return WSAEINPROGRESS;
    case E::TemporaryError: return WSAEWOULDBLOCK;
    case E::OperationError: return WSAEINVAL;
    case E::ProxyAuthenticationRequiredError:
    case E::ProxyProtocolError: return WSAECONNABORTED;
    default: return WSAEINVAL;
    }
}
