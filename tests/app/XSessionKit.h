// An X server of its own for a test (Xvfb on a display number it chooses) with openbox managing it,
// the processes a test starts on it, and what the window manager tells of the windows (Xlib stays in
// the kit's source: its macros clash with the test frameworks).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace xtest {

using XWindow = unsigned long;
constexpr XWindow kNoWindow = 0;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kLimit = std::chrono::seconds(90);
#else
constexpr auto kLimit = std::chrono::seconds(30);
#endif

// The program of the name on PATH, or empty.
std::string FindOnPath(const char* name);
// Waits for the condition with a generous limit; true when it held.
bool WaitFor(const std::function<bool()>& condition);

// A child process with environment additions (NAME=value, replacing the same name); its standard
// streams go to /dev/null; killed and reaped at the end unless it was reaped already.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd = -1);
    void Stop();
    // False once the child has ended; it is reaped then and never signalled afterwards.
    bool Running();

private:
    pid_t m_pid = -1;
};

class XSession {
public:
    XSession() = default;
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    ~XSession();
    // False with the reason when the server or the window manager does not come up.
    bool Start(std::string& why);
    const std::string& Name() const { return m_name; }

    // A 32-bit property of a window (empty when it has none).
    std::vector<long> Longs(const char* property, XWindow w) const;
    std::string Title(XWindow w) const;  // _NET_WM_NAME, UTF-8
    XWindow Root() const;
    std::vector<XWindow> Stacking() const;  // the managed windows, bottom to top
    XWindow Active() const;
    // The managed window whose title starts with the text (UTF-8), or kNoWindow.
    XWindow Find(const std::string& title) const;
    XWindow TransientFor(XWindow w) const;
    // 1 normal, 3 iconic (WM_STATE), 0 withdrawn or unknown.
    long WmState(XWindow w) const;
    bool IsAbove(XWindow upper, XWindow lower) const;
    // The client area on the screen.
    bool Geometry(XWindow w, int& x, int& y, int& cx, int& cy) const;
    // A menu popup (a mapped override-redirect window of some size) is on the screen.
    bool PopupShown() const;
    // The frame's extents (left, right, top, bottom) the window manager gives the window; false
    // while it gives none.
    bool FrameExtents(XWindow w, int& left, int& right, int& top, int& bottom) const;
    // The work area of the first desktop (_NET_WORKAREA), or the screen.
    void WorkArea(int& x, int& y, int& cx, int& cy) const;
    // The top-level client window that holds the keyboard focus, or kNoWindow.
    XWindow Focus() const;
    // The colour (0xRRGGBB) shown at a point of the screen, or -1.
    long Pixel(int x, int y) const;

private:
    Child m_server, m_wm;
    _XDisplay* m_dpy = nullptr;
    std::string m_name;
};

}  // namespace xtest
