/*
 * Runs a private X server and window manager for a test and answers questions about the windows on
 * it through Xlib. XSession::Start launches Xvfb, learns the display number through a pipe,
 * connects, then launches openbox and waits until it announces itself. The window queries use that
 * connection, so they may be called only after Start has succeeded. Many of them read properties
 * through Longs, which gives an empty vector when there is nothing to read; the callers turn that
 * into kNoWindow, 0, false or a fallback.
 */
#include "tests/app/XSessionKit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xtest {

using Clock = std::chrono::steady_clock;

std::string FindOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // The end is clamped to the length, so the last directory needs no colon after it. Empty
    // entries are skipped: in "/bin::/usr" the second round has at = end = 5 and tests nothing.
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (end > at && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return {};
}

// Waits for the condition with a generous limit; true when it held.
bool WaitFor(const std::function<bool()>& condition)
{
    const Clock::time_point deadline = Clock::now() + kLimit;
    while (Clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last look, so that a condition that came true during the final sleep still counts.
    return condition();
}

// The program is run by the path in argv[0], without a search on PATH, so argv must not be empty.
// The argument and environment arrays are built before the fork, because the child of a threaded
// program may make only async-signal-safe calls until execve.
bool Child::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keepFd)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& add) {
            // Compares the names including the '=': for "DISPLAY=:5" the first 8 characters must
            // match, so a variable whose name merely begins with DISPLAY stays. Each addition must
            // therefore contain a '='.
            return entry.compare(0, add.find('=') + 1, add, 0, add.find('=') + 1) == 0;
        });
        if (!replaced)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp, args;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = argv;
    for (std::string& a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        // An ignored signal stays ignored across execve, so the defaults are restored here.
        for (int signo : {SIGTERM, SIGHUP, SIGINT})
            ::signal(signo, SIG_DFL);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2})
            ::dup2(null, fd);
        // Keeps the child from holding the test's other descriptors open, such as the read end of
        // the pipe in XSession::Start.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                ::close(fd);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    // True means only that the fork worked; a program that cannot be executed shows up later as a
    // child that ended with code 127.
    return m_pid > 0;
}

