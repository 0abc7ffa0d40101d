/*
 * Gives a QWidget the behaviour of a Win32 window. Attach binds a widget to a window handle and
 * installs an event filter; HandleEvent turns Qt events into window messages, and the window
 * methods act on the widget and report geometry through SyncGeometry. Teardown from either side,
 * by DestroyWindow or by the widget's deletion, meets in ReleaseWidget. Handlers may destroy the
 * window during a SendMessage, so code after one checks the handle or a QPointer again. Key and
 * mouse dispatch share file-level modifier state with GetKeyState.
 */
#include "ui/CWndWidget.h"
#include "ui/WindowPlacement.h"
#include "ui/QtText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>
#include <QWidget>

#include "platform/LastError.h"
#include "ui/WindowOwner.h"

#include <vector>

IMPLEMENT_DYNAMIC(CWndWidget, CWnd)

namespace {
// Name of the dynamic property that leads from a widget back to its window object; set in Attach,
// cleared in ReleaseWidget and read by FromWidget.
const char* const kWndProperty = "vesk_wnd";
bool g_layeringAvailable = true;

// Platforms that draw no windows keep the alpha only.
bool OpacityShown()
{
    const QString p = QGuiApplication::platformName();
    return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

// Packs two signed coordinates as 16-bit words: (10, 20) gives 0x0014000A and (-1, -1) gives
// 0xFFFFFFFF. Receivers must read the words back as signed values, as GET_X_LPARAM does.
LPARAM MakeLParam(int lo, int hi)
{
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(lo)) |
                               (static_cast<DWORD>(static_cast<WORD>(hi)) << 16));
}
}  // namespace

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is formed in 64 bits, so a * b cannot overflow. For 5 * 1 / 2 the quotient is 2
    // with remainder 1; twice the remainder reaches the divisor, so the result is 3, and -5 gives
    // -3.
    const long long p = static_cast<long long>(a) * b;
    long long q = p / c;
    const long long r = p % c;
    // Round half away from zero.
    if (r != 0 && 2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<long long>(c) : c))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    // A quotient outside the int range returns -1, like a zero divisor, so callers cannot tell
    // either from a true result of -1.
    if (q > 0x7FFFFFFF || q < -0x7FFFFFFFLL - 1)
        return -1;
    return static_cast<int>(q);
}

namespace {
// Modifiers of the input message being dispatched; they count only while g_inInputMessage is above
// zero.
Qt::KeyboardModifiers g_keyModifiers;

// The virtual key of a Qt key, 0 when there is none.
int VirtualKey(const QKeyEvent* e)
{
    const int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 'A' + (k - Qt::Key_A);
    // Digits on the keypad have their own virtual keys: keypad 5 gives VK_NUMPAD0 + 5, the 5 of
    // the main row gives '5'.
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return (e->modifiers() & Qt::KeypadModifier) ? VK_NUMPAD0 + (k - Qt::Key_0) : '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return VK_F1 + (k - Qt::Key_F1);
    // Only the keypad's plus and minus are mapped; the same characters typed on the main keys fall
    // through to 0.
    if (e->modifiers() & Qt::KeypadModifier) {
        if (k == Qt::Key_Plus)
            return VK_ADD;
        if (k == Qt::Key_Minus)
            return VK_SUBTRACT;
    }
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}
}  // namespace

