/*
 * Runs a tab control on a Qt tab bar stretched over the whole control area. The control keeps its
 * own current index in m_cur and brings the bar into line with it; m_syncing is set around the
 * program's own changes so that the bar's currentChanged is ignored. A user's click reaches
 * OnBarChanged, which sends TCN_SELCHANGING, moves m_cur and sends TCN_SELCHANGE. Row height is
 * worked out in one place and shared by the style sheet, the painted frame and AdjustRect.
 */
#include "ui/CTabCtrl.h"
#include "ui/QtText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTabBar>
#include <qdrawutil.h>

#include "ui/CDialogEx.h"

IMPLEMENT_DYNAMIC(CTabCtrl, CWndWidget)

namespace {
constexpr int kFrame = 2;  // the border of the display area
// Key of the dynamic property through which ApplyRowHeight hands the row height to the bar's
// painting.
const char* const kRowHeight = "vesk_tab_row_height";

// The tab bar stretched over the whole control: the tabs along the top and the 2 px frame round the
// display area below them (the frame AdjustRect takes off).
class TabControlBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QTabBar::paintEvent(e);
        const QVariant row = property(kRowHeight);
        // Before a row height has been set, the frame starts just below the first tab, or at the
        // top when there are no tabs.
        const int top = row.isValid() ? row.toInt() : (count() > 0 ? tabRect(0).bottom() + 1 : 0);
        // Too little room for the upper and lower border, 4 px together.
        if (height() - top < 2 * kFrame)
            return;
        QPainter painter(this);
        qDrawWinPanel(&painter, 0, top, width(), height() - top, palette(), false);
    }
};

}  // namespace

QTabBar* NewTabBarWidget(QWidget* parent) { return new TabControlBar(parent); }

CTabCtrl::CTabCtrl() = default;
CTabCtrl::~CTabCtrl() { delete m_signals; }

QTabBar* CTabCtrl::GetTabBar() const { return qobject_cast<QTabBar*>(GetWidget()); }

// Takes over the bar's current tab, or -1 when it has none. The bar's own base line is turned off
// because TabControlBar paints the frame. PreSubclassWindow comes last, when size, style and
// connections are in place.
void CTabCtrl::Bind(QTabBar* bar)
{
    m_cur = bar->count() > 0 ? bar->currentIndex() : -1;
    bar->setDrawBase(false);
    bar->setExpanding(false);
    ApplyRowHeight();
    delete m_signals;
    m_signals = new QObject;
    QObject::connect(bar, &QTabBar::currentChanged, m_signals, [this](int i) { CtlGuardedVoid([&] { OnBarChanged(i); }); });
    PreSubclassWindow();
}

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id)
{
    QTabBar* bar = NewTabBarWidget(parent ? parent->GetWidget() : nullptr);
    bar->setGeometry(rect.left, rect.top, RectWidth(rect), RectHeight(rect));
    if (!Attach(bar, id, true)) {
        // Never attached, so the bar is still this method's to delete.
        delete bar;
        return FALSE;
    }
    ModifyStyle(0, style);
    Bind(bar);
    return TRUE;
}

BOOL CTabCtrl::SubclassDlgItem(UINT id, CDialogEx* parent)
{
    if (!parent || !parent->SubclassDlgItem(id, this))
        return FALSE;
    QTabBar* bar = GetTabBar();
    if (!bar) {
        // The dialog's control was attached but is not a tab bar, so that is undone before
        // failing.
        Detach();
        return FALSE;
    }
    ModifyStyle(0, TemplateItemStyle(parent, id));
    Bind(bar);
    return TRUE;
}

void CTabCtrl::OnWidgetGone()
{
    delete m_signals;
    m_signals = nullptr;
    m_cur = -1;
}

int CTabCtrl::GetItemCount() const
{
    const QTabBar* bar = GetTabBar();
    return bar ? bar->count() : 0;
}

int CTabCtrl::InsertItem(int index, const char* caption)
{
    QTabBar* bar = GetTabBar();
    if (!bar || index < 0)
        return -1;
    // An index past the end appends, and the index really used is returned.
    if (index > bar->count())
        index = bar->count();
    m_syncing = true;
    bar->insertTab(index, QtFromCp1251(caption ? caption : ""));
    // Inserting at or before the current tab shifts it: with tab 1 current, an insert at 0 makes
    // it 2, and the same tab stays selected.
    if (m_cur < 0)
        m_cur = 0;  // the first tab becomes the current one
    else if (index <= m_cur)
        ++m_cur;
    bar->setCurrentIndex(m_cur);
    m_syncing = false;
    return index;
}

