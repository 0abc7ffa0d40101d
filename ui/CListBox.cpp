/*
 * Drives a Qt item view through list-box calls for string items, item data, selection, geometry
 * and scrolling. Creating or subclassing attaches a widget and then runs Bind, which sets the
 * selection mode from the style and puts a mouse filter on the viewport. Counting, reading text
 * and selecting go through the view's model and so serve any item view, while inserting, deleting
 * and item data need a QListWidget. Viewport mouse events pass from the filter to OnViewportMouse,
 * which turns them into window messages.
 */
#include "ui/CListBox.h"
#include "ui/QtText.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include "platform/Cp1251.h"
#include "ui/CDialogEx.h"

IMPLEMENT_DYNAMIC(CListBox, CWndWidget)

namespace {
constexpr int kDataRole = Qt::UserRole + 1;
}  // namespace

// Declared at file scope, not in the unnamed namespace, because the header forward-declares it and
// makes it a friend: it reads the private m_viewport and calls OnViewportMouse. It keeps a plain
// pointer to the list, so the list takes it off the viewport and deletes it.
class CListBoxMouseFilter : public QObject {
public:
    explicit CListBoxMouseFilter(CListBox* list) : m_list(list) {}
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        UINT message = 0;
        switch (event->type()) {
        case QEvent::MouseMove: message = WM_MOUSEMOVE; break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                message = WM_LBUTTONDOWN;
            else if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                message = WM_RBUTTONDOWN;
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                message = WM_LBUTTONUP;
            break;
        default: break;
        }
        if (!message || obj != m_list->m_viewport.data())
            return false;
        return CtlGuarded(true, [&] {
            return m_list->OnViewportMouse(m_list->m_viewport.data(), static_cast<QMouseEvent*>(event), message);
        });
    }

private:
    CListBox* m_list;
};

CListBox::CListBox() = default;
CListBox::~CListBox()
{
    // m_viewport is a QPointer and reads null if the view was destroyed first. The filter has no
    // Qt parent, so this delete or the one in OnWidgetGone has to free it.
    if (m_viewport)
        m_viewport->removeEventFilter(m_mouse);
    delete m_mouse;
}

QAbstractItemView* CListBox::GetView() const
{
    QWidget* w = GetWidget();
    if (!w)
        return nullptr;
    if (auto* v = qobject_cast<QAbstractItemView*>(w))
        return v;
    return w->findChild<QAbstractItemView*>();
}

// Null for a view that is not a QListWidget, which makes InsertString, DeleteString and
// SetItemData answer LB_ERR.
QListWidget* CListBox::GetListWidget() const { return qobject_cast<QListWidget*>(GetView()); }

