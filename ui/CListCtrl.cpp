/*
 * Keeps a report list's columns, items and state bits itself, shows them in a QTreeView and sends
 * list-view notices. The model stores no data: it asks the control for texts, check boxes and
 * colours when the view wants them, and an owner-data list gets its texts and check boxes by
 * notice. State flows both ways: SetItemState stores bits, notifies and pushes the selection into
 * the view, while changes made in the view return through OnViewSelection and OnViewCurrent.
 * m_syncing stops the two directions from feeding each other.
 */
#include "ui/CListCtrl.h"
#include "ui/CCtlCommon.h"
#include "ui/QtText.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTreeView>
#include <algorithm>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QScrollBar>

#include <exception>

#include "ui/CDialogEx.h"

IMPLEMENT_DYNAMIC(CListCtrl, CWndWidget)

namespace {
QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
}  // namespace

// The Qt model over the control's items; texts and colours are asked for when shown.
class CListCtrlModel : public QAbstractTableModel {
public:
    explicit CListCtrlModel(CListCtrl* list) : m_list(list) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_list ? 0 : m_list->GetItemCount();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_list ? 0 : m_list->GetHeaderItemCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_list || !index.isValid())
            return {};
        const int row = index.row(), col = index.column();
        switch (role) {
        case Qt::DisplayRole: return QtFromCp1251(m_list->DisplayText(row, col));
        case Qt::TextAlignmentRole: {
            const int f = m_list->GetColumnFormat(col) & 3;
            return static_cast<int>((f == LVCFMT_RIGHT ? Qt::AlignRight : f == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                                             : Qt::AlignLeft) |
                                    Qt::AlignVCenter);
        }
        case Qt::CheckStateRole: {
            if (col != 0 || !(m_list->m_exListStyle & LVS_EX_CHECKBOXES))
                return {};
            // The state image index sits in bits 12 to 15: 0x1000 gives 1, an empty box, and
            // 0x2000 gives 2, a ticked one. Any other non-zero index also shows as unticked.
            const UINT img = (m_list->GetDisplayStateImage(row) >> 12) & 0xF;
            if (img == 0)
                return {};  // no check box
            return img == 2 ? Qt::Checked : Qt::Unchecked;
        }
        case Qt::ForegroundRole:
        case Qt::BackgroundRole: {
            COLORREF text = m_list->m_crText, back = m_list->m_crTextBk;
            // An invalid answer leaves the view's own colour in place. Each of the two roles runs
            // its own round of custom-draw notices.
            if (!m_list->GetItemColors(row, col, text, back))
                return {};
            return ToColor(role == Qt::ForegroundRole ? text : back);
        }
        default: return {};
        }
    }
    // The new value is ignored: ClickStateIcon works out the next state from the item's own bits
    // or, for owner data, leaves it to the NM_CLICK handler.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!m_list || role != Qt::CheckStateRole || index.column() != 0)
            return false;
        (void)value;
        m_list->ClickStateIcon(index.row());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_list && index.column() == 0 && (m_list->m_exListStyle & LVS_EX_CHECKBOXES))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (!m_list || o != Qt::Horizontal || section < 0 || section >= m_list->GetHeaderItemCount())
            return {};
        if (role == Qt::DisplayRole)
            return QtFromCp1251(m_list->m_columns[static_cast<size_t>(section)].caption);
        if (role == Qt::TextAlignmentRole) {
            const int f = m_list->GetColumnFormat(section) & 3;
            return static_cast<int>(f == LVCFMT_RIGHT ? Qt::AlignRight : f == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                                            : Qt::AlignLeft);
        }
        return {};
    }

    // The view reads rows, columns and headers anew and drops its selection and current index,
    // while the control's own state bits stay. InsertItem, DeleteItem and SetItemCount then
    // restore the selection from those bits through SyncSelectionToView.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    void Changed(int from, int to)
    {
        if (from <= to && columnCount() > 0)
            emit dataChanged(index(from, 0), index(to, columnCount() - 1));
    }
    // Called when the control dies or loses its widget. The view owns the model and may outlive
    // the control, so the model's methods test m_list for null before using it.
    void Detach() { m_list = nullptr; }
    CListCtrl* List() const { return m_list; }

private:
    CListCtrl* m_list;
};

