// The result record of a modem link's last worker: when, which link, what came of it.
#pragma once

#include <string>

#include "platform/WinTypes.h"

struct WSModemResult {
    LONGLONG m_Time = 0;  // seconds since 1970-01-01 00:00 UTC
    std::string m_strSource;
    std::string m_strMessage;

    bool operator==(const WSModemResult&) const = default;
};