// Reads the style, so callers must have the style bits in place first. LBS_EXTENDEDSEL is tested
// before LBS_MULTIPLESEL and wins when both are set; a view that is not a QListWidget keeps its
// own selection mode.
void CListBox::Bind()
{
    QAbstractItemView* v = GetView();
    if (!v)
        return;
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (GetListWidget())
        v->setSelectionMode((GetStyle() & LBS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                            : (GetStyle() & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                             : QAbstractItemView::SingleSelection);
    m_viewport = v->viewport();
    m_mouse = new CListBoxMouseFilter(this);
    m_viewport->installEventFilter(m_mouse);
    OnBound();
}

void CListBox::OnWidgetGone()
{
    if (m_viewport)
        m_viewport->removeEventFilter(m_mouse);
    delete m_mouse;
    // Cleared so that the destructor does not delete the filter a second time.
    m_mouse = nullptr;
    m_viewport = nullptr;
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id)
{
    auto* list = new QListWidget(parent ? parent->GetWidget() : nullptr);
    list->setGeometry(rect.left, rect.top, RectWidth(rect), RectHeight(rect));
    if (!Attach(list, id, true)) {
        delete list;
        return FALSE;
    }
    ModifyStyle(0, style);
    Bind();
    return TRUE;
}

BOOL CListBox::SubclassDlgItem(UINT id, CDialogEx* parent)
{
    if (!parent || !parent->SubclassDlgItem(id, this))
        return FALSE;
    // The control is already attached here, so a widget without an item view has to be let go
    // again before failing.
    if (!GetView()) {
        Detach();
        return FALSE;
    }
    ModifyStyle(0, TemplateItemStyle(parent, id));
    Bind();
    return TRUE;
}

BOOL CListBox::SubclassWidget(QWidget* widget, UINT id)
{
    if (!Attach(widget, id, false))
        return FALSE;
    if (!GetView()) {
        Detach();
        return FALSE;
    }
    Bind();
    return TRUE;
}

int CListBox::GetCount() const
{
    const QAbstractItemView* v = GetView();
    return v && v->model() ? v->model()->rowCount(v->rootIndex()) : 0;
}

int CListBox::AddString(const char* text) { return InsertString(-1, text); }

int CListBox::InsertString(int index, const char* text)
{
    QListWidget* l = GetListWidget();
    if (!l)
        return LB_ERR;
    // AddString passes -1 to land here: with 5 items, -1 and 9 both become 5, the end.
    if (index < 0 || index > l->count())
        index = l->count();
    // Blocks the list widget's own signals only; its model still tells the view about the new row.
    const QSignalBlocker block(l);
    l->insertItem(index, QtFromCp1251(text ? text : ""));
    l->viewport()->update();
    return index;
}

int CListBox::DeleteString(int index)
{
    QListWidget* l = GetListWidget();
    if (!l || index < 0 || index >= l->count())
        return LB_ERR;
    const QSignalBlocker block(l);
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete l->takeItem(index);
    return l->count();
}

void CListBox::ResetContent()
{
    if (QListWidget* l = GetListWidget()) {
        const QSignalBlocker block(l);
        l->clear();
    }
}

std::string CListBox::GetText(int index) const
{
    const QAbstractItemView* v = GetView();
    if (!v || !v->model() || index < 0 || index >= GetCount())
        return {};
    return QtToCp1251(v->model()->index(index, 0, v->rootIndex()).data(Qt::DisplayRole).toString());
}

int CListBox::SetItemData(int index, DWORD_PTR data)
{
    QListWidget* l = GetListWidget();
    if (!l || index < 0 || index >= l->count())
        return LB_ERR;
    l->item(index)->setData(kDataRole, QVariant::fromValue(static_cast<qulonglong>(data)));
    return 0;
}

// An item that was never given data reads as 0, because an invalid QVariant converts to 0. A bad
// index gives LB_ERR cast to DWORD_PTR, which has all bits set.
DWORD_PTR CListBox::GetItemData(int index) const
{
    const QListWidget* l = GetListWidget();
    if (!l || index < 0 || index >= l->count())
        return static_cast<DWORD_PTR>(LB_ERR);
    return static_cast<DWORD_PTR>(l->item(index)->data(kDataRole).toULongLong());
}

// With multiple selection this is the current row, selected or not. With single selection it is
// the selected row, because SetCurSel(-1) clears the selection but leaves the view's current index
// where it was.
int CListBox::GetCurSel() const
{
    const QAbstractItemView* v = GetView();
    if (!v || !v->selectionModel())
        return LB_ERR;
    if (IsMultiSel()) {
        const QModelIndex cur = v->currentIndex();
        return cur.isValid() ? cur.row() : LB_ERR;
    }
    const QModelIndexList rows = v->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? LB_ERR : rows.first().row();
}

int CListBox::SetCurSel(int index)
{
    QAbstractItemView* v = GetView();
    if (!v || !v->selectionModel() || index >= GetCount())
        return LB_ERR;
    // With the selection model silenced the view is not told of the change either, so the repaint
    // and the scrolling below are requested by hand.
    const QSignalBlocker block(v);
    const QSignalBlocker blockSel(v->selectionModel());
    if (index < 0) {
        v->selectionModel()->clearSelection();
        v->viewport()->update();
        return LB_ERR;
    }
    const QModelIndex i = v->model()->index(index, 0, v->rootIndex());
    v->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    v->scrollTo(i);
    v->viewport()->update();
    return index;
}

int CListBox::GetSel(int index) const
{
    const QAbstractItemView* v = GetView();
    if (!v || !v->selectionModel() || index < 0 || index >= GetCount())
        return LB_ERR;
    return v->selectionModel()->isSelected(v->model()->index(index, 0, v->rootIndex())) ? 1 : 0;
}

// Works only with the multiple-selection styles. Index -1 covers rows 0 to GetCount() - 1 as one
// range; on an empty list it changes nothing and still returns 0.
int CListBox::SetSel(int index, BOOL select)
{
    QAbstractItemView* v = GetView();
    if (!v || !v->selectionModel() || !IsMultiSel() || index < -1 || index >= GetCount())
        return LB_ERR;
    const QSignalBlocker block(v);
    const QSignalBlocker blockSel(v->selectionModel());
    const auto flag = select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
    if (index < 0) {
        if (GetCount() > 0)
            v->selectionModel()->select(QItemSelection(v->model()->index(0, 0, v->rootIndex()),
                                                       v->model()->index(GetCount() - 1, 0, v->rootIndex())),
                                        flag);
    } else {
        v->selectionModel()->select(v->model()->index(index, 0, v->rootIndex()), flag);
    }
    v->viewport()->update();
    return 0;
}

int CListBox::GetSelCount() const
{
    const QAbstractItemView* v = GetView();
    if (!v || !v->selectionModel() || !IsMultiSel())
        return LB_ERR;
    return static_cast<int>(v->selectionModel()->selectedIndexes().size());
}

void CListBox::GetListClientRect(RECT* rect) const
{
    *rect = RECT{0, 0, 0, 0};
    const QAbstractItemView* v = GetView();
    if (v && v->viewport())
        *rect = RECT{0, 0, v->viewport()->width(), v->viewport()->height()};
}

void CListBox::ListClientToScreen(POINT* pt) const
{
    const QAbstractItemView* v = GetView();
    if (!v || !v->viewport())
        return;
    const QPoint g = v->viewport()->mapToGlobal(QPoint(pt->x, pt->y));
    pt->x = g.x();
    pt->y = g.y();
}

int CListBox::GetTopIndex() const
{
    const QAbstractItemView* v = GetView();
    if (!v)
        return 0;
    const QModelIndex i = v->indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}

int CListBox::GetItemRect(int index, RECT* rect) const
{
    const QAbstractItemView* v = GetView();
    if (!v || !rect || index < 0 || index >= GetCount())
        return LB_ERR;
    // An item spans the whole client width, as in a list box.
    const QRect r = v->visualRect(v->model()->index(index, 0, v->rootIndex()));
    // A height given to SetItemHeight replaces the measured one. The bottom is exclusive: top 36
    // and height 18 give bottom 54, not QRect's own 53.
    const int h = m_itemHeight > 0 ? m_itemHeight : r.height();
    *rect = RECT{0, r.top(), v->viewport()->width(), r.top() + h};
    return 0;
}

// A height given to SetItemHeight is returned even for an empty list. Otherwise row 0 is measured,
// and without rows the answer is LB_ERR.
int CListBox::GetItemHeight(int) const
{
    if (m_itemHeight > 0)
        return m_itemHeight;
    const QAbstractItemView* v = GetView();
    if (!v || GetCount() == 0)
        return LB_ERR;
    const int h = v->sizeHintForRow(0);
    return h > 0 ? h : LB_ERR;
}

int CListBox::SetItemHeight(int, int height)
{
    if (height <= 0 || height > 255)
        return LB_ERR;
    m_itemHeight = height;
    if (QListWidget* l = GetListWidget()) {
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setSizeHint(QSize(-1, height));
        l->setUniformItemSizes(true);
    }
    return 0;
}

// Walks down from the top visible row and stops at the first one that starts below the client
// area, so the cost depends on the rows shown and not on the list's length. Free space under the
// last item gives -1.
int CListBox::HitItem(POINT pt) const
{
    RECT client;
    GetListClientRect(&client);
    if (!PtInRect(client, pt))
        return -1;
    for (int i = GetTopIndex(); i < GetCount(); ++i) {
        RECT r;
        if (GetItemRect(i, &r) != 0 || r.top >= client.bottom)
            break;
        if (PtInRect(r, pt))
            return i;
    }
    return -1;
}

void CListBox::SetHorizontalExtent(int extent) { m_extent = extent < 0 ? 0 : extent; }

void CListBox::GetHScroll(int& pos, int& minimum, int& limit) const
{
    pos = minimum = limit = 0;
    const QAbstractItemView* v = GetView();
    if (!v || !v->horizontalScrollBar())
        return;
    pos = v->horizontalScrollBar()->value();
    minimum = v->horizontalScrollBar()->minimum();
    limit = v->horizontalScrollBar()->maximum();
}

int CListBox::MeasureText(const std::string& text) const
{
    const QAbstractItemView* v = GetView();
    return QFontMetrics(v ? v->font() : QFont()).horizontalAdvance(QtFromCp1251(text));
}

void CListBox::SetRedraw(BOOL redraw)
{
    if (QAbstractItemView* v = GetView())
        v->setUpdatesEnabled(redraw != FALSE);
}

BOOL CListBox::PreTranslateMessage(MSG*) { return FALSE; }

// Positions are in viewport coordinates, both in lParam and in the MSG's point: x 10 and y 20 pack
// to 0x0014000A. When PreTranslateMessage takes the message, it is not sent to the window at all.
bool CListBox::OnViewportMouse(QWidget*, QMouseEvent* e, UINT message)
{
    if (!m_hWnd)
        return false;
    const QPoint p = e->position().toPoint();
    WPARAM keys = 0;
    // buttons() holds the buttons still down after the event, so WM_LBUTTONUP arrives with the
    // left bit clear.
    if (e->buttons() & Qt::LeftButton)
        keys |= 0x0001;
    if (e->buttons() & Qt::RightButton)
        keys |= 0x0002;
    MSG msg{m_hWnd, message, keys, MAKELPARAM(p.x(), p.y()), 0, POINT{p.x(), p.y()}};
    if (PreTranslateMessage(&msg))
        return true;
    return ::SendMessage(m_hWnd, message, keys, msg.lParam) != 0;
}