namespace {
// Outside a dispatched key or mouse message the application's modifiers count.
int g_inInputMessage = 0;
// The left and right Shift and Control keys held, as told by the platform's key codes (bits as
// SetKeySideOverride); -1 in the override when no test sets it.
int g_keySides = 0;
int g_keySideOverride = -1;
constexpr int kSideLCtrl = 1, kSideLShift = 2, kSideRCtrl = 4, kSideRShift = 8;

// X11 key symbols of the four keys.
int KeySide(const QKeyEvent* e)
{
    switch (e->nativeVirtualKey()) {
    case 0xFFE1: return kSideLShift;
    case 0xFFE2: return kSideRShift;
    case 0xFFE3: return kSideLCtrl;
    case 0xFFE4: return kSideRCtrl;
    default: return 0;
    }
}

void TrackKeySide(const QKeyEvent* e, bool down)
{
    // Other keys have side 0 and leave the mask alone. Press and release touch one bit, so holding
    // both Shift keys and releasing one keeps the other.
    if (const int side = KeySide(e))
        g_keySides = down ? (g_keySides | side) : (g_keySides & ~side);
}

Qt::KeyboardModifiers CurrentModifiers()
{
    // A handler sees the modifiers as they were when its event was made, not as they are by the
    // time it runs.
    return g_inInputMessage > 0 ? g_keyModifiers : QGuiApplication::keyboardModifiers();
}

// A modifier's left or right key: the override, else the platform's key codes; a held modifier whose
// side is unknown reads as its left key.
bool SideDown(int side, Qt::KeyboardModifier modifier)
{
    if (g_keySideOverride >= 0)
        return (g_keySideOverride & side) != 0;
    if (!CurrentModifiers().testFlag(modifier))
        return false;
    // Qt's modifier decides whether the key is down at all, the tracked bits only which side.
    // Control held with no side recorded reads as left down and right up; with the right key
    // recorded, only the right one reads as down.
    const int both = modifier == Qt::ControlModifier ? (kSideLCtrl | kSideRCtrl) : (kSideLShift | kSideRShift);
    if ((g_keySides & both) == 0)
        return side == kSideLCtrl || side == kSideLShift;
    return (g_keySides & side) != 0;
}

// May name a window that has since been destroyed, so readers pass it through IsWindow first.
HWND g_capture = nullptr;
}  // namespace

void SetKeySideOverride(int sides)
{
    // Zero or more replaces the real Shift and Control state in GetKeyState with these bits, 0
    // meaning none held; a negative value returns to the real keys.
    g_keySideOverride = sides;
}

// Down is reported in the high bit, which makes the SHORT negative; the toggle bit is not
// provided, and keys not listed read as up. The override reaches Shift and Control, while Alt and
// the mouse buttons come from Qt.
SHORT GetKeyState(int vk)
{
    bool down = false;
    const Qt::KeyboardModifiers mods = CurrentModifiers();
    switch (vk) {
    case VK_SHIFT: down = g_keySideOverride >= 0 ? (g_keySideOverride & (kSideLShift | kSideRShift)) != 0 : mods.testFlag(Qt::ShiftModifier); break;
    case VK_CONTROL: down = g_keySideOverride >= 0 ? (g_keySideOverride & (kSideLCtrl | kSideRCtrl)) != 0 : mods.testFlag(Qt::ControlModifier); break;
    case VK_LCONTROL: down = SideDown(kSideLCtrl, Qt::ControlModifier); break;
    case VK_RCONTROL: down = SideDown(kSideRCtrl, Qt::ControlModifier); break;
    case VK_LSHIFT: down = SideDown(kSideLShift, Qt::ShiftModifier); break;
    case VK_RSHIFT: down = SideDown(kSideRShift, Qt::ShiftModifier); break;
    case VK_MENU: down = mods.testFlag(Qt::AltModifier); break;
    case VK_LBUTTON: down = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); break;
    case VK_RBUTTON: down = QGuiApplication::mouseButtons().testFlag(Qt::RightButton); break;
    case VK_MBUTTON: down = QGuiApplication::mouseButtons().testFlag(Qt::MiddleButton); break;
    default: break;
    }
    return down ? static_cast<SHORT>(0x8000) : 0;
}

HWND SetCapture(HWND hWnd)
{
    const HWND previous = IsWindow(g_capture) ? g_capture : nullptr;
    // Stored before the notice, so a handler of WM_CAPTURECHANGED that asks GetCapture sees the
    // new owner. Capturing again for the same window sends nothing.
    g_capture = hWnd;
    if (previous && previous != hWnd)
        ::SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return previous;
}

BOOL ReleaseCapture()
{
    const HWND previous = IsWindow(g_capture) ? g_capture : nullptr;
    // Cleared before the notice, so a handler that releases the capture again finds none and the
    // messages do not recurse.
    g_capture = nullptr;
    if (previous)
        ::SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return IsWindow(g_capture) ? g_capture : nullptr;
}

