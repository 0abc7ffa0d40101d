#include "ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

#include "platform/SystemMetrics.h"
#include "ui/CWinApp.h"
#include "ui/CWndWidget.h"

namespace {

constexpr const char* kReplaceFilter = "vesk_frame_placed_again";
constexpr int kUnbounded = 1 << 24;

QWidget* MainFrameWindow()
{
    auto* frame = dynamic_cast<CWndWidget*>(AfxGetMainWnd());
    QWidget* w = frame ? frame->GetWidget() : nullptr;
    return w ? w->window() : nullptr;
}

// A window the window manager draws a frame around (not a tool tip, a menu or a frameless panel).
bool IsFramed(const QWidget* w)
{
    const Qt::WindowFlags f = w->windowFlags();
    const Qt::WindowType type = w->windowType();
    return (type == Qt::Window || type == Qt::Dialog) &&
           !(f & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint));
}

QMargins KnownMargins(const QWidget* w)
{
    const QWindow* handle = w ? w->windowHandle() : nullptr;
    return handle && w->isVisible() ? handle->frameMargins() : QMargins();
}

// The first row below the shown main frame's menu bar on the screen; INT_MIN without one.
int BelowMenuBar()
{
    auto* main = qobject_cast<QMainWindow*>(MainFrameWindow());
    const QWidget* menu = main && main->isVisible() ? main->menuWidget() : nullptr;
    if (!menu || !menu->isVisible())
        return std::numeric_limits<int>::min();
    return menu->mapToGlobal(QPoint(0, menu->height())).y();
}

struct Placement {
    QPoint frame;     // the frame's top-left the caller asked for
    QMargins assumed; // the margins it was placed with
};

void Apply(QWidget* w, const Placement& p, const QMargins& margins);

// Places the window again once the window manager has framed it, when its frame differs from the
// one it was placed with; a move of the operator's afterwards is his.
class PlaceAgain : public QObject {
public:
    explicit PlaceAgain(QWidget* w) : QObject(w) { setObjectName(QLatin1String(kReplaceFilter)); }
    Placement m_placement;
    bool m_pending = false;

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (!m_pending || (event->type() != QEvent::Move && event->type() != QEvent::Resize &&
                           event->type() != QEvent::Show && event->type() != QEvent::Expose))
            return false;
        auto* w = qobject_cast<QWidget*>(obj);
        const QMargins own = KnownMargins(w);
        if (!w || own.isNull())
            return false;
        m_pending = false;
        if (own != m_placement.assumed) {
            m_placement.assumed = own;
            Apply(w, m_placement, own);
        }
        return false;
    }
};

// The work area of the screen the program knows (the system metrics' primary screen): the platform's
// where its screen is that one, else the whole of it; unbounded while no screen is known.
QRect WorkArea(const QPoint& at)
{
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    if (cx <= 0 || cy <= 0)
        return QRect(QPoint(-kUnbounded, -kUnbounded), QPoint(kUnbounded, kUnbounded));
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen && screen->geometry().size() == QSize(cx, cy))
        return screen->availableGeometry();
    return QRect(0, 0, cx, cy);
}

void Apply(QWidget* w, const Placement& p, const QMargins& margins)
{
    const QRect asked(p.frame, w->size());
    const QRect area = WorkArea(p.frame + QPoint(margins.left(), margins.top()));
    // The main frame's own menu bar is no bound to it.
    const int minTop = w == MainFrameWindow() ? std::numeric_limits<int>::min() : BelowMenuBar();
    const QRect client = PlaceFrameWithin(asked, margins, area, minTop);
    if (client != w->geometry())
        w->setGeometry(client);
}

// The margins the window's frame has, or is taken to have until the window manager has framed it.
QMargins MarginsOf(const QWidget* w)
{
    const QMargins own = KnownMargins(w);
    if (!own.isNull())
        return own;
    const auto* again = w->findChild<PlaceAgain*>(QLatin1String(kReplaceFilter), Qt::FindDirectChildrenOnly);
    if (again)
        return again->m_placement.assumed;
    return KnownMargins(MainFrameWindow());
}

}  // namespace

QMargins WindowFrameMargins(const QWidget* window)
{
    return window && window->isWindow() && IsFramed(window) ? MarginsOf(window) : QMargins();
}

int BelowMainMenuBar() { return BelowMenuBar(); }

QRect WindowRectOf(const QWidget* window)
{
    if (!window)
        return QRect();
    const QRect g = window->geometry();
    if (!window->isWindow() || !IsFramed(window))
        return g;
    const QMargins m = MarginsOf(window);
    return QRect(g.topLeft() - QPoint(m.left(), m.top()), g.size());
}

QRect PlaceFrameWithin(const QRect& asked, const QMargins& margins, const QRect& area, int minTop)
{
    const int extraX = margins.left() + margins.right();
    const int extraY = margins.top() + margins.bottom();
    QRect room = area;
    // The frame stays on the screen even where the menu bar left no room below it.
    if (minTop > room.top())
        room.setTop(std::max(room.top(), std::min(minTop, room.top() + room.height() - extraY)));
    const int width = std::max(0, std::min(asked.width(), room.width() - extraX));
    const int height = std::max(0, std::min(asked.height(), room.height() - extraY));
    const int frameCx = width + extraX, frameCy = height + extraY;
    const int left = std::max(room.left(), std::min(asked.left(), room.left() + room.width() - frameCx));
    const int top = std::max(room.top(), std::min(asked.top(), room.top() + room.height() - frameCy));
    return QRect(left + margins.left(), top + margins.top(), width, height);
}

bool PlaceWindowFrame(QWidget* window, int x, int y)
{
    if (!window || !window->isWindow() || !IsFramed(window))
        return false;
    // Its own frame when it is shown, else the one it had when last shown, else the main frame's.
    const bool known = !KnownMargins(window).isNull();
    Placement p{QPoint(x, y), MarginsOf(window)};
    auto* again = window->findChild<PlaceAgain*>(QLatin1String(kReplaceFilter), Qt::FindDirectChildrenOnly);
    if (!again) {
        again = new PlaceAgain(window);
        window->installEventFilter(again);
    }
    again->m_placement = p;
    again->m_pending = !known;
    Apply(window, p, p.assumed);
    return true;
}
