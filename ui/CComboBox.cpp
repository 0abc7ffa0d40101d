/*
 * Presents a QComboBox as a combo control with indexes, item data and notices. Create makes the
 * widget and SubclassDlgItem takes over a dialog's; both finish in Bind, which puts one filter
 * object on the combo and on its list window. Their show and hide events run through that filter
 * to OnEvent, which keeps m_dropped and sends the notices through Notify. Changes to items and
 * selection made through this class block the combo's signals, so they are not mistaken for a
 * user's choice.
 */
#include "ui/CComboBox.h"
#include "ui/QtText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include "ui/CDialogEx.h"

IMPLEMENT_DYNAMIC(CComboBox, CWndWidget)

namespace {
// One past Qt::UserRole, which QComboBox uses by default for user data, so the two never overwrite
// each other.
constexpr int kDataRole = Qt::UserRole + 1;
}  // namespace

class CComboBoxFilter : public QObject {
public:
    explicit CComboBoxFilter(CComboBox* combo) : m_combo(combo) {}
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        // An exception is shown and answered with false, so Qt still handles the event.
        return CtlGuarded(false, [&] { return m_combo->OnEvent(obj, event); });
    }

private:
    CComboBox* m_combo;
};

CComboBox::CComboBox() = default;
CComboBox::~CComboBox()
{
    if (QWidget* w = GetWidget())
        w->removeEventFilter(m_filter);
    if (m_container)
        m_container->removeEventFilter(m_filter);
    // After OnWidgetGone the filter and the container are already null, and this does nothing.
    delete m_filter;
}

QComboBox* CComboBox::GetComboBox() const { return qobject_cast<QComboBox*>(GetWidget()); }

// Needs a widget that is a QComboBox, which both callers make sure of; it is used here without a
// check.
void CComboBox::Bind(bool ownNotices)
{
    QComboBox* c = GetComboBox();
    m_filter = new CComboBoxFilter(this);
    c->installEventFilter(m_filter);
    // The drop-down list window; the view makes it.
    m_container = c->view() ? c->view()->parentWidget() : nullptr;
    if (m_container)
        m_container->installEventFilter(m_filter);
    // The filter is the connection's context, so deleting it also ends the notices. Qt emits
    // activated for a user's choice, even of the item already selected, and not for
    // setCurrentIndex.
    if (ownNotices)
        QObject::connect(c, QOverload<int>::of(&QComboBox::activated), m_filter,
                         [this] { CtlGuardedVoid([&] { Notify(CBN_SELCHANGE); }); });
}

void CComboBox::OnWidgetGone()
{
    if (QWidget* w = GetWidget())
        w->removeEventFilter(m_filter);
    if (m_container)
        m_container->removeEventFilter(m_filter);
    delete m_filter;
    m_filter = nullptr;
    m_container = nullptr;
    m_dropped = false;
    m_editColored = false;
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id)
{
    auto* c = new QComboBox(parent ? parent->GetWidget() : nullptr);
    // The low two bits hold the kind: 1 and 2 give an editable combo, while 3 matches neither and
    // gives a list-only one.
    c->setEditable((style & 3) == CBS_DROPDOWN || (style & 3) == CBS_SIMPLE);
    c->setGeometry(rect.left, rect.top, RectWidth(rect), RectHeight(rect));
    // Nothing has taken ownership when Attach fails, so the widget is deleted here.
    if (!Attach(c, id, true)) {
        delete c;
        return FALSE;
    }
    ModifyStyle(0, style);
    Bind(true);
    return TRUE;
}

BOOL CComboBox::SubclassDlgItem(UINT id, CDialogEx* parent)
{
    if (!parent || !parent->SubclassDlgItem(id, this))
        return FALSE;
    if (!GetComboBox()) {
        Detach();
        return FALSE;
    }
    ModifyStyle(0, TemplateItemStyle(parent, id));
    Bind(false);  // the dialog already reports the selection
    return TRUE;
}

int CComboBox::GetCount() const
{
    const QComboBox* c = GetComboBox();
    return c ? c->count() : 0;
}

int CComboBox::AddString(const char* text) { return InsertString(-1, text); }

int CComboBox::InsertString(int index, const char* text)
{
    QComboBox* c = GetComboBox();
    if (!c)
        return CB_ERR;
    // A negative index, as AddString passes, or one past the end appends.
    if (index < 0 || index > c->count())
        index = c->count();
    const QSignalBlocker block(c);
    // Qt selects the first item put into an empty combo, so the earlier selection is kept and set
    // again, shifted with its item: with item 2 selected, inserting at 1 or 2 makes it 3, and
    // inserting at 3 leaves it 2.
    const int cur = c->currentIndex();
    c->insertItem(index, QtFromCp1251(text ? text : ""));
    // Adding items selects nothing.
    c->setCurrentIndex(cur < 0 ? -1 : (index <= cur ? cur + 1 : cur));
    ApplyItemHeight(index);
    return index;
}

int CComboBox::DeleteString(int index)
{
    QComboBox* c = GetComboBox();
    if (!c || index < 0 || index >= c->count())
        return CB_ERR;
    const QSignalBlocker block(c);
    c->removeItem(index);
    // The number of items left, so 0 means the list is now empty, not that the call failed.
    return c->count();
}

void CComboBox::ResetContent()
{
    if (QComboBox* c = GetComboBox()) {
        const QSignalBlocker block(c);
        c->clear();
    }
}