// The QObject that Qt needs as an event filter on behalf of a CWndWidget. It is also the context
// of the destroyed() connection, so deleting it ends both. The owner must outlive it, which
// ReleaseWidget ensures by deleting it.
class CWndWidgetFilter : public QObject {
public:
    explicit CWndWidgetFilter(CWndWidget* owner) : m_owner(owner) {}
    bool eventFilter(QObject* obj, QEvent* event) override { return m_owner->HandleEvent(obj, event); }

private:
    CWndWidget* m_owner;
};

CWndWidget::CWndWidget() = default;

CWndWidget::~CWndWidget()
{
    // During this destructor OnWidgetGone no longer reaches a derived override; a class that needs
    // its own cleanup must destroy the window in its own destructor, as CToolTipCtrl does.
    ReleaseWidget(m_owns);
}

// Binds one widget at a time and fails without touching it when one is already bound or no handle
// can be made; the caller then still owns the widget. With owns set, the widget is deleted
// together with the window.
BOOL CWndWidget::Attach(QWidget* widget, UINT id, bool owns)
{
    if (!widget || m_widget)
        return FALSE;
    // A window whose handle was made before its widget (a frame that loads its configuration
    // first) keeps that handle.
    if (!m_hWnd && !CreateHandle())
        return FALSE;
    m_widget = widget;
    m_owns = owns;
    m_id = id;
    // Makes the next SyncGeometry report both position and size, whatever was recorded for an
    // earlier widget.
    m_geometryKnown = false;
    m_style = (widget->isWindow() ? 0 : WS_CHILD) | (widget->isVisible() ? WS_VISIBLE : 0);
    widget->setProperty(kWndProperty, QVariant::fromValue(static_cast<void*>(this)));
    m_filter = new CWndWidgetFilter(this);
    widget->installEventFilter(m_filter);
    QObject::connect(widget, &QObject::destroyed, m_filter, [this] {
        // The widget went away under us: derived parts drop their pointers into it, the filter
        // goes and the window is destroyed with it.
        m_widget = nullptr;
        m_owns = false;
        ReleaseWidget(false);
    });
    return TRUE;
}

// Hands the widget back undeleted, whatever m_owns says. The window itself does not survive:
// ReleaseWidget destroys the handle.
QWidget* CWndWidget::Detach()
{
    QWidget* w = m_widget.data();
    ReleaseWidget(false);
    return w;
}

// The common end of every teardown. It clears m_widget and m_filter as it goes, so a repeated or
// nested call finds nothing more to release.
void CWndWidget::ReleaseWidget(bool deleteIt)
{
    QWidget* w = m_widget.data();
    // Derived parts are told first, while the widget can still be reached unless its own deletion
    // brought us here.
    if (w || m_filter)
        OnWidgetGone();
    if (w) {
        w->removeEventFilter(m_filter);
        w->setProperty(kWndProperty, QVariant());
    }
    delete m_filter;  // also drops the destroyed() connection
    m_filter = nullptr;
    m_widget = nullptr;
    if (deleteIt && w) {
        // A loop level above zero means an event is being handled, possibly the widget's own, and
        // deleting it now would pull it from under that event's code.
        if (QThread::currentThread()->loopLevel() > 0)
            DeleteWidgetLater(w);
        else
            delete w;
    }
    m_owns = false;
    // The base version is called by name, because the override here would come back into
    // ReleaseWidget.
    if (m_hWnd)
        CWnd::DestroyWindow();  // a window without its widget is gone
}

void CWndWidget::DeleteWidgetLater(QWidget* w)
{
    // Inside the event loop the event being handled may be the widget's own or a child's: the
    // widget goes once it is over. Its children's window objects let go of them now, as they
    // would when it is deleted.
    const QList<QWidget*> children = w->findChildren<QWidget*>();
    // Guarded pointers, because releasing one child's window runs code that may delete other
    // children in the list.
    std::vector<QPointer<QWidget>> kids(children.begin(), children.end());
    for (const QPointer<QWidget>& child : kids)
        if (CWndWidget* wnd = child ? FromWidget(child.data()) : nullptr)
            wnd->ReleaseWidget(false);
    // Deletion waits for the event loop, so the widget is hidden now to disappear at once.
    w->hide();
    w->deleteLater();
}

