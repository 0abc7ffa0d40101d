#include "platform/Window.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/WindowInternal.h"

IMPLEMENT_DYNAMIC(CWnd, CObject)

namespace {

struct PostedMessage {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Created on first use and never destroyed, so window objects with static storage may come and go
// at any point of start-up and exit.
struct WindowState {
    std::mutex windowsMutex;
    std::unordered_map<uintptr_t, CWnd*> windows;
    uintptr_t nextHandle = 1;  // handles count up and are never given out twice

    std::mutex postMutex;
    std::deque<PostedMessage> posted;
    bool wakePending = false;  // the wake-up descriptor has been signalled since the last pass
    // The messages taken from the queue in one swap and not yet delivered (user-interface thread
    // only; a nested pass goes on with them before anything posted later).
    std::deque<PostedMessage> batch;
    std::atomic<size_t> batchLeft{0};

    // Posting threads wake the event loop through this descriptor and never call into Qt.
    int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    QPointer<QSocketNotifier> notifier;  // child of the application; UI thread only
};

WindowState& State()
{
    static WindowState* state = new WindowState;
    return *state;
}

size_t DeliverPosted();

// Lets the event loop watch the wake-up descriptor. Called on the user-interface thread; does
// nothing before there is an application object, and again after one was replaced.
void AttachToEventLoop()
{
    WindowState& st = State();
    QCoreApplication* app = QCoreApplication::instance();
    if (st.notifier || !app || st.wakeFd < 0)
        return;
    st.notifier = new QSocketNotifier(st.wakeFd, QSocketNotifier::Read, app);
    QObject::connect(st.notifier.data(), &QSocketNotifier::activated, [] { DeliverPosted(); });
}

const std::thread::id g_startThread = std::this_thread::get_id();
// The user-interface thread as last seen by IsUIThread, so that posting threads can tell it from
// their own without calling into Qt. No thread has this id until the UI thread asked once.
std::atomic<std::thread::id> g_uiThread{};

CWnd* Lookup(HWND hWnd)
{
    WindowState& st = State();
    std::lock_guard<std::mutex> lock(st.windowsMutex);
    const auto it = st.windows.find(reinterpret_cast<uintptr_t>(hWnd));
    return it == st.windows.end() ? nullptr : it->second;
}

bool CheckUIThread(const char* what)
{
    if (IsUIThread()) {
        AttachToEventLoop();
        return true;
    }
    std::fprintf(stderr, "%s called outside the user-interface thread; ignored\n", what);
    SetLastError(ERROR_WRONG_THREAD);
    return false;
}

LRESULT CallHandler(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return wnd->WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        e->ReportError(MB_OK | MB_ICONERROR);
        e->Delete();
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, e.what(), nullptr, MB_OK | MB_ICONERROR);
    } catch (...) {
        MessageBoxA(nullptr, "Во время выполнения операции произошла неопознанная ошибка.", nullptr,
                    MB_OK | MB_ICONERROR);
    }
    return 0;
}

// Delivers the messages queued when the pass starts; later ones wait for the next pass, so a handler
// that keeps posting cannot starve the event loop. The queue is taken in one swap: posting threads
// never wait for a delivery, and the pass takes the lock once.
size_t DeliverPosted()
{
    WindowState& st = State();
    // Clear the descriptor before the flag: a post that comes after the flag was cleared signals
    // it again, and one that comes before is taken in this pass.
    if (st.wakeFd >= 0) {
        uint64_t value;
        [[maybe_unused]] const ssize_t n = read(st.wakeFd, &value, sizeof value);
    }
    {
        std::lock_guard<std::mutex> lock(st.postMutex);
        st.wakePending = false;
        if (st.batch.empty())
            st.batch.swap(st.posted);
        else  // a nested pass: behind what the outer pass has still to deliver
            while (!st.posted.empty()) {
                st.batch.push_back(st.posted.front());
                st.posted.pop_front();
            }
        st.batchLeft.store(st.batch.size());
    }
    const size_t pending = st.batch.size();
    size_t taken = 0;
    for (; taken < pending && !st.batch.empty(); ++taken) {
        const PostedMessage msg = st.batch.front();
        st.batch.pop_front();
        st.batchLeft.store(st.batch.size());
        window_detail::Deliver(msg.hWnd, msg.message, msg.wParam, msg.lParam);
    }
    return taken;
}

}  // namespace

namespace window_detail {

void AttachQueue()
{
    if (IsUIThread())
        AttachToEventLoop();
}

LRESULT Deliver(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = Lookup(hWnd);
    return wnd ? CallHandler(wnd, message, wParam, lParam) : 0;
}

}  // namespace window_detail

CWnd::~CWnd()
{
    ReleaseHandle();
}

BOOL CWnd::CreateHandle()
{
    if (m_hWnd)
        return FALSE;
    if (IsUIThread())
        AttachToEventLoop();
    WindowState& st = State();
    uintptr_t value;
    {
        std::lock_guard<std::mutex> lock(st.windowsMutex);
        value = st.nextHandle++;
        st.windows.emplace(value, this);
    }
    m_hWnd = reinterpret_cast<HWND>(value);
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd || m_bDestroying)
        return FALSE;
    if (!CheckUIThread("DestroyWindow"))
        return FALSE;
    m_bDestroying = true;
    SendMessage(m_hWnd, WM_DESTROY, 0, 0);
    ReleaseHandle();
    m_bDestroying = false;
    return TRUE;
}

void CWnd::ReleaseHandle()
{
    if (!m_hWnd)
        return;
    const HWND hWnd = m_hWnd;
    {
        WindowState& st = State();
        std::lock_guard<std::mutex> lock(st.windowsMutex);
        st.windows.erase(reinterpret_cast<uintptr_t>(hWnd));
    }
    window_detail::KillWindowTimers(hWnd);
    m_hWnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!CheckUIThread("CWnd::FromHandle"))
        return nullptr;
    return Lookup(hWnd);
}

LRESULT CWnd::WindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

BOOL IsWindow(HWND hWnd)
{
    return hWnd && Lookup(hWnd) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND hWnd)
{
    if (!CheckUIThread("DestroyWindow"))
        return FALSE;
    CWnd* wnd = Lookup(hWnd);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return wnd->DestroyWindow();
}

bool IsUIThread()
{
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        const bool ui = app->thread() == QThread::currentThread();
        if (ui)
            g_uiThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return ui;
    }
    return std::this_thread::get_id() == g_startThread;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!CheckUIThread("SendMessage"))
        return 0;
    CWnd* wnd = Lookup(hWnd);
    if (!wnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CallHandler(wnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Worker threads post without a call into Qt: only the UI thread, known from its own calls,
    // attaches the queue to the event loop here.
    if (std::this_thread::get_id() == g_uiThread.load(std::memory_order_relaxed) && IsUIThread())
        AttachToEventLoop();
    WindowState& st = State();
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(st.postMutex);
        st.posted.push_back({hWnd, message, wParam, lParam});
        if (!st.wakePending)
            st.wakePending = wake = true;
    }
    if (wake && st.wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(st.wakeFd, &one, sizeof one);
    }
    return TRUE;
}

size_t PumpPostedMessages()
{
    if (!CheckUIThread("PumpPostedMessages"))
        return 0;
    return DeliverPosted();
}

size_t PostedMessageCount()
{
    WindowState& st = State();
    std::lock_guard<std::mutex> lock(st.postMutex);
    return st.posted.size() + st.batchLeft.load();
}