// The cells as the list control draws them: grid lines under and right of every cell
// (LVS_EX_GRIDLINES), the check box on the row's selection colour, and a cut text unfolded in a tip
// while the mouse rests on it (LVS_EX_LABELTIP).
class CListCtrlDelegate : public QStyledItemDelegate {
public:
    // The list is asked through its model, which forgets it when the control lets the view go.
    CListCtrlDelegate(const CListCtrlModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        if (opt.state & QStyle::State_Selected) {
            // In a selected row the check box takes a light tint of the highlight, not a white square.
            const QColor tint = opt.palette.color(QPalette::Highlight).lighter(170);
            opt.palette.setColor(QPalette::Base, tint);
            opt.palette.setColor(QPalette::Window, tint);
        }
        QStyledItemDelegate::paint(painter, opt, index);
        // Drawn after the base class, or the cell's background would cover the lines. QRect's
        // right and bottom still lie inside the cell, so the lines take its last pixel column and
        // row.
        if (ExStyle() & LVS_EX_GRIDLINES) {
            painter->save();
            painter->setPen(QColor(kGridRgb));
            const QRect r = option.rect;
            painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
            painter->restore();
        }
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (!event || event->type() != QEvent::ToolTip || !(ExStyle() & LVS_EX_LABELTIP))
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (TextCut(option, index, text)) {
            QToolTip::showText(event->globalPos(), text, view, option.rect);
            return true;
        }
        QToolTip::hideText();
        return false;
    }

    // Whether the cell shows only part of its text.
    bool TextCut(const QStyleOptionViewItem& option, const QModelIndex& index, const QString& text) const
    {
        if (text.isEmpty())
            return false;
        QStyleOptionViewItem opt(option);
        // Fills in this cell's text, font and check box; without it the style would work out the
        // text's room as if there were no check box.
        initStyleOption(&opt, index);
        const QWidget* w = opt.widget;
        const QStyle* style = w ? w->style() : QApplication::style();
        const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        // The style keeps this margin free on both sides of the text. With a room of 100 and a
        // margin of 3, a text of 94 pixels fits and one of 95 is cut.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        return opt.fontMetrics.horizontalAdvance(text) > room.width() - 2 * margin;
    }

private:
    DWORD ExStyle() const { return m_model && m_model->List() ? m_model->List()->m_exListStyle : 0; }

    static constexpr QRgb kGridRgb = 0xFFD0D0D0;
    QPointer<const CListCtrlModel> m_model;
};

// Clicks in the list's rows as the list notices them: NM_CLICK (left) and NM_RCLICK (right), sent
// once the view has handled the button going up, so that the selection is the click's.
class CListClickFilter : public QObject {
public:
    CListClickFilter(CListCtrl* list, QObject* parent) : QObject(parent), m_list(list) {}

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        // The event sent again below passes through this filter a second time; m_inside lets that
        // one through to the view.
        if (m_inside || event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton && me->button() != Qt::RightButton)
            return false;
        const bool right = me->button() == Qt::RightButton;
        const QPoint p = me->position().toPoint();
        QTreeView* view = m_list->GetView();
        // Looked up before the view handles the release, because the handling can scroll or change
        // the rows under the point.
        const QModelIndex at = view ? view->indexAt(p) : QModelIndex();
        const QPointer<QObject> alive(obj);
        m_inside = true;
        QCoreApplication::sendEvent(obj, event);
        m_inside = false;
        if (alive.isNull() || !m_list->GetSafeHwnd())
            return true;
        CtlGuardedVoid([&] { m_list->NotifyClick(right, at.isValid() ? at.row() : -1, at.isValid() ? at.column() : 0, p); });
        // The view has already had the event through sendEvent; passing it on would make it handle
        // the release twice.
        return true;
    }

private:
    CListCtrl* m_list;
    bool m_inside = false;
};

CListCtrl::CListCtrl() = default;

// The view can outlive the control. Deleting m_signals ends the connections and the click filter,
// and the model, which the view owns, only loses its pointer back.
CListCtrl::~CListCtrl()
{
    delete m_signals;
    if (m_model)
        m_model->Detach();
}

void CListCtrl::OnWidgetGone()
{
    delete m_signals;
    m_signals = nullptr;
    if (m_model)
        m_model->Detach();
    m_model = nullptr;
}

QTreeView* CListCtrl::GetView() const { return qobject_cast<QTreeView*>(GetWidget()); }

