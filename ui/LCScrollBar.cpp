/*
 * Pairs Win32 scroll state with a Qt scroll bar that only displays it. The setters change m_Info,
 * bring it into range with Clamp and copy it to the bar with SyncQt. User input goes the other
 * way: the Qt signals become scroll codes that UserAction sends to the notify window, and the bar
 * moves for good only when that window sets a position.
 */
#include "ui/LCScrollBar.h"

#include <algorithm>

#include <QAbstractSlider>
#include <QScrollBar>

LCScrollBar::~LCScrollBar()
{
    LCScrollBar::DestroyWindow();
}

BOOL LCScrollBar::Create(DWORD style, const RECT& rect, QWidget* parent, HWND notifyWindow, UINT id)
{
    if (m_hWnd || !CreateHandle())
        return FALSE;
    m_dwStyle = style;
    m_nID = id;
    m_hNotify = notifyWindow;
    m_bShown = false;
    m_Info = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    m_pBar = new QScrollBar(IsVertical() ? Qt::Vertical : Qt::Horizontal, parent);
    m_pBar->hide();
    // With tracking off, dragging changes only Qt's slider position and leaves its value alone
    // until release.
    m_pBar->setTracking(false);
    QObject::connect(m_pBar, &QAbstractSlider::actionTriggered, [this](int action) {
        UINT code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: {
            // The thumb follows the mouse while it is dragged; the position comes with the release.
            UserAction(SB_THUMBTRACK, m_pBar->sliderPosition());
            return;
        }
        default: return;
        }
        // Undo Qt's own step: the bar moves only when the window handling the message says so.
        m_pBar->setSliderPosition(m_Info.nPos);
        UserAction(code);
        // Each step is closed by SB_ENDSCROLL, as Win32 bars do, so a handler can tell when the
        // action is over.
        UserAction(SB_ENDSCROLL);
    });
    QObject::connect(m_pBar, &QAbstractSlider::sliderReleased, [this]() {
        // Read before the message goes out, because the handler may set a position and so move the
        // slider.
        const int track = m_pBar->sliderPosition();
        UserAction(SB_THUMBPOSITION, track);
        UserAction(SB_ENDSCROLL);
        // If the handler set no position, this puts the thumb back to the stored one.
        SyncQt();
    });
    MoveWindow(rect);
    SyncQt();
    return TRUE;
}

BOOL LCScrollBar::DestroyWindow()
{
    if (m_pBar) {
        QScrollBar* bar = m_pBar.data();
        // The member is cleared before the widget is deleted, so calls made meanwhile find no bar.
        m_pBar = nullptr;
        bar->hide();
        delete bar;
    }
    m_bShown = false;
    if (!m_hWnd)
        return FALSE;
    return CWnd::DestroyWindow();
}

void LCScrollBar::Clamp()
{
    // Computed in 64 bits, since a range over all int values would overflow. For 0 to 99 a page of
    // 200 is cut to 100, and a maximum below the minimum leaves one position.
    const long long span = static_cast<long long>(m_Info.nMax) - m_Info.nMin + 1;
    if (m_Info.nMax < m_Info.nMin)
        m_Info.nMax = m_Info.nMin;
    if (static_cast<long long>(m_Info.nPage) > span)
        m_Info.nPage = static_cast<UINT>(std::max(0LL, span));
    m_Info.nPos = std::clamp(m_Info.nPos, m_Info.nMin, GetScrollLimit());
}

int LCScrollBar::GetScrollLimit() const
{
    // With range 0 to 99 and page 10 the limit is 99 - 9 = 90, where the last page just fits.
    // Pages 0 and 1 both allow the full maximum.
    const long long limit = static_cast<long long>(m_Info.nMax) - std::max<long long>(static_cast<long long>(m_Info.nPage) - 1, 0);
    return static_cast<int>(std::max<long long>(limit, m_Info.nMin));
}

void LCScrollBar::SyncQt()
{
    if (!m_pBar)
        return;
    // Signals are blocked so that changes made by code do not come back as user actions. The range
    // is set before the value because Qt clamps the value to the current range.
    m_pBar->blockSignals(true);
    m_pBar->setRange(m_Info.nMin, GetScrollLimit());
    m_pBar->setPageStep(std::max<int>(1, static_cast<int>(std::min<UINT>(m_Info.nPage, 0x7FFFFFFF))));
    m_pBar->setSingleStep(1);
    m_pBar->setValue(m_Info.nPos);
    m_pBar->setSliderPosition(m_Info.nPos);
    m_pBar->blockSignals(false);
}

BOOL LCScrollBar::SetScrollInfo(const SCROLLINFO& info, BOOL)
{
    // Fields outside the mask keep their stored values, but Clamp may still move them: a larger
    // page alone can pull the position back.
    if (info.fMask & SIF_RANGE) {
        m_Info.nMin = info.nMin;
        m_Info.nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        m_Info.nPage = info.nPage;
    if (info.fMask & SIF_POS)
        m_Info.nPos = info.nPos;
    Clamp();
    SyncQt();
    return TRUE;
}

BOOL LCScrollBar::GetScrollInfo(SCROLLINFO& info, UINT mask) const
{
    // Fields not asked for are left as the caller had them.
    info.cbSize = sizeof(SCROLLINFO);
    info.fMask = mask;
    if (mask & SIF_RANGE) {
        info.nMin = m_Info.nMin;
        info.nMax = m_Info.nMax;
    }
    if (mask & SIF_PAGE)
        info.nPage = m_Info.nPage;
    if (mask & SIF_POS)
        info.nPos = m_Info.nPos;
    if (mask & SIF_TRACKPOS)
        info.nTrackPos = m_Info.nTrackPos;
    return TRUE;
}

int LCScrollBar::SetScrollPos(int pos, BOOL)
{
    // Returns the position before the change. No scroll message is sent, so a scroll handler can
    // call this without triggering itself.
    const int prev = m_Info.nPos;
    m_Info.nPos = pos;
    Clamp();
    SyncQt();
    return prev;
}

void LCScrollBar::GetScrollRange(int* minPos, int* maxPos) const
{
    if (minPos)
        *minPos = m_Info.nMin;
    if (maxPos)
        *maxPos = m_Info.nMax;
}

void LCScrollBar::ShowWindow(bool show)
{
    m_bShown = show;
    // A bar without a parent widget is never shown on screen; it keeps its state only.
    if (m_pBar && m_pBar->parentWidget())
        m_pBar->setVisible(show);
}

void LCScrollBar::MoveWindow(const RECT& rect)
{
    if (m_pBar)
        m_pBar->setGeometry(rect.left, rect.top, std::max<LONG>(0, rect.right - rect.left),
                            std::max<LONG>(0, rect.bottom - rect.top));
}

RECT LCScrollBar::GetWindowRect() const
{
    if (!m_pBar)
        return RECT{0, 0, 0, 0};
    const QRect g = m_pBar->geometry();
    // Built from width and height because QRect::right() is one less than the exclusive right edge
    // a RECT holds.
    return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void LCScrollBar::UserAction(UINT code, int trackPos)
{
    // Stored before sending, so the handler can also read it through GetScrollInfo. Other codes
    // leave the last tracking position alone.
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION)
        m_Info.nTrackPos = trackPos;
    if (m_hNotify && m_hWnd)
        SendMessage(m_hNotify, IsVertical() ? WM_VSCROLL : WM_HSCROLL, LCScrollMakeWParam(code, trackPos),
                    reinterpret_cast<LPARAM>(m_hWnd));
}
