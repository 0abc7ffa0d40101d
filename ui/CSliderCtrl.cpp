/*
 * Turns a Qt slider's signals into scroll messages for the parent window. Qt reports the kind of
 * action before the value changes, so actionTriggered stores a TB_ code in m_pendingCode and
 * valueChanged then sends it; a change made by the program has no code pending and sends nothing.
 * A drag gives TB_THUMBTRACK for its moves, then TB_THUMBPOSITION and TB_ENDTRACK on release. The
 * tooltip follows the thumb between press and release.
 */
#include "ui/CSliderCtrl.h"

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "platform/Format.h"
#include "ui/CDialogEx.h"

IMPLEMENT_DYNAMIC(CSliderCtrl, CWndWidget)

CSliderCtrl::CSliderCtrl() = default;
CSliderCtrl::~CSliderCtrl()
{
    // The connected lambdas capture this object; deleting their context object disconnects them
    // before the members go.
    delete m_signals;
    if (m_tip.m_hWnd)
        m_tip.DestroyWindow();
}

QSlider* CSliderCtrl::GetSlider() const { return qobject_cast<QSlider*>(GetWidget()); }

void CSliderCtrl::OnWidgetGone()
{
    delete m_signals;
    m_signals = nullptr;
    if (m_tip.m_hWnd)
        m_tip.DestroyWindow();
}

// Names the tool by the parent's window and the slider's window. Adding, looking up and updating
// the tip all go through this pair, so it must come out the same each time.
TOOLINFOA CSliderCtrl::SliderTool() const
{
    TOOLINFOA ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    ti.hwnd = GetParentHwnd();
    ti.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    return ti;
}

// Reads the orientation and the tooltip flag from the window style, so the style has to be set
// before this runs. Needs a QSlider attached, as the pointer is used without a check.
void CSliderCtrl::Bind()
{
    QSlider* s = GetSlider();
    s->setOrientation((GetStyle() & TBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    if ((GetStyle() & TBS_TOOLTIPS) && m_tip.Create(GetParent())) {
        TOOLINFOA ti = SliderTool();
        char empty[] = "";
        ti.lpszText = empty;
        m_tip.AddTool(&ti);
    }
    // Drops the connections of an earlier binding, which would otherwise send each message twice.
    delete m_signals;
    m_signals = new QObject;
    QObject::connect(s, &QAbstractSlider::actionTriggered, m_signals, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: m_pendingCode = TB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: m_pendingCode = TB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: m_pendingCode = TB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: m_pendingCode = TB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: m_pendingCode = TB_TOP; break;
        case QAbstractSlider::SliderToMaximum: m_pendingCode = TB_BOTTOM; break;
        case QAbstractSlider::SliderMove: m_pendingCode = TB_THUMBTRACK; break;
        default: m_pendingCode = -1; break;
        }
    });
    QObject::connect(s, &QAbstractSlider::valueChanged, m_signals, [this] {
        CtlGuardedVoid([&] {
            // Taken and cleared before sending, so that a change made by the parent's handler does
            // not send the same code again.
            const int code = m_pendingCode;
            m_pendingCode = -1;
            // The parent's handler may destroy the slider during a send. The handle is kept in a
            // local so that IsWindow can be asked before this object is touched again.
            const HWND self = m_hWnd;
            if (code >= 0) {
                Scroll(static_cast<WORD>(code));
                // A key or page step is complete at once: a page down sends 3, then 8. A drag gets
                // its TB_ENDTRACK from sliderReleased instead.
                if (code != TB_THUMBTRACK && IsWindow(self))
                    Scroll(TB_ENDTRACK);
            }
            if (IsWindow(self) && GetSlider() && GetSlider()->isSliderDown())
                UpdateTip(true);
        });
    });
    QObject::connect(s, &QAbstractSlider::sliderPressed, m_signals, [this] { CtlGuardedVoid([&] { UpdateTip(true); }); });
    QObject::connect(s, &QAbstractSlider::sliderReleased, m_signals, [this] {
        CtlGuardedVoid([&] {
            const HWND self = m_hWnd;
            UpdateTip(false);
            Scroll(TB_THUMBPOSITION);
            if (IsWindow(self))
                Scroll(TB_ENDTRACK);
        });
    });
}

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id)
{
    auto* s = new QSlider(parent ? parent->GetWidget() : nullptr);
    s->setGeometry(rect.left, rect.top, RectWidth(rect), RectHeight(rect));
    if (!Attach(s, id, true)) {
        // Not attached, so the slider is still this method's to delete.
        delete s;
        return FALSE;
    }
    ModifyStyle(0, style);
    Bind();
    return TRUE;
}

