// Window objects, their handles and window messages (in place of the Win32 window manager).
//
// Every window object gets a handle from a counter that is never reused, so a handle kept after its
// window was destroyed reads as dead. Messages are sent (a direct call on the user-interface thread)
// or posted (from any thread, delivered later on the user-interface thread through Qt's event loop).
// The object has no widget of its own: a Qt window derives from both its widget class and CWnd.
#pragma once

#include "platform/Object.h"
#include "platform/WinTypes.h"

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_WRONG_THREAD = 1402;  // a UI-thread-only call made from another thread

// Base of every window object. WindowProc is the one message handler; the default answers 0.
class CWnd : public CObject {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    // Releases a handle that is still alive without sending WM_DESTROY (the derived part is gone by
    // then): a window that handles WM_DESTROY is destroyed by its owner before it is deleted.
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Gives the object a new handle. False when it already has one. User-interface thread only.
    BOOL CreateHandle();
    // Sends WM_DESTROY (the handle is still valid then), kills the window's timers and drops the
    // handle; the object lives on and may get a new handle later. False when there is no handle.
    virtual BOOL DestroyWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The live window object of a handle, or null. User-interface thread only.
    static CWnd* FromHandle(HWND hWnd);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;

private:
    void ReleaseHandle();
    bool m_bDestroying = false;
};

// True for the handle of a live window. Safe from any thread.
BOOL IsWindow(HWND hWnd);
// Destroys the window of a live handle (CWnd::DestroyWindow). User-interface thread only.
BOOL DestroyWindow(HWND hWnd);

// True on the user-interface thread: the thread of the Qt application object, or, before there is
// one, the thread that started the program.
bool IsUIThread();

// Calls the window's handler at once and returns its answer; 0 for a dead handle. User-interface
// thread only: from another thread nothing is called, 0 is returned with ERROR_WRONG_THREAD.
// An exception thrown by the handler is reported in a message box and the answer is 0.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Queues the message for the user-interface thread; safe from any thread (posting threads never call
// into Qt). FALSE for a dead handle (ERROR_INVALID_WINDOW_HANDLE). Messages are delivered in the
// order they were posted; one whose window has gone by then is dropped. The event loop delivers them
// once the user-interface thread has made any window call (creating a handle, sending, setting a
// timer) after the application object was made.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Delivers the messages that are queued at the time of the call (not those their handlers post) and
// returns how many were taken from the queue. User-interface thread only; 0 elsewhere. The event loop
// does this by itself; tests without one call it directly.
size_t PumpPostedMessages();
// Number of posted messages waiting. Safe from any thread.
size_t PostedMessageCount();