BOOL CWndWidget::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // The window goes first, while the widget is still bound; ReleaseWidget then unhooks it and
    // deletes it if owned.
    const BOOL ok = CWnd::DestroyWindow();
    ReleaseWidget(m_owns);
    return ok;
}

CWndWidget* CWndWidget::FromWidget(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    // The property holds a void* made from a CWndWidget*, so it must be cast back to exactly that
    // type. A widget without the property yields null.
    return static_cast<CWndWidget*>(widget->property(kWndProperty).value<void*>());
}

CWndWidget* CWndWidget::GetParent() const
{
    if (!m_widget)
        return nullptr;
    // Climbs past plain Qt containers that have no window object, so the result may be a more
    // distant ancestor than the widget's direct parent.
    for (QWidget* p = m_widget->parentWidget(); p; p = p->parentWidget())
        if (CWndWidget* w = FromWidget(p))
            return w;
    return nullptr;
}

HWND CWndWidget::GetParentHwnd() const
{
    const CWndWidget* p = GetParent();
    return p ? p->m_hWnd : nullptr;
}

// Screen coordinates, with right and bottom one past the last pixel: a child at global (10, 20) of
// 100 by 50 gives {10, 20, 110, 70}. Without a widget the rectangle is zero.
void CWndWidget::GetWindowRect(RECT* rect) const
{
    *rect = RECT{0, 0, 0, 0};
    if (!m_widget)
        return;
    if (m_widget->isWindow()) {
        // Where SetWindowPos puts it: a framed window's frame top-left, and its client area's size.
        const QRect f = WindowRectOf(m_widget.data());
        *rect = RECT{f.left(), f.top(), f.left() + f.width(), f.top() + f.height()};
    } else {
        const QPoint tl = m_widget->mapToGlobal(QPoint(0, 0));
        *rect = RECT{tl.x(), tl.y(), tl.x() + m_widget->width(), tl.y() + m_widget->height()};
    }
}

void CWndWidget::GetClientRect(RECT* rect) const
{
    *rect = RECT{0, 0, 0, 0};
    if (m_widget)
        *rect = RECT{0, 0, m_widget->width(), m_widget->height()};
}

// Without a widget the point is left unchanged, so callers cannot tell from the result that
// nothing was converted.
void CWndWidget::ScreenToClient(POINT* pt) const
{
    if (!m_widget)
        return;
    const QPoint p = m_widget->mapFromGlobal(QPoint(pt->x, pt->y));
    pt->x = p.x();
    pt->y = p.y();
}

void CWndWidget::ScreenToClient(RECT* rect) const
{
    POINT a{rect->left, rect->top};
    POINT b{rect->right, rect->bottom};
    // Both corners are converted separately, through the overload for points.
    ScreenToClient(&a);
    ScreenToClient(&b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWndWidget::ClientToScreen(POINT* pt) const
{
    if (!m_widget)
        return;
    const QPoint p = m_widget->mapToGlobal(QPoint(pt->x, pt->y));
    pt->x = p.x();
    pt->y = p.y();
}

BOOL CWndWidget::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!m_widget || !m_hWnd)
        return FALSE;
    // The request goes to WM_WINDOWPOSCHANGING first, and a handler may edit it. From here on the
    // values in wp count, not the arguments.
    WINDOWPOS wp{m_hWnd, insertAfter, x, y, cx, cy, flags};
    ::SendMessage(m_hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!m_widget)
        return FALSE;
    QWidget* w = m_widget.data();
    if (!(wp.flags & SWP_NOSIZE)) {
        // Size comes before position, because the frameless case below passes the current width
        // and height to setGeometry. Negative sizes become 0.
        w->resize(wp.cx < 0 ? 0 : wp.cx, wp.cy < 0 ? 0 : wp.cy);
    }
    if (!(wp.flags & SWP_NOMOVE)) {
        // A framed top-level window: its frame goes there (a frameless one: its client area).
        if (w->isWindow() && !PlaceWindowFrame(w, wp.x, wp.y))
            w->setGeometry(wp.x, wp.y, w->width(), w->height());
        else if (!w->isWindow())
            w->move(wp.x, wp.y);
    }
    if (!(wp.flags & SWP_NOZORDER)) {
        // Apart from HWND_BOTTOM, whatever is given as insertAfter brings the widget to the top;
        // it is not placed directly behind a particular window.
        if (wp.hwndInsertAfter == HWND_BOTTOM)
            w->lower();
        else
            w->raise();
    }
    if (wp.flags & SWP_SHOWWINDOW) {
        if (wp.flags & SWP_NOACTIVATE)
            w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
        m_style |= WS_VISIBLE;
    } else if (wp.flags & SWP_HIDEWINDOW) {
        w->hide();
        m_style &= ~WS_VISIBLE;
    }
    if (!(wp.flags & SWP_NOREDRAW))
        w->update();
    // Qt holds back move and resize events for a hidden widget, so the change is reported here. If
    // the events have already reported it, SyncGeometry finds nothing new.
    SyncGeometry();
    return TRUE;
}

