#include "foundation/LCHWNDMessages.h"

#include <vector>

#include "platform/Window.h"

LCHWNDMessage::~LCHWNDMessage()
{
    m_hWnd = nullptr;
    m_nMsg = 0;
    m_lParam = 0;
}

LCHWNDMessages::~LCHWNDMessages() = default;  // the base destructor deletes the elements without notices

void LCHWNDMessages::OnElemCreated(void* elem, DWORD)
{
    NotifyAdded(*static_cast<LCHWNDMessage**>(elem));
}

void LCHWNDMessages::OnElemDeleted(void* elem, DWORD)
{
    NotifyRemoved(*static_cast<LCHWNDMessage**>(elem));
}

void LCHWNDMessages::NotifyAdded(LCHWNDMessage* rec)
{
    if (!IsQuiet() && rec && IsWindow(rec->m_hWnd))
        SendMessage(rec->m_hWnd, rec->m_nMsg, LCHWNDMSGS_ADDED, rec->m_lParam);
}

void LCHWNDMessages::NotifyRemoved(LCHWNDMessage* rec)
{
    if (!IsQuiet() && rec && IsWindow(rec->m_hWnd))
        SendMessage(rec->m_hWnd, rec->m_nMsg, LCHWNDMSGS_REMOVED, rec->m_lParam);
}

bool LCHWNDMessages::Notify()
{
    return SendToAll(IsQuiet() ? 0 : LCHWNDMSGS_NOTIFY, nullptr);
}

bool LCHWNDMessages::NotifyCommand(WPARAM code, LPARAM object)
{
    return SendToAll(IsQuiet() ? code : ((code & ~WPARAM(2)) | 1), &object);
}

// Works on a snapshot of the records: a handler that unsubscribes (itself or another record) or
// subscribes must not make a later subscriber miss the notice. A record that has left the list
// meanwhile is skipped before it is touched, since its owner may have freed it.
bool LCHWNDMessages::SendToAll(WPARAM wParam, const LPARAM* object)
{
    const DWORD count = GetCount();
    if (count == 0)
        return false;
    std::vector<LCHWNDMessage*> snapshot;
    snapshot.reserve(count);
    for (DWORD i = 0; i < count; ++i)
        snapshot.push_back(GetRecord(i));

    bool answered = false;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        LCHWNDMessage* rec = snapshot[i];
        if (!rec)
            continue;
        if (GetCount() != count || GetRecord(static_cast<DWORD>(i)) != rec) {
            if (FindElem(rec) == LCCOLL_NOT_FOUND)
                continue;
        }
        if (!IsWindow(rec->m_hWnd))
            continue;
        if (SendMessage(rec->m_hWnd, rec->m_nMsg, wParam, object ? *object : rec->m_lParam) != 0)
            answered = true;
    }
    return answered;
}

DWORD LCHWNDMessages::FindByParam(LPARAM value) const
{
    const DWORD count = GetCount();
    for (DWORD i = 0; i < count; ++i) {
        const LCHWNDMessage* rec = GetRecord(i);
        if (rec && rec->m_lParam == value)
            return i;
    }
    return LCCOLL_NOT_FOUND;
}