void CListCtrl::Bind(QTreeView* view)
{
    m_model = new CListCtrlModel(this);
    // setModel also gives the view a new selection model, so it has to come before the
    // selectionModel() connections below.
    view->setModel(m_model);
    m_model->setParent(view);
    view->setItemDelegate(new CListCtrlDelegate(m_model, view));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setItemsExpandable(false);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode((m_listStyle & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                         : QAbstractItemView::ExtendedSelection);
    view->header()->setSectionsMovable(true);
    view->header()->setStretchLastSection(false);
    // A column is as narrow as its width says (the header's own minimum would widen narrow ones).
    view->header()->setMinimumSectionSize(0);
    delete m_signals;
    // One object is the context of all the connections and the parent of the click filter, so
    // deleting it disconnects the signals and frees the filter in one step. Binding again
    // therefore leaves no old connection active.
    m_signals = new QObject;
    QObject::connect(view->header(), &QHeaderView::sectionDoubleClicked, m_signals,
                     [this](int section) { CtlGuardedVoid([&] { OnHeaderDblClick(section, false, 0); }); });
    QObject::connect(view->header(), &QHeaderView::sectionHandleDoubleClicked, m_signals,
                     [this](int section) { CtlGuardedVoid([&] { OnHeaderDblClick(section, true, 0); }); });
    view->header()->setSectionsClickable(true);
    QObject::connect(view->header(), &QHeaderView::sectionClicked, m_signals, [this](int section) {
        CtlGuardedVoid([&] {
            // Notify fills in the sender, so hwndFrom is the list's window and not a header's.
            NMHEADERA nm{};
            nm.hdr.code = HDN_ITEMCLICKA;
            nm.iItem = section;
            Notify(nm.hdr);
        });
    });
    view->viewport()->installEventFilter(new CListClickFilter(this, m_signals));
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, m_signals,
                     [this] { CtlGuardedVoid([&] { OnViewSelection(); }); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, m_signals, [this](const QModelIndex& cur) {
        CtlGuardedVoid([&] { OnViewCurrent(cur.isValid() ? cur.row() : -1); });
    });
    // Called last, so that it runs with the model, the delegate and the connections in place.
    PreSubclassWindow();
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id)
{
    QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;
    auto* view = new QTreeView(parentWidget);
    view->setGeometry(rect.left, rect.top, RectWidth(rect), RectHeight(rect));
    // Set before Bind, which reads LVS_SINGLESEL from it to choose the selection mode.
    m_listStyle = style;
    if (!Attach(view, id, true)) {
        delete view;
        return FALSE;
    }
    Bind(view);
    return TRUE;
}

BOOL CListCtrl::SubclassDlgItem(UINT id, CDialogEx* parent)
{
    if (!parent || !parent->SubclassDlgItem(id, this))
        return FALSE;
    QTreeView* view = GetView();
    // The control is already attached here, so a widget that is not a tree view has to be let go
    // before failing.
    if (!view) {
        Detach();
        return FALSE;
    }
    // The list styles the template gives (report, owner data, single selection).
    m_listStyle |= TemplateItemStyle(parent, id);
    Bind(view);
    return TRUE;
}

// The bits to remove are cleared first, so a bit in both arguments ends up set. The reset is
// needed because LVS_OWNERDATA switches the row count between m_odCount and the size of m_items.
void CListCtrl::ModifyListStyle(DWORD remove, DWORD add)
{
    m_listStyle = (m_listStyle & ~remove) | add;
    if (QTreeView* v = GetView())
        v->setSelectionMode((m_listStyle & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                          : QAbstractItemView::ExtendedSelection);
    if (m_model)
        m_model->Reset();
}

// Stored items show a check box only if their state image is not 0. InsertItem sets that image
// only while LVS_EX_CHECKBOXES is on, so set the style before inserting items.
void CListCtrl::SetExtendedStyle(DWORD style)
{
    m_exListStyle = style;
    if (m_model)
        m_model->Reset();
}

int CListCtrl::InsertColumn(int index, const char* caption, int format, int width, int /*subItem*/)
{
    if (index < 0)
        return -1;
    if (index > GetHeaderItemCount())
        index = GetHeaderItemCount();
    Column c;
    c.caption = caption ? caption : "";
    c.format = format;
    // A negative width asks for a measured one: a caption 48 pixels wide gives 60.
    c.width = width < 0 ? MeasureText(c.caption) + 12 : width;
    m_columns.insert(m_columns.begin() + index, c);
    // A row may hold fewer texts than there are columns, and missing ones read as empty. Only rows
    // that reach past the index need an empty text put in to keep the later ones under their
    // columns.
    for (Item& it : m_items)
        if (static_cast<int>(it.texts.size()) > index)
            it.texts.insert(it.texts.begin() + index, std::string());
    // m_order lists column indexes in display order. Indexes from the new one up grow by one, then
    // the new column goes in at the same display position: {2,0,1} with index 1 becomes {3,0,2}
    // and then {3,1,0,2}.
    for (int& o : m_order)
        if (o >= index)
            ++o;
    m_order.insert(m_order.begin() + index, index);
    if (m_model)
        m_model->Reset();
    if (QTreeView* v = GetView())
        v->header()->resizeSection(index, c.width);
    return index;
}

BOOL CListCtrl::DeleteColumn(int index)
{
    if (index < 0 || index >= GetHeaderItemCount())
        return FALSE;
    m_columns.erase(m_columns.begin() + index);
    for (Item& it : m_items)
        if (static_cast<int>(it.texts.size()) > index)
            it.texts.erase(it.texts.begin() + index);
    // Dropping the index and lowering the higher ones keeps m_order a permutation of the remaining
    // columns: deleting column 0 turns {2,0,1} into {1,0}.
    std::vector<int> order;
    for (int o : m_order)
        if (o != index)
            order.push_back(o > index ? o - 1 : o);
    m_order = order;
    if (m_model)
        m_model->Reset();
    return TRUE;
}

std::string CListCtrl::GetColumnText(int index) const
{
    return index >= 0 && index < GetHeaderItemCount() ? m_columns[static_cast<size_t>(index)].caption : std::string();
}

int CListCtrl::GetColumnFormat(int index) const
{
    return index >= 0 && index < GetHeaderItemCount() ? m_columns[static_cast<size_t>(index)].format : 0;
}

int CListCtrl::MeasureText(const std::string& text) const
{
    const QWidget* w = GetWidget();
    const QFontMetrics fm(w ? w->font() : QFont());
    return fm.horizontalAdvance(QtFromCp1251(text));
}

// Only column 0 can have a check box, so other columns add nothing. An indicator of 13 with a
// margin of 2 gives 17.
int CListCtrl::CheckBoxWidth(int column) const
{
    const QWidget* w = GetWidget();
    if (column != 0 || !(m_exListStyle & LVS_EX_CHECKBOXES) || !w)
        return 0;
    const QStyle* style = w->style();
    return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
           2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w);
}

int CListCtrl::VisibleWidth() const
{
    QTreeView* v = GetView();
    if (!v)
        return GetWidget() ? GetWidget()->width() : 0;
    // Measured from the control rather than the viewport: a hidden view lays its viewport out late.
    const int frame = v->frameWidth();
    int width = v->width() - 2 * frame;
    const int rows = GetItemCount();
    const int rowHeight = rows > 0 ? std::max(1, v->sizeHintForRow(0)) : 0;
    const int header = v->header()->isHidden() ? 0 : v->header()->sizeHint().height();
    // A bar that appears on demand is predicted from the row heights. 20 rows of 17 make 340, more
    // than the 174 left in a control 200 high after a frame of 1 and a header of 24, so the bar's
    // width is taken off.
    if (v->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
        (v->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && rows * rowHeight > v->height() - 2 * frame - header))
        width -= v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v->verticalScrollBar());
    return std::max(0, width);
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetHeaderItemCount())
        return FALSE;
    int w = width;
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        w = 0;
        // For an owner-data list each DisplayText would send a notice, so only stored texts are
        // measured. There LVSCW_AUTOSIZE_USEHEADER works from the caption and the free space
        // alone.
        if (!(m_listStyle & LVS_OWNERDATA)) {
            for (int i = 0; i < GetItemCount(); ++i) {
                const int tw = MeasureText(DisplayText(i, column)) + 12 + CheckBoxWidth(column);
                if (tw > w)
                    w = tw;
            }
        }
        if (width == LVSCW_AUTOSIZE_USEHEADER) {
            const int hw = MeasureText(m_columns[static_cast<size_t>(column)].caption) + 12;
            if (hw > w)
                w = hw;
            // The last column shown fills the rest of the control.
            if (!m_order.empty() && m_order.back() == column && GetWidget()) {
                // Sums the stored widths, so the other columns should have theirs set before the
                // last one is sized. With 300 visible and 180 taken, the last gets 120 unless its
                // texts or caption need more.
                int others = 0;
                for (int i = 0; i < GetHeaderItemCount(); ++i)
                    if (i != column)
                        others += m_columns[static_cast<size_t>(i)].width;
                const int rest = VisibleWidth() - others;
                if (rest > w)
                    w = rest;
            }
        }
    }
    if (w < 0)
        w = 0;
    m_columns[static_cast<size_t>(column)].width = w;
    if (QTreeView* v = GetView())
        v->header()->resizeSection(column, w);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const
{
    return column >= 0 && column < GetHeaderItemCount() ? m_columns[static_cast<size_t>(column)].width : 0;
}

