/*
 * Ties one window and message to a subscription list and undoes that at most once.
 */
#include "rightsdlg/PCRightsSubscription.h"

void PCRightsSubscription::Subscribe(LCHWNDMessages& list, HWND wnd, UINT message)
{
    Unsubscribe();
    m_Record.m_hWnd = wnd;
    m_Record.m_nMsg = message;
    m_Record.m_lParam = 0;
    // When the list already finds the record, m_pList stays null, so a later Unsubscribe leaves
    // that entry alone.
    if (list.FindElem(&m_Record) != LCCOLL_NOT_FOUND)
        return;
    m_pList = &list;
    list.AddElem(&m_Record);
}

void PCRightsSubscription::Unsubscribe()
{
    if (!m_pList)
        return;
    LCHWNDMessages* list = m_pList;
    // Cleared before the removal, so a nested call during the removal notice finds nothing to do.
    m_pList = nullptr;
    const DWORD index = list->FindElem(&m_Record);
    if (index != LCCOLL_NOT_FOUND)
        list->DelElem(index, 1);
}
