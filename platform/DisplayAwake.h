// Keeping the display on while alarms come in (in place of the display-required execution state and
// of closing the screen saver's window), over a replaceable service. The system service works on
// the X display of DISPLAY through the X screen-saver calls; without an X display it does nothing.
// Tests install a recorder.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class DisplayAwakeService {
public:
    virtual ~DisplayAwakeService() = default;
    // Restarts the display's idle time, as user input would (the display comes back on).
    virtual void KeepDisplayOn() = 0;
    // True when a screen saver is running now.
    virtual bool IsScreenSaverRunning() = 0;
    // Ends a running screen saver.
    virtual void CloseScreenSaver() = 0;
    // While held, neither the screen saver nor the display's power saving starts.
    virtual void HoldScreenSaver(bool hold) = 0;
};

// Whether the X display of that name accepts a connection; true when the X libraries are not there
// to tell.
bool XDisplayOpens(const char* name);

// Installs a service (null restores the system's); returns the previous one. Not owned.
DisplayAwakeService* SetDisplayAwakeService(DisplayAwakeService* service);
DisplayAwakeService& GetDisplayAwakeService();

// A service that records its calls ("display on", "saver closed", "saver held", "saver released")
// and reports a running saver while told so.
class DisplayAwakeRecorder : public DisplayAwakeService {
public:
    void KeepDisplayOn() override;
    bool IsScreenSaverRunning() override;
    void CloseScreenSaver() override;
    void HoldScreenSaver(bool hold) override;

    std::vector<std::string> Log() const;
    void SetSaverRunning(bool running);

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
    bool m_bSaver = false;
};