BOOL CListCtrl::GetColumnOrderArray(int* order, int count) const
{
    if (!order || count != static_cast<int>(m_order.size()))
        return FALSE;
    for (int i = 0; i < count; ++i)
        order[i] = m_order[static_cast<size_t>(i)];
    return TRUE;
}

BOOL CListCtrl::SetColumnOrderArray(int count, const int* order)
{
    if (!order || count != static_cast<int>(m_order.size()))
        return FALSE;
    // Accepts only a permutation of 0 to count - 1. seen counts each index, so {0,0,1} fails at
    // the second 0 and the old order stays.
    std::vector<int> seen(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        if (order[i] < 0 || order[i] >= count || seen[static_cast<size_t>(order[i])]++)
            return FALSE;
    }
    m_order.assign(order, order + count);
    if (QTreeView* v = GetView()) {
        QHeaderView* h = v->header();
        // Columns are placed from left to right. Each one comes from its target position or from
        // the right of it, so those already placed do not move.
        for (int visual = 0; visual < count; ++visual)
            h->moveSection(h->visualIndex(m_order[static_cast<size_t>(visual)]), visual);
    }
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    return (m_listStyle & LVS_OWNERDATA) ? m_odCount : static_cast<int>(m_items.size());
}

// Only an owner-data list takes the count; a list with stored items answers TRUE and stays as it
// is. m_odStates must keep exactly m_odCount entries, because OwnerState indexes it unchecked;
// added rows start with state 0.
BOOL CListCtrl::SetItemCount(int count)
{
    if (count < 0)
        return FALSE;
    if (m_listStyle & LVS_OWNERDATA) {
        m_odCount = count;
        m_odStates.resize(static_cast<size_t>(count), 0);
        if (m_model)
            m_model->Reset();
        SyncSelectionToView();
    }
    return TRUE;
}

