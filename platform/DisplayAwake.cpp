/*
 * Holds off the screen saver and display blanking through Xlib, or records the requests when a
 * test has installed a recorder. Callers fetch the service from GetDisplayAwakeService, which
 * prefers the installed one. That pointer has no lock, so install a service before other threads
 * fetch one. Built without VESK_HAVE_X11, the system service does nothing and reports no running
 * saver.
 */
#include "platform/DisplayAwake.h"

#include <cstdlib>

#ifdef VESK_HAVE_X11
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace {

DisplayAwakeService* g_installed = nullptr;

// One connection of its own to the X display, opened on first use; without DISPLAY or a server
// every call does nothing.
class X11DisplayAwake : public DisplayAwakeService {
public:
    ~X11DisplayAwake() override
    {
#ifdef VESK_HAVE_X11
        if (m_display)
            XCloseDisplay(m_display);
#endif
    }

    void KeepDisplayOn() override
    {
#ifdef VESK_HAVE_X11
        if (Display* d = Open()) {
            XResetScreenSaver(d);
            // Xlib buffers requests, and no event loop here would send them; without the flush the
            // reset could wait indefinitely.
            XFlush(d);
        }
#endif
    }

    bool IsScreenSaverRunning() override
    {
#ifdef VESK_HAVE_X11
        Display* d = Open();
        // Open has to run first, as it sets m_bExtension. No display, no extension or a failed
        // query all count as no saver running.
        if (!d || !m_bExtension)
            return false;
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        if (!info)
            return false;
        const bool on = XScreenSaverQueryInfo(d, DefaultRootWindow(d), info) && info->state == ScreenSaverOn;
        XFree(info);
        return on;
#else
        return false;
#endif
    }

    void CloseScreenSaver() override
    {
#ifdef VESK_HAVE_X11
        // Forcing a reset is a core X request, so it works without the extension.
        if (Display* d = Open()) {
            XForceScreenSaver(d, ScreenSaverReset);
            XFlush(d);
        }
#endif
    }

    void HoldScreenSaver(bool hold) override
    {
#ifdef VESK_HAVE_X11
        Display* d = Open();
        if (d && m_bExtension) {
            // The X server counts suspensions per connection, so each hold needs its own release;
            // closing the connection ends them too.
            XScreenSaverSuspend(d, hold ? True : False);
            XFlush(d);
        }
#else
        (void)hold;
#endif
    }

private:
#ifdef VESK_HAVE_X11
    Display* Open()
    {
        if (m_tried)
            return m_display;
        // Set before the attempt, so a failure is not retried: a DISPLAY set later goes unnoticed.
        m_tried = true;
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name)
            return nullptr;
        m_display = XOpenDisplay(name);
        int event = 0, error = 0;
        m_bExtension = m_display && XScreenSaverQueryExtension(m_display, &event, &error);
        return m_display;
    }
    Display* m_display = nullptr;
    bool m_bExtension = false;
    bool m_tried = false;
#endif
};

}  // namespace

// Opens and closes a connection of its own, leaving that of the system service alone.
bool XDisplayOpens(const char* name)
{
#ifdef VESK_HAVE_X11
    Display* d = XOpenDisplay(name);
    if (!d)
        return false;
    XCloseDisplay(d);
#else
    (void)name;
#endif
    return true;
}

DisplayAwakeService* SetDisplayAwakeService(DisplayAwakeService* service)
{
    DisplayAwakeService* previous = g_installed;
    g_installed = service;
    return previous;
}

DisplayAwakeService& GetDisplayAwakeService()
{
    if (g_installed)
        return *g_installed;
    // Created on the first call that finds nothing installed, then kept until the program exits.
    static X11DisplayAwake service;
    return service;
}

void DisplayAwakeRecorder::KeepDisplayOn()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.push_back("display on");
}

bool DisplayAwakeRecorder::IsScreenSaverRunning()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bSaver;
}

void DisplayAwakeRecorder::CloseScreenSaver()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.push_back("saver closed");
    // Later queries then report no saver, as after a real close.
    m_bSaver = false;
}

void DisplayAwakeRecorder::HoldScreenSaver(bool hold)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.push_back(hold ? "saver held" : "saver released");
}

std::vector<std::string> DisplayAwakeRecorder::Log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

void DisplayAwakeRecorder::SetSaverRunning(bool running)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSaver = running;
}
