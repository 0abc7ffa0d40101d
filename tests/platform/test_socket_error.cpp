// Winsock error numbers of errno values and of Qt's socket errors, as the station link prints them.
#include <QAbstractSocket>

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/SocketError.h"

TEST(SocketError, FromErrno)
{
    // Several errno values share one Winsock number: a connect in progress counts as would-block,
    // and a broken pipe as a reset. An errno with no socket meaning, such as ENOENT, falls back to
    // WSAEINVAL.
    const struct {
        int err, wsa;
    } cases[] = {
        {0, 0},
        {EWOULDBLOCK, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEWOULDBLOCK},
        {ECONNRESET, WSAECONNRESET},
        {EPIPE, WSAECONNRESET},
        {ECONNREFUSED, WSAECONNREFUSED},
        {ETIMEDOUT, WSAETIMEDOUT},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
        {ENETUNREACH, WSAENETUNREACH},
        {EADDRINUSE, WSAEADDRINUSE},
        {ENOTCONN, WSAENOTCONN},
        {EDESTADDRREQ, WSAEDESTADDRREQ},
        {ENOENT, WSAEINVAL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapSocketErrno(c.err), c.wsa) << c.err;
    // The table compares names only, so the numbers themselves are pinned here; they must equal
    // the Windows ones wherever they are printed.
    EXPECT_EQ(WSAEWOULDBLOCK, 10035);
    EXPECT_EQ(WSAECONNRESET, 10054);
    EXPECT_EQ(WSAECONNREFUSED, 10061);
    EXPECT_EQ(WSAETIMEDOUT, 10060);
    EXPECT_EQ(WSAEHOSTUNREACH, 10065);
}

TEST(SocketError, FromQtSocketErrors)
{
    using E = QAbstractSocket::SocketError;
    // Qt reports several causes as NetworkError, so for that one the message text decides: "Host
    // unreachable" gives WSAEHOSTUNREACH, and an empty text falls back to WSAENETDOWN. The other
    // errors in the table are mapped with no text at all.
    const struct {
        E error;
        const char* text;
        int wsa;
    } cases[] = {
        {E::ConnectionRefusedError, "", WSAECONNREFUSED},
        {E::RemoteHostClosedError, "", WSAECONNRESET},
        {E::HostNotFoundError, "", WSAHOST_NOT_FOUND},
        {E::SocketTimeoutError, "", WSAETIMEDOUT},
        {E::AddressInUseError, "", WSAEADDRINUSE},
        {E::NetworkError, "Host unreachable", WSAEHOSTUNREACH},
        {E::NetworkError, "Network unreachable", WSAENETUNREACH},
        {E::NetworkError, "Connection timed out", WSAETIMEDOUT},
        {E::NetworkError, "Connection reset by peer", WSAECONNRESET},
        {E::NetworkError, "", WSAENETDOWN},
        {E::TemporaryError, "", WSAEWOULDBLOCK},
        {E::UnknownSocketError, "", WSAEINVAL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapQtSocketError(static_cast<int>(c.error), c.text), c.wsa) << static_cast<int>(c.error) << c.text;
}