int CListCtrl::InsertItem(int index, const char* text)
{
    if ((m_listStyle & LVS_OWNERDATA) || index < 0)
        return -1;
    if (index > static_cast<int>(m_items.size()))
        index = static_cast<int>(m_items.size());
    Item it;
    it.texts.push_back(text ? text : "");
    // Image 1 is an unticked box; state 0 would show no box at all.
    if (m_exListStyle & LVS_EX_CHECKBOXES)
        it.state = INDEXTOSTATEIMAGEMASK(1);
    m_items.insert(m_items.begin() + index, it);
    if (m_model)
        m_model->Reset();
    // The reset has cleared the view's selection. It is rebuilt from the items' states, which
    // moved along with their items.
    SyncSelectionToView();
    return index;
}

BOOL CListCtrl::DeleteItem(int index)
{
    if (index < 0 || index >= GetItemCount())
        return FALSE;
    if (m_listStyle & LVS_OWNERDATA) {
        // Erased together with the row, so that later states stay with their rows and the size
        // still matches m_odCount.
        m_odStates.erase(m_odStates.begin() + index);
        --m_odCount;
    } else {
        m_items.erase(m_items.begin() + index);
    }
    if (m_model)
        m_model->Reset();
    SyncSelectionToView();
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    m_items.clear();
    m_odStates.clear();
    m_odCount = 0;
    if (m_model)
        m_model->Reset();
    return TRUE;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text)
{
    if ((m_listStyle & LVS_OWNERDATA) || item < 0 || item >= GetItemCount() || subItem < 0 ||
        subItem >= (GetHeaderItemCount() > 0 ? GetHeaderItemCount() : 1))
        return FALSE;
    auto& texts = m_items[static_cast<size_t>(item)].texts;
    // Texts between the old end and subItem become empty strings: setting subitem 3 on a row with
    // one text makes four entries.
    if (static_cast<int>(texts.size()) <= subItem)
        texts.resize(static_cast<size_t>(subItem) + 1);
    texts[static_cast<size_t>(subItem)] = text ? text : "";
    if (m_model)
        m_model->Changed(item, item);
    return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) { return DisplayText(item, subItem); }

// Stored texts are read directly. With owner data the text comes from an LVN_GETDISPINFOA notice,
// so each call costs a round to the handler, and a text copied into the 1024-byte buffer holds at
// most 1023 bytes. The buffer starts zeroed, so a handler that writes nothing gives an empty text.
std::string CListCtrl::DisplayText(int item, int subItem)
{
    if (item < 0 || item >= GetItemCount() || subItem < 0)
        return {};
    if (!(m_listStyle & LVS_OWNERDATA)) {
        const auto& texts = m_items[static_cast<size_t>(item)].texts;
        return subItem < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(subItem)] : std::string();
    }
    char buf[1024] = {};
    NMLVDISPINFOA info{};
    info.hdr.code = LVN_GETDISPINFOA;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = item;
    info.item.iSubItem = subItem;
    info.item.pszText = buf;
    info.item.cchTextMax = sizeof(buf);
    Notify(info.hdr);
    if (!info.item.pszText)
        return {};
    // The text may be the caller's buffer or one of its own; either is NUL-terminated.
    if (info.item.pszText == buf) {
        buf[sizeof(buf) - 1] = '\0';
        return std::string(buf);
    }
    return std::string(info.item.pszText);
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
    if ((m_listStyle & LVS_OWNERDATA) || item < 0 || item >= GetItemCount())
        return FALSE;
    m_items[static_cast<size_t>(item)].data = data;
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
    if ((m_listStyle & LVS_OWNERDATA) || item < 0 || item >= GetItemCount())
        return 0;
    return m_items[static_cast<size_t>(item)].data;
}