BOOL CWndWidget::MoveWindow(int x, int y, int cx, int cy, BOOL repaint)
{
    // Keeps z-order and activation as they are; only position, size and repainting are passed on.
    return SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL CWndWidget::ShowWindow(int cmd)
{
    if (!m_widget)
        return FALSE;
    QWidget* w = m_widget.data();
    const BOOL wasVisible = w->isVisible() ? TRUE : FALSE;
    switch (cmd) {
    case SW_HIDE:
        w->hide();
        m_style &= ~WS_VISIBLE;
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
        m_style |= WS_VISIBLE;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        w->showMinimized();
        m_style |= WS_VISIBLE;
        break;
    case SW_SHOWMAXIMIZED:
        w->showMaximized();
        m_style |= WS_VISIBLE;
        break;
    case SW_RESTORE:
        w->showNormal();
        m_style |= WS_VISIBLE;
        break;
    default:
        // The attribute stays on the widget after an earlier show without activation, so a normal
        // show must clear it.
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        w->show();
        if (w->isWindow())
            RaiseAndActivate(w);
        m_style |= WS_VISIBLE;
        break;
    }
    SyncGeometry();
    return wasVisible;
}

BOOL CWndWidget::IsWindowVisible() const { return m_widget && m_widget->isVisible() ? TRUE : FALSE; }

BOOL CWndWidget::EnableWindow(BOOL enable)
{
    if (!m_widget)
        return FALSE;
    // Returns whether the window was disabled before. Qt also reports a widget as disabled when
    // its parent is, so a child of a disabled window counts.
    const BOOL wasDisabled = m_widget->isEnabled() ? FALSE : TRUE;
    m_widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWndWidget::IsWindowEnabled() const { return m_widget && m_widget->isEnabled() ? TRUE : FALSE; }

void CWndWidget::Invalidate(BOOL /*erase*/)
{
    if (m_widget)
        m_widget->update();
}

void CWndWidget::UpdateWindow()
{
    // Paints at once, unlike Invalidate, whose update() waits for the event loop.
    if (m_widget)
        m_widget->repaint();
}

void CWndWidget::SetFocus()
{
    if (m_widget)
        m_widget->setFocus();
}

void CWndWidget::SetFont(const QFont& font, BOOL redraw)
{
    if (!m_widget)
        return;
    m_widget->setFont(font);
    if (redraw)
        m_widget->update();
}

void CWndWidget::SetWindowText(const char* text)
{
    if (!m_widget)
        return;
    const QString t = QtFromCp1251(text ? text : "");
    QWidget* w = m_widget.data();
    // The top-level test comes first, so a window that is itself a label, such as a tooltip, gets
    // a title and not a new label text. GetWindowText tests in the same order; keep the two in
    // step.
    if (w->isWindow())
        w->setWindowTitle(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(t);
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable())
        c->setEditText(t);
    else
        w->setWindowTitle(t);  // kept as the widget's text
}

std::string CWndWidget::GetWindowText() const
{
    if (!m_widget)
        return {};
    QWidget* w = m_widget.data();
    if (w->isWindow())
        return QtToCp1251(w->windowTitle());
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return QtToCp1251(b->text());
    if (auto* l = qobject_cast<QLabel*>(w))
        return QtToCp1251(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return QtToCp1251(e->text());
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return QtToCp1251(g->title());
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return QtToCp1251(p->toPlainText());
    // For a combo box the text is that of the current entry, whether or not it can be edited.
    if (auto* c = qobject_cast<QComboBox*>(w))
        return QtToCp1251(c->currentText());
    return QtToCp1251(w->windowTitle());
}

BOOL CWndWidget::ModifyStyle(DWORD remove, DWORD add)
{
    const DWORD old = m_style;
    // Removal comes first, so a bit in both masks ends up set: 0x3 with remove 0x1 and add 0x5
    // becomes 0x7. This changes the recorded style only; the widget is not touched.
    m_style = (m_style & ~remove) | add;
    return old != m_style;
}

BOOL CWndWidget::ModifyStyleEx(DWORD remove, DWORD add)
{
    const DWORD old = m_exStyle;
    m_exStyle = (m_exStyle & ~remove) | add;
    if (m_widget) {
        // Acts only when the bit has changed; a transparent window lets mouse events through to
        // what lies below it.
        if ((old ^ m_exStyle) & WS_EX_TRANSPARENT)
            m_widget->setAttribute(Qt::WA_TransparentForMouseEvents, (m_exStyle & WS_EX_TRANSPARENT) != 0);
        // Losing WS_EX_LAYERED makes the window opaque again, so a later layered period starts
        // from alpha 255.
        if ((old & WS_EX_LAYERED) && !(m_exStyle & WS_EX_LAYERED)) {
            m_alpha = 255;
            if (m_widget->isWindow() && OpacityShown())
                m_widget->setWindowOpacity(1.0);
        }
    }
    return old != m_exStyle;
}

void CWndWidget::SetLayeringAvailable(bool available) { g_layeringAvailable = available; }

BOOL CWndWidget::SetLayeredWindowAttributes(COLORREF /*key*/, BYTE alpha, DWORD flags)
{
    // WS_EX_LAYERED must have been set through ModifyStyleEx before this call; otherwise it fails
    // and the alpha stays as it was.
    if (!m_widget || !(m_exStyle & WS_EX_LAYERED) || !g_layeringAvailable) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (flags & LWA_ALPHA) {
        // The alpha is recorded for child widgets too, but opacity is applied to top-level windows
        // alone: 128 becomes about 0.5. The colour key is ignored.
        m_alpha = alpha;
        if (m_widget->isWindow() && OpacityShown())
            m_widget->setWindowOpacity(alpha / 255.0);
    }
    return TRUE;
}

// Compares the widget's geometry with the last one reported and sends the messages for what
// differs. Setters and Qt events both call it, and the comparison keeps one change from being
// reported twice.
void CWndWidget::SyncGeometry()
{
    if (!m_widget || !m_hWnd)
        return;
    QWidget* w = m_widget.data();
    const QRect g = w->geometry();
    const RECT now{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    const Qt::WindowStates st = w->windowState();
    const UINT sizeType = (st & Qt::WindowMinimized) ? SIZE_MINIMIZED
                          : (st & Qt::WindowMaximized) ? SIZE_MAXIMIZED
                                                       : SIZE_RESTORED;
    // The first call after Attach counts as both moved and sized. A change of window state alone,
    // such as maximizing, also counts as sized, because WM_SIZE carries the state.
    const bool first = !m_geometryKnown;
    const bool moved = first || now.left != m_lastRect.left || now.top != m_lastRect.top;
    const bool sized = first || RectWidth(now) != RectWidth(m_lastRect) ||
                       RectHeight(now) != RectHeight(m_lastRect) || sizeType != m_lastSizeType;
    if (!moved && !sized)
        return;
    // Recorded before anything is sent: a handler that moves the window enters this method again
    // and must compare with the new values, or the same change would be reported over and over.
    m_geometryKnown = true;
    m_lastRect = now;
    m_lastSizeType = sizeType;
    // A local copy of the handle, so it can still be tested after a handler has destroyed the
    // window and cleared the member.
    const HWND h = m_hWnd;
    WINDOWPOS wp{h, nullptr, now.left, now.top, RectWidth(now), RectHeight(now),
                 static_cast<UINT>((moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE) | SWP_NOZORDER)};
    ::SendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (!IsWindow(h) || !m_widget)
        return;
    // The position and size are read from the widget again, so if a handler of the previous
    // message changed them, the current values are sent.
    if (moved)
        ::SendMessage(h, WM_MOVE, 0, MakeLParam(w->x(), w->y()));
    if (sized && IsWindow(h) && m_widget)
        ::SendMessage(h, WM_SIZE, sizeType, MakeLParam(w->width(), w->height()));
}

LRESULT CWndWidget::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Closing means destroying unless a derived class handles WM_CLOSE first and does not pass it
    // on.
    if (message == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Returning true stops Qt from delivering the event. Most cases do so just when the widget has
// died in a handler, so that Qt still does its own part otherwise.
bool CWndWidget::HandleEvent(QObject* obj, QEvent* event)
{
    if (obj != m_widget.data() || !m_hWnd)
        return false;
    // A handler may destroy the window and its widget: Qt must then not deliver the event any further.
    const QPointer<QObject> alive(obj);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::WindowStateChange:
        SyncGeometry();
        return alive.isNull();
    case QEvent::Show:
        m_style |= WS_VISIBLE;
        ::SendMessage(m_hWnd, WM_SHOWWINDOW, TRUE, 0);
        return alive.isNull();
    case QEvent::Hide:
        m_style &= ~WS_VISIBLE;
        ::SendMessage(m_hWnd, WM_SHOWWINDOW, FALSE, 0);
        return alive.isNull();
    case QEvent::WindowActivate:
        ::SendMessage(m_hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
        return alive.isNull();
    case QEvent::WindowDeactivate:
        ::SendMessage(m_hWnd, WM_ACTIVATE, WA_INACTIVE, 0);
        return alive.isNull();
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        const int vk = VirtualKey(ke);
        // A key without a virtual key, such as a letter outside A to Z, sends no message here and
        // stays with Qt.
        if (!vk)
            return false;
        TrackKeySide(ke, true);
        // Saved and put back because a handler may run a nested event loop that dispatches further
        // input; the counter lets such levels stack.
        const Qt::KeyboardModifiers saved = g_keyModifiers;
        g_keyModifiers = ke->modifiers();
        ++g_inInputMessage;
        // A handler answering non-zero has taken the key.
        const LRESULT taken = ::SendMessage(m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
        --g_inInputMessage;
        g_keyModifiers = saved;
        return alive.isNull() || taken != 0;
    }
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Done before the early return, so the side is cleared even if no message follows.
        TrackKeySide(ke, false);
        const int vk = VirtualKey(ke);
        // Qt sends a release for each automatic repeat. Dropping those gives repeated WM_KEYDOWN
        // and a single WM_KEYUP for a held key.
        if (!vk || ke->isAutoRepeat())
            return false;
        const Qt::KeyboardModifiers saved = g_keyModifiers;
        g_keyModifiers = ke->modifiers();
        ++g_inInputMessage;
        const LRESULT taken = ::SendMessage(m_hWnd, WM_KEYUP, static_cast<WPARAM>(vk), 0);
        --g_inInputMessage;
        g_keyModifiers = saved;
        return alive.isNull() || taken != 0;
    }
    case QEvent::Close:
        // The window decides: the default handling of WM_CLOSE destroys it.
        event->ignore();
        ::SendMessage(m_hWnd, WM_CLOSE, 0, 0);
        // Qt's own closing is suppressed either way, so the widget stays open if the handler of
        // WM_CLOSE keeps the window.
        return true;
    default:
        return m_mouseMessages && HandleMouseEvent(event) ? true : alive.isNull();
    }
}

void CWndWidget::EnableMouseMessages()
{
    // Call this after Attach: tracking, which makes Qt report moves with no button held, is
    // switched on for the widget bound now.
    m_mouseMessages = true;
    if (m_widget)
        m_widget->setMouseTracking(true);
}

void CWndWidget::SetCursor(UINT cursorId)
{
    // The id is kept even without a widget, but the shape is applied only to one already bound.
    // Ids not listed show the arrow.
    m_cursor = cursorId;
    if (!m_widget)
        return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (cursorId) {
    case IDC_HAND: shape = Qt::PointingHandCursor; break;
    case IDC_NO: shape = Qt::ForbiddenCursor; break;
    case IDC_SIZEALL: shape = Qt::SizeAllCursor; break;
    default: break;
    }
    m_widget->setCursor(shape);
}

namespace {
// Builds the key flags of a mouse message; the left button with Shift gives MK_LBUTTON | MK_SHIFT.
WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}
}  // namespace

// Translates one Qt mouse event into a window message and sends it. False leaves the event to Qt:
// unknown types, other buttons, a wheel without movement, and Leave.
bool CWndWidget::HandleMouseEvent(QEvent* event)
{
    const HWND h = m_hWnd;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    Qt::KeyboardModifiers mods;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = me->position().toPoint();
        mods = me->modifiers();
        // On a release Qt no longer lists the released button in buttons(), so the flags describe
        // the state after the event.
        wParam = MouseKeys(me->buttons(), mods);
        lParam = MakeLParam(p.x(), p.y());
        // A double click counts as another press, so the window receives a second button-down
        // message.
        const bool press = event->type() != QEvent::MouseButtonRelease;
        if (event->type() == QEvent::MouseMove)
            message = WM_MOUSEMOVE;
        else if (me->button() == Qt::LeftButton)
            message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (me->button() == Qt::RightButton)
            message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else if (me->button() == Qt::MiddleButton)
            message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        else
            return false;
        break;
    }
    case QEvent::Leave: {
        // The cursor left: a move to where it is now, outside the client area.
        const QPoint p = m_widget->mapFromGlobal(QCursor::pos());
        const bool inside = m_widget->rect().contains(p);
        message = WM_MOUSEMOVE;
        mods = QGuiApplication::keyboardModifiers();
        wParam = MouseKeys(QGuiApplication::mouseButtons(), mods);
        // If the cursor still lies within the rectangle, (-1, -1) is sent instead, so a handler
        // sees a point outside in either case and can end its hover state.
        lParam = inside ? MakeLParam(-1, -1) : MakeLParam(p.x(), p.y());
        break;
    }
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(event);
        const QPoint d = we->angleDelta();
        // Horizontal only when there is no vertical part; a diagonal scroll is treated as vertical
        // and its x part dropped.
        const bool horizontal = d.x() != 0 && d.y() == 0;
        // Qt counts a tilt to the right as negative x; the horizontal wheel message counts it positive.
        const int delta = horizontal ? -d.x() : d.y();
        if (delta == 0)
            return false;
        mods = we->modifiers();
        message = horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
        const QPoint g = we->globalPosition().toPoint();
        // The delta travels as a signed 16-bit value in the high word: -120 is stored as 0xFF88.
        // Unlike the other mouse messages, the wheel carries screen coordinates.
        wParam = MAKEWPARAM(static_cast<WORD>(MouseKeys(we->buttons(), mods)), static_cast<WORD>(static_cast<SHORT>(delta)));
        lParam = MakeLParam(g.x(), g.y());
        break;
    }
    default: return false;
    }
    const QPointer<QWidget> alive(m_widget);
    const Qt::KeyboardModifiers saved = g_keyModifiers;
    g_keyModifiers = mods;
    ++g_inInputMessage;
    // WM_SETCURSOR goes ahead of the move so the window can choose its cursor first. That handler
    // may destroy the window, so the handle is tested again before the message itself is sent.
    if (message == WM_MOUSEMOVE)
        ::SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MakeLParam(HTCLIENT, static_cast<int>(message)));
    if (IsWindow(h))
        ::SendMessage(h, message, wParam, lParam);
    --g_inInputMessage;
    g_keyModifiers = saved;
    // Handled events are kept from Qt, except that Leave still goes on to a widget that is alive.
    return alive.isNull() || event->type() != QEvent::Leave;
}
