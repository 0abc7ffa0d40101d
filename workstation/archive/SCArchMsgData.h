// One archive event as its producers hand it over. The archive stores the time, the segment text and
// the message text; the rest travels with the event.
#pragma once

#include <string>

#include "platform/WinTypes.h"

class LCPTPIPDevice;

class SCArchMsgData {
public:
    virtual ~SCArchMsgData() = default;

    LCPTPIPDevice* m_pDevice = nullptr;
    LONG m_nChanelKind = -1;  // 0 device channel, 1 input, 2 output, -1 none
    LONG m_nChanel = -1;
    LONG m_nState = -1;
    LONGLONG m_Time = 0;  // seconds since 1970-01-01 00:00 UTC
    std::string m_strSegment;
    std::string m_strMessage;
    std::string m_strUser;
    // 0 channel or device state, 1 converter attach or loss, 7 station connection, 9 adjustment.
    LONG m_nKind = 0;
};
