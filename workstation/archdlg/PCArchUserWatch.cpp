/*
 * Adds a window to the rights object's user-change observers, removes it again, and decides
 * whether a notice must close it.
 */
#include "workstation/archdlg/PCArchUserWatch.h"

#include "rights/SCRAS.h"
#include "workstation/archdlg/PCArchContext.h"

void PCArchUserWatch::Start(HWND hWnd)
{
    Stop();
    SCRAS* ras = PCGetArchContext().pRights;
    if (!ras)
        return;
    m_Rec = LCHWNDMessage(hWnd, PC_ARCH_MSG_USER_CHANGED, 0);
    LCHWNDMessages& list = ras->m_Observers[SCRAS_LIST_USER_CHANGED];
    if (list.FindElem(&m_Rec) == 0xFFFFFFFF)
        list.AddElem(&m_Rec);
    m_pRights = ras;
}

void PCArchUserWatch::Stop()
{
    if (!m_pRights)
        return;
    // The list comes from the rights object used in Start, not from the context, whose pointer may
    // have changed since.
    LCHWNDMessages& list = m_pRights->m_Observers[SCRAS_LIST_USER_CHANGED];
    const DWORD i = list.FindElem(&m_Rec);
    if (i != 0xFFFFFFFF)
        list.DelElem(i, 1);
    m_pRights = nullptr;
}

bool PCArchUserWatch::MustClose(WPARAM wParam)
{
    return wParam == LCHWNDMSGS_NOTIFY && !PCArchHasRight(PC_RIGHT_VIEW_ARCHIVE);
}
