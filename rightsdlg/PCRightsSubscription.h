// One subscription of a rights dialog to a subscription list of the rights object: added once,
// removed once (with the list's removal notice), and removed at the latest when it is destroyed.
#pragma once

#include "foundation/LCHWNDMessages.h"

class PCRightsSubscription {
public:
    PCRightsSubscription() = default;
    ~PCRightsSubscription() { Unsubscribe(); }
    PCRightsSubscription(const PCRightsSubscription&) = delete;
    PCRightsSubscription& operator=(const PCRightsSubscription&) = delete;

    // The list sends the message with wParam 0 at once.
    void Subscribe(LCHWNDMessages& list, HWND wnd, UINT message);
    // The list sends wParam 2 while the window lives.
    void Unsubscribe();
    bool IsSubscribed() const { return m_pList != nullptr; }

private:
    LCHWNDMessage m_Record;
    LCHWNDMessages* m_pList = nullptr;
};
