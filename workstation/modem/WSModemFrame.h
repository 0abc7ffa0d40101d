// What the modem links need of the main frame: the window that owns their check timers and receives
// their results (0x2405), and the event archive.
#pragma once

#include <ctime>
#include <string>

class CWnd;

class WSModemFrame {
public:
    virtual ~WSModemFrame() = default;
    virtual CWnd* GetModemWnd() = 0;
    // Queues an archive event (kind, time, source text, message text; CP1251).
    virtual void PostArchiveEvent(int kind, time_t when, const std::string& source, const std::string& message) = 0;
};
