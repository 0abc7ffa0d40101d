#include "ui/WindowOwner.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "ui/CWinApp.h"
#include "ui/CWndWidget.h"

namespace {

constexpr const char* kOwnerFilter = "vesk_owner_on_show";
constexpr const char* kRestoreFilter = "vesk_keeps_normal_state";

bool HasFilter(const QWidget* window, const char* name)
{
    return window->findChild<QObject*>(QLatin1String(name), Qt::FindDirectChildrenOnly) != nullptr;
}

QObject* Named(QObject* filter, const char* name)
{
    filter->setObjectName(QLatin1String(name));
    return filter;
}

QWindow* MainFrameWindow(const QWidget* except)
{
    auto* frame = dynamic_cast<CWndWidget*>(AfxGetMainWnd());
    QWidget* w = frame ? frame->GetWidget() : nullptr;
    if (!w || !w->isVisible())
        return nullptr;
    w = w->window();
    if (w == except)
        return nullptr;
    return w->windowHandle();
}

// Sets the transient parent as the window is about to be mapped (its native window exists then).
class OwnerOnShow : public QObject {
public:
    explicit OwnerOnShow(QWidget* window) : QObject(window) {}

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w || !w->isWindow() || w->parentWidget())
            return false;
        if (QWindow* handle = w->windowHandle())
            if (QWindow* frame = MainFrameWindow(w); frame && frame != handle)
                handle->setTransientParent(frame);
        return false;
    }
};

// Undoes an iconify or a maximise of a fixed window once the event loop is back (the window
// manager's change is complete then); showing it again maps the frame along with it.
class KeepsNormalState : public QObject {
public:
    explicit KeepsNormalState(QWidget* window) : QObject(window) {}

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        auto* w = qobject_cast<QWidget*>(obj);
        if (event->type() != QEvent::WindowStateChange || !w || !(w->windowState() & kNotNormal))
            return false;
        QPointer<QWidget> guarded(w);
        QTimer::singleShot(0, this, [guarded] {
            // A window the program has hid meanwhile stays hidden.
            if (!guarded || !guarded->isVisible() || !(guarded->windowState() & kNotNormal))
                return;
            guarded->setWindowState(guarded->windowState() & ~kNotNormal);
            guarded->show();
            RaiseAndActivate(guarded);
        });
        return false;
    }

private:
    static constexpr Qt::WindowStates kNotNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
};

}  // namespace

void MakeFixedWindow(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           (window->windowFlags() & Qt::WindowStaysOnTopHint));
    if (!HasFilter(window, kRestoreFilter))
        window->installEventFilter(Named(new KeepsNormalState(window), kRestoreFilter));
    if (!HasFilter(window, kOwnerFilter))
        window->installEventFilter(Named(new OwnerOnShow(window), kOwnerFilter));
}

void RaiseAndActivate(QWidget* window)
{
    if (!window)
        return;
    window = window->window();
    if (!window->isVisible())
        return;
    // The offscreen platform has no stacking to change (and says so on every raise).
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->raise();
    window->activateWindow();
}

void RaiseWithoutActivating(QWidget* window)
{
    if (!window)
        return;
    window = window->window();
    if (window->isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->raise();
}
