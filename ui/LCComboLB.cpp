#include "ui/LCComboLB.h"

#include <QWidget>

#include "platform/SystemMetrics.h"

IMPLEMENT_DYNAMIC(LCComboLB, LCListBox)

void LCComboLB::OnBound()
{
    m_nMaxHeight = GetWidget() ? GetWidget()->height() : 0;
    m_bAdjusting = false;
}

LRESULT LCComboLB::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = LCListBox::WindowProc(message, wParam, lParam);
    if (message == WM_WINDOWPOSCHANGING && lParam)
        FitHeight(reinterpret_cast<WINDOWPOS*>(lParam));
    return r;
}

void LCComboLB::FitHeight(WINDOWPOS* wp)
{
    if (m_bAdjusting) {
        m_bAdjusting = false;
        return;
    }
    const bool hscroll = (GetStyle() & WS_HSCROLL) != 0;
    if ((wp->flags & SWP_NOSIZE) || (!m_bFitToItems && !hscroll))
        return;
    const int h = hscroll ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    int c = wp->cy + h;
    if (c >= m_nMaxHeight) {
        if (m_bFitToItems) {
            const int item = GetCount() > 0 ? GetItemHeight(0) : LB_ERR;
            const int room = m_nMaxHeight - h - 2;
            c = item > 0 ? (room > 0 ? room / item * item : 0) + h + 2 : 4;
        } else {
            c = m_nMaxHeight;
        }
    }
    // The height is changed in place: no second WM_WINDOWPOSCHANGING follows from it, so no
    // adjusting mark is left that would let the next opening through unfitted.
    if (c != wp->cy)
        wp->cy = c;
}
