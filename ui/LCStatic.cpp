/*
 * Connects a control object to a Qt widget and turns the widget's events into virtual handlers.
 * Create, SubclassWidget and SubclassDlgItem differ in where the widget comes from, but all end in
 * Bind, which installs the event filter. Paint, mouse and leave events come through that filter to
 * HandleEvent, while size changes come through WindowProc. Unbind takes the filter away again
 * before the control or its widget goes.
 */
#include "ui/LCStatic.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include "ui/CCtlCommon.h"
#include "ui/CDialogEx.h"
#include "ui/LCGDIDC.h"
#include "ui/WinUI.h"

namespace {
constexpr UINT kRButtonUp = 0x0205;
}  // namespace

// Passes the bound widget's events to its LCStatic. Bind creates it and Unbind deletes it, so the
// owner pointer stays valid for the filter's lifetime.
class LCStaticFilter : public QObject {
public:
    explicit LCStaticFilter(LCStatic* owner) : m_pOwner(owner) {}
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (obj != m_pOwner->GetWidget() || !m_pOwner->GetSafeHwnd())
            return false;
        // A failed paint has still taken the event.
        return CtlGuarded(event->type() == QEvent::Paint, [&] { return m_pOwner->HandleEvent(event); });
    }

private:
    LCStatic* m_pOwner;
};

LCStatic::LCStatic() = default;

LCStatic::~LCStatic()
{
    Unbind();
}

BOOL LCStatic::Create(const char* text, const RECT& rect, QWidget* parent, UINT id)
{
    if (GetWidget() || m_hWnd)
        return FALSE;
    auto* widget = new QWidget(parent);
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (!Attach(widget, id, true)) {
        // The widget is still this function's to delete when Attach refuses it.
        delete widget;
        return FALSE;
    }
    // The text is set before Bind, so PreSubclassWindow already finds it in place.
    if (text)
        SetWindowText(text);
    Bind();
    return TRUE;
}

BOOL LCStatic::SubclassWidget(QWidget* widget, UINT id)
{
    if (!Attach(widget, id, false))
        return FALSE;
    Bind();
    return TRUE;
}

BOOL LCStatic::SubclassDlgItem(UINT id, CDialogEx* parent)
{
    if (!parent || !parent->SubclassDlgItem(id, this))
        return FALSE;
    Bind();
    return TRUE;
}

void LCStatic::Bind()
{
    QWidget* widget = GetWidget();
    if (!widget)
        return;
    // Removing an earlier filter first keeps a repeated Bind from delivering events twice.
    Unbind();
    // Recording the starting size lets WindowProc ignore a message that merely repeats it.
    m_nLastWidth = widget->width();
    m_nLastHeight = widget->height();
    widget->setMouseTracking(true);
    // Qt no longer clears the background before painting, so OnPaint has to cover the whole area.
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    m_pFilter = new LCStaticFilter(this);
    widget->installEventFilter(m_pFilter);
    PreSubclassWindow();
}

void LCStatic::Unbind()
{
    if (!m_pFilter)
        return;
    // With the widget already gone there is nothing to detach from, but the filter object must
    // still be deleted.
    if (QWidget* widget = GetWidget())
        widget->removeEventFilter(m_pFilter);
    delete m_pFilter;
    m_pFilter = nullptr;
}

void LCStatic::OnWidgetGone()
{
    Unbind();
    CWndWidget::OnWidgetGone();
}

void LCStatic::SetRedraw(BOOL redraw)
{
    if (QWidget* widget = GetWidget())
        widget->setUpdatesEnabled(redraw != FALSE);
}

QFont LCStatic::GetFont() const
{
    QFont font = GetWidget() ? GetWidget()->font() : QFont();
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);  // whole-pixel glyph advances keep letter gaps even
    return font;
}

COLORREF LCStatic::GetItemTextColor() const
{
    return GetWidget() ? LCGDIColorRef(GetWidget()->palette().color(QPalette::WindowText)) : 0x000000;
}

COLORREF LCStatic::GetItemBkColor() const
{
    return GetWidget() ? LCGDIColorRef(GetWidget()->palette().color(QPalette::Window)) : 0xF0F0F0;
}

LRESULT LCStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGED) {
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        // Qt may report the size the control already had (a deferred first event): not a change.
        if (wp && !(wp->flags & SWP_NOSIZE) && (wp->cx != m_nLastWidth || wp->cy != m_nLastHeight)) {
            // Stored before the handler runs, so a nested message with the same size does not call
            // it again.
            m_nLastWidth = wp->cx;
            m_nLastHeight = wp->cy;
            OnSizeChanged();
        }
    }
    return CWndWidget::WindowProc(message, wParam, lParam);
}

bool LCStatic::HandleEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(GetWidget());
        OnPaint(painter);
        // Returning true ends the event here, so the widget's own painting does not run over the
        // control's. Mouse and leave events return false and continue to the widget.
        return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint pt = me->position().toPoint();
        UINT msg = WM_MOUSEMOVE;
        if (event->type() != QEvent::MouseMove) {
            if (me->button() != Qt::LeftButton && me->button() != Qt::RightButton)
                return false;
            const bool press = event->type() == QEvent::MouseButtonPress;
            if (me->button() == Qt::LeftButton)
                msg = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            else
                msg = press ? WM_RBUTTONDOWN : kRButtonUp;
        }
        OnMouse(msg, pt.x(), pt.y());
        return false;
    }
    case QEvent::Leave:
        OnMouseLeave();
        return false;
    default:
        return false;
    }
}