void Child::Stop()
{
    // Without this check kill would get -1 or 0, which address whole sets of processes rather than
    // one child.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    // Reaps the killed child so that no zombie remains; a wait interrupted by a signal is taken up
    // again.
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

// A child found ended is reaped here and its pid forgotten: the system may give the pid to another
// process at once, which Stop must never signal.
bool Child::Running()
{
    if (m_pid <= 0)
        return false;
    pid_t done;
    while ((done = ::waitpid(m_pid, nullptr, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0)
        return true;
    m_pid = -1;  // reaped now, or no longer our child to wait for
    return false;
}

XSession::~XSession()
{
    // The connection goes before the server: Xlib ends the whole process when it finds its
    // connection broken.
    if (m_dpy)
        XCloseDisplay(m_dpy);
    m_wm.Stop();
    m_server.Stop();
}

bool XSession::Start(std::string& why)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return why = "no pipe", false;
    // With -displayfd the server picks a free display and writes its number and a newline to the
    // pipe, whose write end is the one descriptor left open in the child. -noreset keeps the
    // server from resetting when its last client leaves.
    const bool started = m_server.Start({FindOnPath("Xvfb"), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                         "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                                        {}, fds[1]);
    ::close(fds[1]);
    std::string number;
    const Clock::time_point deadline = Clock::now() + kLimit;
    while (started && Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        // The short timeout brings the loop back to its deadline check while the server is silent.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char c[16];
        const ssize_t n = ::read(fds[0], c, sizeof c);
        // End of file comes when the server has ended, since this process has closed its own write
        // end; a missing Xvfb is thus noticed without waiting for the limit.
        if (n <= 0)
            break;
        number.append(c, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos)
        return why = "Xvfb did not start", false;
    // The text "99" and a newline becomes ":99".
    m_name = ':' + number.substr(0, number.find('\n'));
    // A window that has gone between two questions is an answer of its own, not the end of the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    m_dpy = XOpenDisplay(m_name.c_str());
    if (!m_dpy)
        return why = "no connection to " + m_name, false;
    m_wm.Start({FindOnPath("openbox")}, {"DISPLAY=" + m_name});
    // The window manager sets this property on the root window once it is in charge. A missing
    // openbox also ends up here, after the full limit.
    if (!WaitFor([&] { return !Longs("_NET_SUPPORTING_WM_CHECK", Root()).empty(); }))
        return why = "openbox did not start", false;
    return true;
}

// Xlib delivers items of format 32 as C longs, even where a long has 64 bits, hence the cast. At
// most 4096 items are read. A missing property comes back as Success with format 0, so the format
// check makes the result empty.
std::vector<long> XSession::Longs(const char* property, XWindow w) const
{
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (w != kNoWindow && XGetWindowProperty(m_dpy, w, XInternAtom(m_dpy, property, False), 0, 4096, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32)
        out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    // Freed outside the condition above, because a property of another format also leaves data
    // allocated.
    if (data)
        XFree(data);
    return out;
}

// The length limit counts 4-byte units, so a title is cut after 4096 bytes. A property that is not
// of type UTF8_STRING comes with count 0 and gives an empty title.
std::string XSession::Title(XWindow w) const
{
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (w != kNoWindow && XGetWindowProperty(m_dpy, w, XInternAtom(m_dpy, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(m_dpy, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
        data)
        out.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    return out;
}

XWindow XSession::Root() const { return DefaultRootWindow(m_dpy); }

std::vector<XWindow> XSession::Stacking() const
{
    std::vector<XWindow> out;
    for (long v : Longs("_NET_CLIENT_LIST_STACKING", Root()))
        out.push_back(static_cast<XWindow>(v));
    return out;
}

XWindow XSession::Active() const
{
    const std::vector<long> w = Longs("_NET_ACTIVE_WINDOW", Root());
    return w.empty() ? kNoWindow : static_cast<XWindow>(w.front());
}

// The search runs from the bottom of the stack, so among several matches the lowest window is
// returned. An empty text matches the first managed window.
XWindow XSession::Find(const std::string& title) const
{
    for (XWindow w : Stacking())
        if (Title(w).rfind(title, 0) == 0)
            return w;
    return kNoWindow;
}

XWindow XSession::TransientFor(XWindow w) const
{
    Window owner = None;
    return w != kNoWindow && XGetTransientForHint(m_dpy, w, &owner) ? owner : kNoWindow;
}

long XSession::WmState(XWindow w) const
{
    const std::vector<long> v = Longs("WM_STATE", w);
    return v.empty() ? 0 : v.front();
}

bool XSession::IsAbove(XWindow upper, XWindow lower) const
{
    const std::vector<XWindow> s = Stacking();
    const auto u = std::find(s.begin(), s.end(), upper), l = std::find(s.begin(), s.end(), lower);
    // The list runs from bottom to top, so the later position is the higher window. False also
    // covers a window that is not managed, so it does not prove the opposite order.
    return u != s.end() && l != s.end() && u > l;
}

bool XSession::Geometry(XWindow w, int& x, int& y, int& cx, int& cy) const
{
    XWindowAttributes a;
    Window child;
    // The attributes give a position relative to the parent, which may be the window manager's
    // frame; translating the point 0, 0 to the root gives the screen position.
    if (w == kNoWindow || !XGetWindowAttributes(m_dpy, w, &a) || !XTranslateCoordinates(m_dpy, w, Root(), 0, 0, &x, &y, &child))
        return false;
    cx = a.width;
    cy = a.height;
    return true;
}

// Override-redirect windows bypass the window manager and are missing from Stacking, so the root's
// children are searched instead.
bool XSession::PopupShown() const
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    bool shown = false;
    if (XQueryTree(m_dpy, Root(), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !shown; ++i) {
            XWindowAttributes a;
            // The attributes are read only if the query succeeded, as a window may vanish in
            // between. The size test passes over tiny helper windows: 40 by 20 does not count, 41
            // by 21 does.
            shown = XGetWindowAttributes(m_dpy, children[i], &a) && a.override_redirect &&
                    a.map_state == IsViewable && a.width > 40 && a.height > 20;
        }
    }
    if (children)
        XFree(children);
    return shown;
}

bool XSession::FrameExtents(XWindow w, int& left, int& right, int& top, int& bottom) const
{
    const std::vector<long> e = Longs("_NET_FRAME_EXTENTS", w);
    if (e.size() < 4)
        return false;
    left = static_cast<int>(e[0]);
    right = static_cast<int>(e[1]);
    top = static_cast<int>(e[2]);
    bottom = static_cast<int>(e[3]);
    return true;
}

void XSession::WorkArea(int& x, int& y, int& cx, int& cy) const
{
    const std::vector<long> a = Longs("_NET_WORKAREA", Root());
    // The property holds four values per desktop; the first four belong to the first desktop.
    if (a.size() >= 4) {
        x = static_cast<int>(a[0]);
        y = static_cast<int>(a[1]);
        cx = static_cast<int>(a[2]);
        cy = static_cast<int>(a[3]);
        return;
    }
    x = y = 0;
    cx = DisplayWidth(m_dpy, DefaultScreen(m_dpy));
    cy = DisplayHeight(m_dpy, DefaultScreen(m_dpy));
}

XWindow XSession::Focus() const
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_dpy, &focus, &revert);
    // The focus may be on a window inside the client (Qt's own) or on the window manager's frame:
    // the managed client window that is it or holds it.
    const std::vector<XWindow> managed = Stacking();
    // Climbs from parent to parent until a managed window is met. None and PointerRoot are special
    // focus values rather than windows, and reaching the root means that no managed window holds
    // the focus.
    for (Window w = focus; w != None && w != PointerRoot && w != Root();) {
        if (std::find(managed.begin(), managed.end(), w) != managed.end())
            return w;
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_dpy, w, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        w = parent;
    }
    return kNoWindow;
}

long XSession::Pixel(int x, int y) const
{
    // An image of the root includes the windows visible on it. A point off the screen fails and
    // gives -1, which no masked colour can equal.
    XImage* image = XGetImage(m_dpy, Root(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    const long rgb = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return rgb;
}

}  // namespace xtest
