// A dialog's subscription to the rights object's current-user notices: when the new user lacks the
// view-archive right the dialog closes (fades out).
#pragma once

#include "foundation/LCHWNDMessages.h"

class SCRAS;

// The message number an archive dialog subscribes with.
constexpr UINT PC_ARCH_MSG_USER_CHANGED = 0x405;

class PCArchUserWatch {
public:
    PCArchUserWatch() = default;
    ~PCArchUserWatch() { Stop(); }
    PCArchUserWatch(const PCArchUserWatch&) = delete;
    PCArchUserWatch& operator=(const PCArchUserWatch&) = delete;

    // Subscribes the window to the context's rights object (nothing without one).
    void Start(HWND hWnd);
    void Stop();
    // For the window's PC_ARCH_MSG_USER_CHANGED: true when the window is to close.
    static bool MustClose(WPARAM wParam);

private:
    LCHWNDMessage m_Rec;
    SCRAS* m_pRights = nullptr;
};
