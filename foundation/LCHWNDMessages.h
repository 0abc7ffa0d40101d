// Window-message subscriptions: a model object keeps a list of {window, message, parameter} records
// and tells every subscriber whose window still exists that something happened, by sending it the
// subscriber's own message. User-interface thread only.
#pragma once

#include "foundation/LCCollectCSE.h"
#include "platform/WinTypes.h"

// One subscription. Made and owned by the subscriber; it must outlive its stay in any list.
class LCHWNDMessage {
public:
    LCHWNDMessage(HWND hWnd = nullptr, UINT nMsg = 0, LPARAM lParam = 0)
        : m_hWnd(hWnd), m_nMsg(nMsg), m_lParam(lParam)
    {
    }
    virtual ~LCHWNDMessage();

    HWND m_hWnd;
    UINT m_nMsg;
    LPARAM m_lParam;  // sent as lParam by Notify and the added/removed notices; key of FindByParam
};

constexpr DWORD LCHWNDMSGS_QUIET = 0x1;

// wParam of the notices of an announcing list.
constexpr WPARAM LCHWNDMSGS_ADDED = 0;
constexpr WPARAM LCHWNDMSGS_NOTIFY = 1;
constexpr WPARAM LCHWNDMSGS_REMOVED = 2;

// Ordered list of subscription records it does not own. Announcing (flags 0) by default: a record
// that is inserted or deleted is told so at once. Quiet: no such notices, and Notify/NotifyCommand
// pass their codes unchanged.
class LCHWNDMessages : public LCAPtr {
public:
    explicit LCHWNDMessages(BOOL bShow = FALSE, BOOL bThrow = FALSE) : LCAPtr(bShow, bThrow) {}
    LCHWNDMessages(const LCHWNDMessages&) = delete;
    // Sends no removal notices and frees no record.
    ~LCHWNDMessages() override;

    void OnElemCreated(void* elem, DWORD index) override;
    void OnElemDeleted(void* elem, DWORD index) override;
    // Unless quiet, and only to a live window: the record's message with wParam 0 / 2 and its
    // parameter; the answer is ignored.
    virtual void NotifyAdded(LCHWNDMessage* rec);
    virtual void NotifyRemoved(LCHWNDMessage* rec);

    // Sends every live subscriber its message with wParam 1 (quiet: 0) and its parameter; true when
    // any answered non-zero.
    bool Notify();
    // Sends every live subscriber its message with wParam = code (announcing: bit 1 cleared, bit 0
    // set) and lParam = object; true when any answered non-zero.
    bool NotifyCommand(WPARAM code, LPARAM object);
    // Index of the first record whose parameter equals the value, or 0xFFFFFFFF.
    DWORD FindByParam(LPARAM value) const;

    LCHWNDMessage* GetRecord(DWORD index) const { return static_cast<LCHWNDMessage*>(GetAt(index)); }
    bool IsQuiet() const { return (m_dwFlags & LCHWNDMSGS_QUIET) != 0; }
    void SetQuiet(bool quiet) { m_dwFlags = quiet ? (m_dwFlags | LCHWNDMSGS_QUIET) : (m_dwFlags & ~LCHWNDMSGS_QUIET); }

    DWORD m_dwFlags = 0;

private:
    bool SendToAll(WPARAM wParam, const LPARAM* object);
};