// An index out of range gives the same empty string as an item without text.
std::string CComboBox::GetLBText(int index) const
{
    const QComboBox* c = GetComboBox();
    return c && index >= 0 && index < c->count() ? QtToCp1251(c->itemText(index)) : std::string();
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    QComboBox* c = GetComboBox();
    if (!c || index < 0 || index >= c->count())
        return CB_ERR;
    c->setItemData(index, QVariant::fromValue(static_cast<qulonglong>(data)), kDataRole);
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    const QComboBox* c = GetComboBox();
    if (!c || index < 0 || index >= c->count())
        return static_cast<DWORD_PTR>(CB_ERR);
    // An item whose data was never set reads as 0; a bad index gives CB_ERR, which as an unsigned
    // value has all its bits set.
    return static_cast<DWORD_PTR>(c->itemData(index, kDataRole).toULongLong());
}

int CComboBox::GetCurSel() const
{
    const QComboBox* c = GetComboBox();
    return c ? c->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    QComboBox* c = GetComboBox();
    if (!c || index >= c->count())
        return CB_ERR;
    const QSignalBlocker block(c);
    c->setCurrentIndex(index < 0 ? -1 : index);
    // CB_ERR is also the answer when a negative index has cleared the selection, so it does not
    // always mean failure.
    return index < 0 ? CB_ERR : index;
}

BOOL CComboBox::GetDroppedState() const { return m_dropped ? TRUE : FALSE; }

void CComboBox::ShowDropDown(BOOL show)
{
    if (QComboBox* c = GetComboBox()) {
        if (show)
            c->showPopup();
        else
            c->hidePopup();
    }
}

void CComboBox::ApplyItemHeight(int index)
{
    QComboBox* c = GetComboBox();
    if (!c || m_itemHeight <= 0 || index < 0 || index >= c->count())
        return;
    // The list's delegate reads the row height from this role. It is stored per item, which is why
    // InsertString applies it to each new one.
    c->setItemData(index, QSize(0, m_itemHeight), Qt::SizeHintRole);
}

int CComboBox::SetItemHeight(int index, int height)
{
    if (index < 0 || height <= 0 || height > 255)
        return CB_ERR;
    // One height serves the whole list, whatever the index; 0 in this field means none was set.
    m_itemHeight = height;
    for (int i = 0; i < GetCount(); ++i)
        ApplyItemHeight(i);
    return 0;
}

int CComboBox::GetItemHeight(int index) const
{
    // A height that was set is returned for any index from 0 up, even past the end; otherwise the
    // first row's natural height stands for all.
    if (index >= 0 && m_itemHeight > 0)
        return m_itemHeight;
    const QComboBox* c = GetComboBox();
    if (!c || !c->view() || c->count() == 0)
        return CB_ERR;
    return c->view()->sizeHintForRow(0);
}

void CComboBox::GetPartWidgets(QWidget** edit, QWidget** list) const
{
    const QComboBox* c = GetComboBox();
    if (edit)
        *edit = c ? c->lineEdit() : nullptr;
    if (list)
        *list = m_container.data();
}

void CComboBox::Notify(WORD code)
{
    if (!m_hWnd)
        return;
    // The low word is the control's id and the high word the notice: id 5 with CBN_DROPDOWN (7)
    // gives 0x00070005.
    const WPARAM wp = MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), code);
    const LPARAM lp = reinterpret_cast<LPARAM>(m_hWnd);
    LRESULT result = 0;
    if (OnChildNotify(WM_COMMAND, wp, lp, &result))
        return;
    if (const HWND parent = GetParentHwnd())
        ::SendMessage(parent, WM_COMMAND, wp, lp);
}

BOOL CComboBox::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
void CComboBox::OnCtlColor(int, QWidget*) {}

bool CComboBox::OnEvent(QObject* obj, QEvent* event)
{
    if (!m_hWnd)
        return false;
    QComboBox* c = GetComboBox();
    // The flag is set before the call, so the edit is offered for colouring once per widget, not
    // at every show.
    if (obj == c && event->type() == QEvent::Show && !m_editColored && c->lineEdit()) {
        m_editColored = true;
        OnCtlColor(CTLCOLOR_EDIT, c->lineEdit());
        return false;
    }
    if (!m_container || obj != m_container.data())
        return false;
    if (event->type() == QEvent::Show && !m_dropped) {
        m_dropped = true;
        // The CBN_DROPDOWN handler may destroy the combo, even this object. The handle is
        // therefore kept in a local and tested before any member is read again.
        const HWND self = m_hWnd;
        Notify(CBN_DROPDOWN);
        if (!IsWindow(self) || !m_container)
            return false;
        OnCtlColor(CTLCOLOR_LISTBOX, m_container.data());
        // The list window may change the planned rectangle.
        if (CWndWidget* list = CWndWidget::FromWidget(m_container.data()); list && list->m_hWnd) {
            // Only a new size is taken over, and only without SWP_NOSIZE; the position stays. If a
            // planned 200 by 300 comes back with cy 150, the list becomes 200 by 150 in the same
            // place.
            const QRect g = m_container->geometry();
            WINDOWPOS wp{list->m_hWnd, nullptr, g.x(), g.y(), g.width(), g.height(), SWP_NOZORDER | SWP_NOACTIVATE};
            ::SendMessage(list->m_hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
            if (m_container && !(wp.flags & SWP_NOSIZE) && (wp.cx != g.width() || wp.cy != g.height()))
                m_container->setGeometry(g.x(), g.y(), wp.cx, wp.cy);
        }
    } else if (event->type() == QEvent::Hide && m_dropped) {
        // Cleared before the notice, so GetDroppedState already answers FALSE inside the handler.
        m_dropped = false;
        Notify(CBN_CLOSEUP);
    }
    return false;
}