// Checks no range: callers must pass a row from 0 to GetItemCount() - 1.
UINT CListCtrl::OwnerState(int item) const
{
    if (m_listStyle & LVS_OWNERDATA)
        return m_odStates[static_cast<size_t>(item)];
    return m_items[static_cast<size_t>(item)].state;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    if (item < 0 || item >= GetItemCount())
        return 0;
    return OwnerState(item) & mask;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    const int count = GetItemCount();
    if (item < -1 || item >= count)
        return FALSE;
    // Item -1 means all rows; on an empty list this succeeds without a notice.
    if (item == -1) {
        if (count > 0)
            ChangeStates(0, count - 1, state, mask);
        return TRUE;
    }
    ChangeStates(item, item, state, mask);
    return TRUE;
}

// Bits in mask take their values from state and the rest stay: 0x1003 with state 0 and mask 0x0002
// becomes 0x1001. Rows whose bits do not change cause no notice. When the change came from the
// view, m_syncing is already set and the sync at the end returns at once.
void CListCtrl::ChangeStates(int from, int to, UINT state, UINT mask)
{
    // A single focus: focusing one item takes the focus from the others.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED) && from == to) {
        // The others lose the focus before this item gains it, so the gaining notice comes last.
        // The inner call passes state 0 and therefore does not recurse further.
        for (int i = 0; i < GetItemCount(); ++i)
            if (i != from && (OwnerState(i) & LVIS_FOCUSED))
                ChangeStates(i, i, 0, LVIS_FOCUSED);
    }
    const bool owner = (m_listStyle & LVS_OWNERDATA) != 0;
    if (owner && (to > from)) {
        // Owner data: one notice for a range.
        UINT oldAny = 0;
        bool changed = false;
        for (int i = from; i <= to; ++i) {
            UINT& s = m_odStates[static_cast<size_t>(i)];
            const UINT n = (s & ~mask) | (state & mask);
            if (n != s) {
                // Joins the old states of the rows that changed, since one notice has room for a
                // single old state.
                oldAny |= s;
                changed = true;
            }
            s = n;
        }
        if (changed) {
            NMLISTVIEW nm{};
            nm.hdr.code = LVN_ITEMCHANGED;
            // In a list of 10, rows 0 to 9 go out as one LVN_ITEMCHANGED with item -1, and rows 2
            // to 5 as LVN_ODSTATECHANGED with the two ends.
            nm.iItem = from == 0 && to == GetItemCount() - 1 ? -1 : from;
            nm.uNewState = state & mask;
            nm.uOldState = oldAny & mask;
            nm.uChanged = LVIF_STATE;
            if (nm.iItem != -1) {
                NMLVODSTATECHANGE od{};
                od.hdr.code = LVN_ODSTATECHANGED;
                od.iFrom = from;
                od.iTo = to;
                od.uNewState = nm.uNewState;
                od.uOldState = nm.uOldState;
                Notify(od.hdr);
            } else {
                Notify(nm.hdr);
            }
        }
    } else {
        // The count is read again on each pass because a notice handler may have deleted items.
        for (int i = from; i <= to && i < GetItemCount(); ++i) {
            UINT& s = owner ? m_odStates[static_cast<size_t>(i)] : m_items[static_cast<size_t>(i)].state;
            const UINT old = s;
            const UINT n = (s & ~mask) | (state & mask);
            if (n == old)
                continue;
            // Stored before the notice, so that a handler asking for the state gets the new one.
            s = n;
            NMLISTVIEW nm{};
            nm.hdr.code = LVN_ITEMCHANGED;
            nm.iItem = i;
            // The full state words are sent here, while the range notice above carries only the
            // masked bits, so handlers have to test the bits they want.
            nm.uNewState = n;
            nm.uOldState = old;
            nm.uChanged = LVIF_STATE;
            nm.lParam = owner ? 0 : static_cast<LPARAM>(m_items[static_cast<size_t>(i)].data);
            Notify(nm.hdr);
        }
    }
    // A handler may have shortened the list, so the end is held to the last row.
    if (m_model)
        m_model->Changed(from, to < GetItemCount() ? to : GetItemCount() - 1);
    SyncSelectionToView();
}

int CListCtrl::GetSelectedCount() const
{
    int n = 0;
    for (int i = 0; i < GetItemCount(); ++i)
        if (OwnerState(i) & LVIS_SELECTED)
            ++n;
    return n;
}