BOOL CSliderCtrl::SubclassDlgItem(UINT id, CDialogEx* parent)
{
    if (!parent || !parent->SubclassDlgItem(id, this))
        return FALSE;
    // The dialog's control was attached but is not a slider, so the attachment is undone before
    // failing.
    if (!GetSlider()) {
        Detach();
        return FALSE;
    }
    ModifyStyle(0, TemplateItemStyle(parent, id));
    Bind();
    return TRUE;
}

int CSliderCtrl::GetPos() const
{
    const QSlider* s = GetSlider();
    return s ? s->value() : 0;
}

void CSliderCtrl::SetPos(int pos)
{
    if (QSlider* s = GetSlider()) {
        // An action that changes nothing, such as a page down at the maximum, leaves its code
        // pending. Without this reset the next SetPos would report it to the parent as a user's
        // move.
        m_pendingCode = -1;
        s->setValue(pos);
    }
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw)
{
    QSlider* s = GetSlider();
    if (!s)
        return;
    if (!redraw)
        s->setUpdatesEnabled(false);
    // Qt moves a value that falls outside the new range and signals the change; cleared so that
    // this is not sent as a scroll.
    m_pendingCode = -1;
    s->setRange(minimum, maximum);
    if (!redraw)
        s->setUpdatesEnabled(true);
}

int CSliderCtrl::GetRangeMin() const
{
    const QSlider* s = GetSlider();
    return s ? s->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const
{
    const QSlider* s = GetSlider();
    return s ? s->maximum() : 0;
}

CToolTipCtrl* CSliderCtrl::GetToolTips() { return m_tip.m_hWnd ? &m_tip : nullptr; }

// The position travels in the high word, so just its low 16 bits arrive: 70000 is sent as 4464.
// The lParam lets the handler find the slider and ask it for the full value.
void CSliderCtrl::Scroll(WORD code)
{
    const HWND parent = GetParentHwnd();
    if (!parent || !m_hWnd)
        return;
    ::SendMessage(parent, (GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL,
                  MAKEWPARAM(code, static_cast<WORD>(GetPos())), reinterpret_cast<LPARAM>(m_hWnd));
}

void CSliderCtrl::UpdateTip(bool show)
{
    if (!m_tip.m_hWnd || !m_hWnd)
        return;
    TOOLINFOA ti = SliderTool();
    // Fetches the tool's current text, which tells whether the owner made it a callback; a
    // callback text is left alone.
    if (!m_tip.GetToolInfo(&ti))
        return;
    if (!show) {
        m_tip.TrackActivate(FALSE, &ti);
        return;
    }
    if (ti.lpszText != LPSTR_TEXTCALLBACKA) {
        const std::string text = StrFormat("%i", GetPos());
        m_tip.UpdateTipText(text.c_str(), ti.hwnd, ti.uId);
    }
    // Shown first, so that the tip has its text's height (a tip never shown yet has none), then
    // placed above the thumb.
    m_tip.TrackActivate(TRUE, &ti);
    if (QSlider* s = GetSlider()) {
        QStyleOptionSlider opt;
        opt.initFrom(s);
        opt.minimum = s->minimum();
        opt.maximum = s->maximum();
        const int span = s->orientation() == Qt::Horizontal ? s->width() : s->height();
        // In a range of 0 to 100 on a slider 200 px wide, value 25 gives 50.
        const int at = QStyle::sliderPositionFromValue(s->minimum(), s->maximum(), s->value(), span,
                                                       s->invertedAppearance());
        POINT p = s->orientation() == Qt::Horizontal ? POINT{at, 0} : POINT{s->width(), at};
        ClientToScreen(&p);
        const int h = m_tip.GetWidget() ? m_tip.GetWidget()->height() : 0;
        // Horizontal: a tip 18 px high starts 20 px above the slider, leaving a 2 px gap.
        // Vertical: it starts at the slider's right edge.
        m_tip.TrackPosition(p.x, s->orientation() == Qt::Horizontal ? p.y - h - 2 : p.y);
    }
}
