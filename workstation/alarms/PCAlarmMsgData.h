// One event of a segment or a device: the frame fills it from a segment and its channel state, the
// alarm panels list it, the scheme takes the segment's pen from it and the archive its event.
#pragma once

#include <string>

#include "platform/WinTypes.h"
#include "workstation/archive/SCArchMsgData.h"

class CWnd;
class LCPTPIPDevice;
class PCAlarmListCtrl;

class PCAlarmMsgData {
public:
    PCAlarmMsgData() = default;
    PCAlarmMsgData(CWnd* owner, LCPTPIPDevice* device, LONG kind, LONG chanel)
        : m_pOwner(owner), m_pDevice(device), m_nChanelKind(kind), m_nChanel(chanel)
    {
    }
    PCAlarmMsgData(const PCAlarmMsgData&) = default;
    PCAlarmMsgData& operator=(const PCAlarmMsgData&) = default;
    virtual ~PCAlarmMsgData() = default;

    SCArchMsgData GetArchMsgData(LONG eventKind) const;
    // Appends the record as a row of the list (the list keeps a copy); the new item's index.
    int AddToListCtrl(PCAlarmListCtrl& list) const;
    // True when the segment's scheme object got a new pen for the channel kind and state.
    bool SelectSchemePen() const;

    // Position in the pen group for a channel kind and state; -1 when none shows it.
    static int PenPosition(LONG kind, LONG state);
    // Date "%i.%02i.%04i" and time "%02i:%02i:%02i" of a time in local calendar time; both empty
    // when it cannot be converted.
    static void FormatLocalTime(LONGLONG when, std::string& date, std::string& time);

    CWnd* m_pOwner = nullptr;             // the scheme view, or the window that made the record
    LCPTPIPDevice* m_pDevice = nullptr;   // not owned
    LONG m_nChanelKind = -1;              // 0 device channel, 1 input, 2 output
    LONG m_nChanel = -1;
    LONG m_nState = -1;
    LONG m_nSchemeObject = -1;            // the segment's index in the segment list
    LONGLONG m_Time = 0;                  // seconds since 1970-01-01 00:00 UTC
    std::string m_strSource;
    std::string m_strMessage;
};