// The search begins after start, so passing the last result back walks through the matches, and -1
// begins at row 0. If both flags are given a row must meet both; with neither, the next row is
// returned.
int CListCtrl::GetNextItem(int start, UINT flags) const
{
    for (int i = start < 0 ? 0 : start + 1; i < GetItemCount(); ++i) {
        const UINT s = OwnerState(i);
        if (((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) || ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)))
            continue;
        return i;
    }
    return -1;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL)
{
    if (item < 0 || item >= GetItemCount())
        return FALSE;
    if (QTreeView* v = GetView(); v && m_model)
        v->scrollTo(m_model->index(item, 0));
    return TRUE;
}

int CListCtrl::GetTopIndex() const
{
    QTreeView* v = GetView();
    if (!v)
        return 0;
    const QModelIndex i = v->indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}

void CListCtrl::SetRedraw(BOOL redraw)
{
    m_redraw = redraw != FALSE;
    if (QWidget* w = GetWidget())
        w->setUpdatesEnabled(m_redraw);
    if (m_redraw)
        ++m_redrawOnCount;
}

// Builds the view's selection from the stored states and applies it in one step. m_syncing keeps
// the view's signals from coming back as state changes, and a nested call returns at once.
void CListCtrl::SyncSelectionToView()
{
    QTreeView* v = GetView();
    if (!v || !m_model || m_syncing)
        return;
    m_syncing = true;
    QItemSelection sel;
    const int cols = GetHeaderItemCount() > 0 ? GetHeaderItemCount() : 1;
    int runStart = -1;
    const int count = GetItemCount();
    // Goes one past the last row so that a run reaching the end is closed too: selected rows 1, 2
    // and 4 of 5 become the runs 1-2 and 4-4.
    for (int i = 0; i <= count; ++i) {
        const bool on = i < count && (OwnerState(i) & LVIS_SELECTED);
        if (on && runStart < 0)
            runStart = i;
        if (!on && runStart >= 0) {
            sel.select(m_model->index(runStart, 0), m_model->index(i - 1, cols - 1));
            runStart = -1;
        }
    }
    v->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    const int focused = GetNextItem(-1, LVNI_FOCUSED);
    if (focused >= 0)
        v->selectionModel()->setCurrentIndex(m_model->index(focused, 0), QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

// Compares the view's selected rows with the stored states and hands only the differences to
// ChangeStates. m_syncing is held meanwhile, because the view already shows the result and must
// not be set again.
void CListCtrl::OnViewSelection()
{
    QTreeView* v = GetView();
    if (m_syncing || !v)
        return;
    m_syncing = true;
    const int count = GetItemCount();
    std::vector<char> want(static_cast<size_t>(count), 0);
    for (const QModelIndex& i : v->selectionModel()->selectedRows())
        if (i.row() >= 0 && i.row() < count)
            want[static_cast<size_t>(i.row())] = 1;
    // Runs of equal change become one state change each.
    int i = 0;
    while (i < count) {
        const bool on = want[static_cast<size_t>(i)] != 0;
        if (((OwnerState(i) & LVIS_SELECTED) != 0) == on) {
            ++i;
            continue;
        }
        int j = i;
        // A run grows while the next row wants the same state and does not have it yet. With rows
        // 0 to 9 selected and a click on 4, rows 0-3 are deselected, 4 is skipped and 5-9 are
        // deselected; on an owner-data list each run becomes one notice.
        while (j + 1 < count && want[static_cast<size_t>(j + 1)] == want[static_cast<size_t>(i)] &&
               ((OwnerState(j + 1) & LVIS_SELECTED) != 0) != on)
            ++j;
        ChangeStates(i, j, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
        i = j + 1;
    }
    m_syncing = false;
}

void CListCtrl::OnViewCurrent(int row)
{
    // Row -1 means that the view has no current row; the stored focus then stays where it was.
    if (m_syncing || row < 0 || row >= GetItemCount())
        return;
    m_syncing = true;
    ChangeStates(row, row, LVIS_FOCUSED, LVIS_FOCUSED);
    m_syncing = false;
}

// Asks for the row first and, if the answer has CDRF_NOTIFYSUBITEMDRAW, again for the cell. The
// colours go back to the defaults before the second question, so those set for the row do not
// carry over to its cells. False means that nothing was changed and the view's own colours apply.
bool CListCtrl::GetItemColors(int item, int subItem, COLORREF& text, COLORREF& back)
{
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    cd.nmcd.dwItemSpec = static_cast<UINT_PTR>(item);
    cd.iSubItem = 0;
    cd.clrText = m_crText;
    cd.clrTextBk = m_crTextBk;
    LRESULT r = Notify(cd.nmcd.hdr);
    if (r & CDRF_NOTIFYSUBITEMDRAW) {
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        cd.iSubItem = subItem;
        cd.clrText = m_crText;
        cd.clrTextBk = m_crTextBk;
        r = Notify(cd.nmcd.hdr);
    }
    if (!(r & CDRF_NEWFONT) && cd.clrText == m_crText && cd.clrTextBk == m_crTextBk)
        return false;
    text = cd.clrText;
    back = cd.clrTextBk;
    return true;
}

// Stored items answer from their state. An owner-data list is asked by notice, and a handler that
// leaves the state alone gives 0, which shows no check box.
UINT CListCtrl::GetDisplayStateImage(int item)
{
    if (item < 0 || item >= GetItemCount())
        return 0;
    if (!(m_listStyle & LVS_OWNERDATA))
        return OwnerState(item) & LVIS_STATEIMAGEMASK;
    NMLVDISPINFOA info{};
    info.hdr.code = LVN_GETDISPINFOA;
    info.item.mask = LVIF_STATE;
    info.item.iItem = item;
    info.item.stateMask = LVIS_STATEIMAGEMASK;
    Notify(info.hdr);
    return info.item.state & LVIS_STATEIMAGEMASK;
}

// Turns a stored item's box over, image 1 to 2 and 2 to 1, and then sends NM_CLICK. On an
// owner-data list only the notice goes out; its handler keeps the state, and the repaint asks for
// it again.
void CListCtrl::ClickStateIcon(int item)
{
    if (item < 0 || item >= GetItemCount())
        return;
    // The point is a key and not a mouse position, with x 0 and the row as y. A handler that
    // passes ptAction to HitTest gets back this item and the state-icon flag.
    m_lastHit = LVHITTESTINFO{{0, item}, LVHT_ONITEMSTATEICON, item, 0};
    if (!(m_listStyle & LVS_OWNERDATA)) {
        const UINT img = (OwnerState(item) >> 12) & 0xF;
        if (img != 0)
            SetItemState(item, INDEXTOSTATEIMAGEMASK(img == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
    }
    NMITEMACTIVATE nm{};
    nm.hdr.code = NM_CLICK;
    nm.iItem = item;
    nm.ptAction = m_lastHit.pt;
    Notify(nm.hdr);
    if (m_model)
        m_model->Changed(item, item);
}

// Knows only the last recorded click: a point exactly equal to it gives that row and its flags,
// another gives -1. It therefore answers a click handler that passes on the notice's ptAction.
// iSubItem is not filled in.
int CListCtrl::HitTest(LVHITTESTINFO* info) const
{
    if (!info)
        return -1;
    if (info->pt.x == m_lastHit.pt.x && info->pt.y == m_lastHit.pt.y) {
        info->flags = m_lastHit.flags;
        info->iItem = m_lastHit.iItem;
        return m_lastHit.iItem;
    }
    info->flags = 0;
    info->iItem = -1;
    return -1;
}

void CListCtrl::OnHeaderDblClick(int, bool, int) {}

void CListCtrl::NotifyClick(bool right, int item, int subItem, const QPoint& at)
{
    // Recorded before the notice so that HitTest can answer inside the handler. A click below the
    // rows has item -1 and no flags.
    m_lastHit = LVHITTESTINFO{{at.x(), at.y()}, item >= 0 ? LVHT_ONITEMLABEL : 0u, item, subItem};
    NMITEMACTIVATE nm{};
    nm.hdr.code = right ? NM_RCLICK : NM_CLICK;
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.ptAction = m_lastHit.pt;
    Notify(nm.hdr);
}

// Fills in the sender, so callers set only the code and their own fields. OnChildNotify is asked
// first, and TRUE ends the matter with its result; otherwise the parent gets WM_NOTIFY.
// SendMessage returns only when the handler is done, which lets callers pass structures on the
// stack and read the answers from them.
LRESULT CListCtrl::Notify(NMHDR& hdr)
{
    hdr.hwndFrom = m_hWnd;
    hdr.idFrom = GetDlgCtrlID();
    LRESULT result = 0;
    // Notices run inside Qt's painting and event handling: nothing may escape from them.
    try {
        if (OnChildNotify(WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr), &result))
            return result;
    } catch (CException* e) {
        e->ReportError(MB_OK | MB_ICONERROR);
        // The exception came by pointer, so it has to be freed here.
        e->Delete();
        return 0;
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, e.what(), nullptr, MB_OK | MB_ICONERROR);
        return 0;
    }
    const HWND parent = GetParentHwnd();
    return parent ? ::SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

// FALSE lets Notify pass the notice on to the parent.
BOOL CListCtrl::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