BOOL CTabCtrl::DeleteItem(int index)
{
    QTabBar* bar = GetTabBar();
    if (!bar || index < 0 || index >= bar->count())
        return FALSE;
    m_syncing = true;
    bar->removeTab(index);
    // Deleting the current tab leaves m_cur at -1, with no message to the parent. Deleting an
    // earlier one shifts it: with 2 current, removing 0 makes it 1.
    if (index == m_cur)
        m_cur = -1;
    else if (index < m_cur)
        --m_cur;
    if (m_cur >= 0)
        bar->setCurrentIndex(m_cur);
    m_syncing = false;
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems()
{
    QTabBar* bar = GetTabBar();
    if (!bar)
        return FALSE;
    m_syncing = true;
    while (bar->count() > 0)
        bar->removeTab(bar->count() - 1);
    m_cur = -1;
    m_syncing = false;
    return TRUE;
}

std::string CTabCtrl::GetItemText(int index) const
{
    const QTabBar* bar = GetTabBar();
    return bar && index >= 0 && index < bar->count() ? QtToCp1251(bar->tabText(index)) : std::string();
}

// Sends no notification. The result is the previous index, so -1 means either a bad index or that
// nothing was selected before.
int CTabCtrl::SetCurSel(int index)
{
    QTabBar* bar = GetTabBar();
    if (!bar || index < 0 || index >= bar->count())
        return -1;
    const int old = m_cur;
    m_cur = index;
    m_syncing = true;
    bar->setCurrentIndex(index);
    m_syncing = false;
    return old;
}

// Zero or a negative size means automatic. The old height returned is the one in effect, taken
// from the font when none was set.
SIZE CTabCtrl::SetItemSize(int cx, int cy)
{
    const SIZE old{m_itemCX, GetRowHeight()};
    m_itemCX = cx < 0 ? 0 : cx;
    m_itemCY = cy < 0 ? 0 : cy;
    ApplyRowHeight();
    return old;
}

int CTabCtrl::GetRowHeight() const
{
    if (m_itemCY > 0)
        return m_itemCY;
    const QWidget* w = GetWidget();
    return QFontMetrics(w ? w->font() : QFont()).height() + 6;
}

void CTabCtrl::ApplyRowHeight()
{
    if (QTabBar* bar = GetTabBar()) {
        // With a font 13 px high the row is 19 px, the sheet gets 15 px, and the property below
        // carries the full 19.
        QString sheet = QStringLiteral("QTabBar::tab { height: %1px; }").arg(GetRowHeight() - 4);
        if (m_itemCX > 0)
            sheet += QStringLiteral(" QTabBar::tab { width: %1px; }").arg(m_itemCX);
        bar->setStyleSheet(sheet);
        bar->setProperty(kRowHeight, GetRowHeight());
        bar->update();
    }
}

// `larger` turns a display area into the control's rectangle, otherwise the reverse. With a 19 px
// row the top moves by 21, so (0, 0, 200, 100) shrinks to (2, 21, 198, 98) and grows back to the
// same.
void CTabCtrl::AdjustRect(BOOL larger, RECT* rect) const
{
    if (!rect)
        return;
    const int top = GetRowHeight() + kFrame;
    if (larger) {
        rect->left -= kFrame;
        rect->right += kFrame;
        rect->top -= top;
        rect->bottom += kFrame;
    } else {
        rect->left += kFrame;
        rect->right -= kFrame;
        rect->top += top;
        rect->bottom -= kFrame;
        // A control smaller than its borders gives an empty area instead of an inverted one.
        if (rect->right < rect->left)
            rect->right = rect->left;
        if (rect->bottom < rect->top)
            rect->bottom = rect->top;
    }
}

// OnChildNotify is asked first, and TRUE from it ends the matter with its result; otherwise the
// parent gets WM_NOTIFY. The header is on the stack, so receivers may use it just during the call.
LRESULT CTabCtrl::Notify(UINT code)
{
    NMHDR hdr{m_hWnd, GetDlgCtrlID(), code};
    LRESULT result = 0;
    if (OnChildNotify(WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr), &result))
        return result;
    const HWND parent = GetParentHwnd();
    return parent ? ::SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

void CTabCtrl::OnBarChanged(int index)
{
    if (m_syncing || index == m_cur || !m_hWnd)
        return;
    const HWND self = m_hWnd;
    // A click: the old tab is still current while the parent hears of the coming change.
    Notify(TCN_SELCHANGING);
    // The parent's handler may have destroyed the control or removed tabs meanwhile, so window,
    // bar and index are checked again before m_cur moves.
    if (!IsWindow(self) || !GetTabBar() || index < 0 || index >= GetItemCount())
        return;
    m_cur = index;
    Notify(TCN_SELCHANGE);
}

// Declines every notification, which lets Notify pass it on to the parent.
BOOL CTabCtrl::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
