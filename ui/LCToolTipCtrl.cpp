/*
 * Passes a tooltip's text request on to the parent window, with a flag that refuses a request
 * arriving during that call.
 */
#include "ui/LCToolTipCtrl.h"


bool LCToolTipCtrl::OnNeedText(NMTTDISPINFOA* info, LRESULT* result)
{
    *result = 0;
    if (m_bInside)
        return false;
    const HWND parent = GetParentHwnd();
    if (!parent)
        return false;
    m_bInside = true;
    const LRESULT answer =
        ::SendMessage(parent, WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&info->hdr));
    m_bInside = false;
    return answer != 0;
}
