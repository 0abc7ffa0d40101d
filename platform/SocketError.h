// Sockets error numbers (the Winsock numbers the station link reports in its close reasons), mapped
// from errno and from Qt's socket errors.
#pragma once

#include <string_view>

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;

// The sockets number of an errno value (0 for 0; an errno without a counterpart gives WSAEINVAL).
int MapSocketErrno(int err);

// The sockets number of a QAbstractSocket::SocketError value (given as its int). Qt reports several
// system errors as one NetworkError and tells them apart only by its error text; the text, when
// given, picks the number ("Host unreachable" 10065, "Network unreachable" 10051, "Connection timed
// out" 10060, "Connection reset by peer" 10054). UnknownSocketError (-1) gives WSAEINVAL.
int MapQtSocketError(int qtError, std::string_view errorText = {});
