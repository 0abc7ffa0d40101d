// The printable form of a peer address: IPv4-mapped IPv6 addresses as plain IPv4.
#pragma once

#include <string>

class QHostAddress;

std::string SCAddressText(const QHostAddress& address);
