#include "ui/LCStatic.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include "platform/Cp1251.h"
#include "ui/LCGDIDC.h"

// Mouse messages as the control's handlers receive them.
namespace {
constexpr UINT kMouseMove = 0x0200;
constexpr UINT kLButtonDown = 0x0201;
constexpr UINT kLButtonUp = 0x0202;
constexpr UINT kRButtonDown = 0x0204;
constexpr UINT kRButtonUp = 0x0205;
}  // namespace

class LCStaticFilter : public QObject {
public:
    explicit LCStaticFilter(LCStatic* owner) : m_pOwner(owner) {}
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (obj == m_pOwner->GetWidget())
            return m_pOwner->HandleEvent(event);
        return false;
    }

private:
    LCStatic* m_pOwner;
};

LCStatic::LCStatic() = default;

LCStatic::~LCStatic()
{
    LCStatic::DestroyWindow();
}

BOOL LCStatic::Create(const char* text, const RECT& rect, QWidget* parent, UINT id)
{
    if (m_pWidget)
        return FALSE;
    auto* widget = new QWidget(parent);
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (text)
        m_strText = text;
    if (!SubclassWidget(widget, id)) {
        delete widget;
        return FALSE;
    }
    m_bOwnsWidget = true;
    return TRUE;
}

BOOL LCStatic::SubclassWidget(QWidget* widget, UINT id)
{
    if (!widget || m_pWidget || m_hWnd)
        return FALSE;
    if (!CreateHandle())
        return FALSE;
    m_pWidget = widget;
    m_nID = id;
    m_bOwnsWidget = false;
    m_nLastWidth = widget->width();
    m_nLastHeight = widget->height();
    widget->setMouseTracking(true);
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    m_pFilter = new LCStaticFilter(this);
    widget->installEventFilter(m_pFilter);
    PreSubclassWindow();
    return TRUE;
}

void LCStatic::Unbind()
{
    if (m_pWidget && m_pFilter)
        m_pWidget->removeEventFilter(m_pFilter);
    delete m_pFilter;
    m_pFilter = nullptr;
    if (m_bOwnsWidget && m_pWidget)
        delete m_pWidget.data();
    m_pWidget = nullptr;
    m_bOwnsWidget = false;
}

BOOL LCStatic::DestroyWindow()
{
    if (!m_hWnd) {
        Unbind();
        return FALSE;
    }
    const BOOL done = CWnd::DestroyWindow();
    Unbind();
    return done;
}

void LCStatic::GetClientRect(RECT* r) const
{
    if (!r)
        return;
    if (!m_pWidget) {
        *r = {0, 0, 0, 0};
        return;
    }
    *r = {0, 0, m_pWidget->width(), m_pWidget->height()};
}

void LCStatic::Invalidate(BOOL)
{
    if (m_pWidget)
        m_pWidget->update();
}

void LCStatic::UpdateWindow()
{
    if (m_pWidget && m_pWidget->isVisible())
        m_pWidget->repaint();
}

void LCStatic::SetRedraw(BOOL redraw)
{
    if (m_pWidget)
        m_pWidget->setUpdatesEnabled(redraw != FALSE);
}

void LCStatic::SetWindowText(const char* text)
{
    m_strText = text ? text : "";
    Invalidate(FALSE);
}

QFont LCStatic::GetFont() const
{
    QFont font = m_pWidget ? m_pWidget->font() : QFont();
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

COLORREF LCStatic::GetItemTextColor() const
{
    return m_pWidget ? LCGDIColorRef(m_pWidget->palette().color(QPalette::WindowText)) : 0x000000;
}

COLORREF LCStatic::GetItemBkColor() const
{
    return m_pWidget ? LCGDIColorRef(m_pWidget->palette().color(QPalette::Window)) : 0xF0F0F0;
}

bool LCStatic::HandleEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(m_pWidget);
        OnPaint(painter);
        return true;
    }
    case QEvent::Resize:
        // Only a real change of size counts; Qt may deliver a deferred event for the same size.
        if (m_pWidget->width() != m_nLastWidth || m_pWidget->height() != m_nLastHeight) {
            m_nLastWidth = m_pWidget->width();
            m_nLastHeight = m_pWidget->height();
            OnSizeChanged();
        }
        return false;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint pt = me->position().toPoint();
        UINT msg = kMouseMove;
        if (event->type() == QEvent::MouseButtonPress)
            msg = me->button() == Qt::RightButton ? kRButtonDown : kLButtonDown;
        else if (event->type() == QEvent::MouseButtonRelease)
            msg = me->button() == Qt::RightButton ? kRButtonUp : kLButtonUp;
        if (event->type() != QEvent::MouseMove && me->button() != Qt::LeftButton && me->button() != Qt::RightButton)
            return false;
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
