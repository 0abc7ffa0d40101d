/*
 * Builds a dialog from its template as a QDialog with one window object per item, and turns keys,
 * clicks and close requests into messages to itself. Commands go through WindowProc to OnCommand,
 * then to OnOK or OnCancel, and end in EndDialog. Create and DoModal share Build; only DoModal
 * runs a loop and destroys the window afterwards. m_items holds the items' window objects, and
 * SubclassDlgItem hands an item's widget to a member control. A handler may destroy the window, so
 * the code keeps copies of the handle and tests them after sending.
 */
#include "ui/CDialogEx.h"
#include "ui/QtText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QPushButton>

#include "ui/CButton.h"
#include "ui/CCtlCommon.h"
#include "ui/CFont.h"
#include "ui/DlgTemplate.h"
#include "ui/WindowOwner.h"

IMPLEMENT_DYNAMIC(CDialogEx, CWndWidget)

namespace {
// Enter, Esc and Qt's accept/reject become commands of the window object.
class DialogWidget : public QDialog {
public:
    explicit DialogWidget(QWidget* parent) : QDialog(parent) {}
    HWND m_hWnd = nullptr;

    // QDialog would close itself here. Sending a command instead leaves the decision to OnOK and
    // OnCancel, and the dialog stays open until EndDialog is called.
    void accept() override { Command(IDOK); }
    void reject() override { Command(IDCANCEL); }
    // Calls the base class directly, so ending the dialog sends no further command.
    void Finish(int result) { QDialog::done(result); }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // The Enter key of the numeric pad arrives with KeypadModifier, so that counts as
        // unmodified too.
        if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
            if (e->key() == Qt::Key_Escape) {
                Command(IDCANCEL);
                return;
            }
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
                Command(DefaultId());
                return;
            }
        }
        QDialog::keyPressEvent(e);
    }

private:
    // Enter means the default push button; IDOK when the dialog has none.
    int DefaultId() const
    {
        // The first enabled default button among the direct children gives the id; a disabled one
        // is passed over, and with no other the answer is IDOK.
        for (QPushButton* b : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            if (b->isDefault() && b->isEnabled())
                if (CWndWidget* wnd = CWndWidget::FromWidget(b))
                    return static_cast<int>(wnd->GetDlgCtrlID());
        return IDOK;
    }
    void Command(int id)
    {
        // The handle is null until Build has attached the window, so earlier keys send nothing.
        if (IsWindow(m_hWnd))
            SendMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
    }
};
}  // namespace

// Offers the mouse messages of the dialog and its controls to PreTranslateMessage.
class DialogMouseFilter : public QObject {
public:
    // The dialog widget is the parent and deletes the filter, so CDialogEx only has to forget its
    // pointer.
    DialogMouseFilter(CDialogEx* dlg, QObject* parent) : QObject(parent), m_dlg(dlg) {}

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        UINT message = 0;
        switch (event->type()) {
        case QEvent::MouseMove: message = WM_MOUSEMOVE; break;
        case QEvent::MouseButtonPress:
            message = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                message = WM_LBUTTONUP;
            else if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                message = WM_RBUTTONUP;
            else
                return false;
            break;
        default: return false;
        }
        auto* widget = qobject_cast<QWidget*>(obj);
        CWndWidget* wnd = CWndWidget::FromWidget(widget);
        // A widget without a window object has no handle to put in the message, so its event goes
        // straight to Qt.
        if (!wnd || !wnd->GetSafeHwnd())
            return false;
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Both lParam and pt hold the position within the widget under the mouse: x 10 and y 20
        // pack into 0x0014000A.
        MSG msg{wnd->GetSafeHwnd(), message, 0, MAKELPARAM(p.x(), p.y()), 0, POINT{p.x(), p.y()}};
        // TRUE from the hook swallows the event, so the control never sees it; after an exception
        // the event goes on.
        return CtlGuarded(false, [&] { return m_dlg->PreTranslateMessage(&msg) != FALSE; });
    }

private:
    CDialogEx* m_dlg;
};

CDialogEx::CDialogEx(UINT templateId, CWndWidget* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialogEx::~CDialogEx()
{
    // The derived parts are already destroyed here, so virtual calls made during this end in this
    // class or its bases. A derived dialog that needs its own OnDestroy has to destroy its window
    // earlier.
    if (m_hWnd)
        DestroyWindow();
    m_items.clear();
}

BOOL CDialogEx::Create(UINT templateId, CWndWidget* parent)
{
    return Build(templateId, parent, false);
}

BOOL CDialogEx::Build(UINT templateId, CWndWidget* parent, bool modal)
{
    // One object holds one window at a time; it can be built again after DestroyWindow.
    if (m_hWnd)
        return FALSE;
    const DlgTemplate* tpl = FindDlgTemplate(templateId);
    if (!tpl)
        return FALSE;
    m_nIDTemplate = templateId;
    // A null parent keeps the one given to the constructor.
    if (parent)
        m_pParentWnd = parent;
    QWidget* parentWidget = m_pParentWnd ? m_pParentWnd->GetWidget() : nullptr;
    auto* dlg = new DialogWidget(parentWidget);
    // A page (child style) lives inside its parent, e.g. on a tab control's display area.
    const bool page = (tpl->style & WS_CHILD) && parentWidget;
    // Qt::Widget replaces the dialog flag set by QDialog's constructor, without which the page
    // would open as a window of its own. A child template without a parent widget takes the other
    // branch.
    if (page)
        dlg->setWindowFlags(Qt::Widget);
    else
        MakeFixedWindow(dlg);
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    dlg->setWindowTitle(QtFromCp1251(tpl->caption));
    // The template's face is a Windows one: its substitutes lay the dialog out at its Windows widths.
    InstallFontSubstitutes();
    QFont font(QtFromCp1251(tpl->font), tpl->pointSize);
    dlg->setFont(font);
    QPalette face = dlg->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        face.setColor(role, QColor(QRgb(kDlgFaceRgb)));
    dlg->setPalette(face);
    // Qt does not paint a child widget's background unless told to, so a page would otherwise show
    // its parent's.
    dlg->setAutoFillBackground(true);
    // Measured after the font is set, since the template's units depend on it.
    const DlgBaseUnits units = GetDlgBaseUnits(dlg->font());
    const RECT client = tpl->pixels ? RECT{0, 0, tpl->cx, tpl->cy} : DlgUnitsToPixels(units, 0, 0, tpl->cx, tpl->cy);
    dlg->resize(RectWidth(client), RectHeight(client));

    m_dialog = dlg;
    m_modal = modal;
    // DoModal returns this 0 when the loop ends without a call to EndDialog.
    m_result = 0;
    if (!Attach(dlg, 0, true)) {
        delete dlg;
        m_dialog = nullptr;
        return FALSE;
    }
    dlg->m_hWnd = m_hWnd;
    // As a window does when it is made: its first size and place come before its controls and its
    // initialisation, so a layout measures later changes from the template's size.
    SyncGeometry();
    if (!IsWindow(dlg->m_hWnd))
        return FALSE;
    m_mouseFilter = new DialogMouseFilter(this, dlg);
    dlg->installEventFilter(m_mouseFilter);
    // Runs parallel to the template's items: groups[i] belongs to items[i].
    const std::vector<int> groups = DlgRadioGroups(*tpl);
    for (size_t i = 0; i < tpl->items.size(); ++i) {
        const DlgItem& item = tpl->items[i];
        // RECT holds edges, not sizes: x 10 with cx 50 gives left 10 and right 60.
        const RECT px = tpl->pixels ? RECT{item.x, item.y, item.x + item.cx, item.y + item.cy}
                                    : DlgUnitsToPixels(units, item.x, item.y, item.cx, item.cy);
        QWidget* w = CreateDlgItemWidget(item, px, dlg, groups[i]);
        // Buttons answer the check messages even when the dialog keeps no member for them.
        std::unique_ptr<CWndWidget> ctl;
        if (qobject_cast<QAbstractButton*>(w))
            ctl = std::make_unique<CButton>();
        else
            ctl = std::make_unique<CWndWidget>();
        // Not owned: the widget is a child of the dialog widget and goes with it.
        ctl->Attach(w, item.id, false);
        m_items.push_back(std::move(ctl));
        ConnectNotices(item, w);
        w->setMouseTracking(true);
        w->installEventFilter(m_mouseFilter);
    }
    // A page stays hidden until shown (a Qt child would appear with its parent).
    if (page)
        dlg->setVisible((tpl->style & WS_VISIBLE) != 0);
    // OnInitDialog may destroy the window, and m_hWnd can no longer be relied on then. Build
    // reports that as FALSE, which DoModal turns into -1.
    const HWND h = m_hWnd;
    SendMessage(h, WM_INITDIALOG, 0, 0);
    if (IsWindow(h))
        SyncGeometry();
    return IsWindow(h) ? TRUE : FALSE;
}

void CDialogEx::ConnectNotices(const DlgItem& item, QWidget* w)
{
    const HWND dlg = m_hWnd;
    const UINT id = item.id;
    // Looks up the control's window object at the time of sending, because SubclassDlgItem may
    // have put another in its place since the connection was made. Capturing the object itself
    // would leave a stale pointer.
    auto send = [dlg, id, w](WORD code) {
        CWndWidget* ctl = CWndWidget::FromWidget(w);
        if (IsWindow(dlg))
            SendMessage(dlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                        reinterpret_cast<LPARAM>(ctl ? ctl->GetSafeHwnd() : nullptr));
    };
    // clicked, textEdited and activated are not emitted by setChecked, setText or setCurrentIndex,
    // but itemSelectionChanged also follows a selection made by the program.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        QObject::connect(b, &QAbstractButton::clicked, w, [send] { send(BN_CLICKED); });
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        QObject::connect(e, &QLineEdit::textEdited, w, [send] { send(EN_CHANGE); });
    else if (auto* l = qobject_cast<QListWidget*>(w))
        QObject::connect(l, &QListWidget::itemSelectionChanged, w, [send] { send(LBN_SELCHANGE); });
    else if (auto* c = qobject_cast<QComboBox*>(w))
        QObject::connect(c, QOverload<int>::of(&QComboBox::activated), w, [send] { send(CBN_SELCHANGE); });
}

BOOL CDialogEx::DestroyWindow()
{
    const BOOL ok = CWndWidget::DestroyWindow();
    // The items go only after the base call, so anything that runs during it can still find them.
    m_items.clear();
    m_dialog = nullptr;
    m_mouseFilter = nullptr;  // went with the dialog widget
    m_modal = false;
    return ok;
}

INT_PTR CDialogEx::DoModal()
{
    if (!Build(m_nIDTemplate, m_pParentWnd, true))
        return -1;
    auto* dlg = static_cast<DialogWidget*>(m_dialog.data());
    const HWND h = m_hWnd;
    // Tells EndDialog that there is a loop to leave; it is set only around exec.
    m_inModalLoop = true;
    dlg->setModal(true);
    dlg->exec();
    m_inModalLoop = false;
    // Copied before the window is destroyed, since a handler running then could call EndDialog
    // again and change it.
    const int result = m_result;
    // The window is already gone if a handler destroyed it during the loop.
    if (IsWindow(h))
        DestroyWindow();
    return result;
}

void CDialogEx::EndDialog(int result)
{
    m_result = result;
    if (!m_dialog)
        return;
    auto* dlg = static_cast<DialogWidget*>(m_dialog.data());
    // Finish makes exec return, and DoModal then destroys the window. A modeless dialog is only
    // hidden and keeps its window and controls until DestroyWindow.
    if (m_inModalLoop)
        dlg->Finish(result);
    else
        ShowWindow(SW_HIDE);
}

CWndWidget* CDialogEx::GetDlgItem(UINT id) const
{
    // An entry whose widget was taken over has none left and is skipped; the search of the child
    // widgets below then finds the member object that holds it.
    for (const auto& item : m_items)
        if (item->GetDlgCtrlID() == id && item->GetWidget())
            return item.get();
    // A control taken over by a member object.
    if (m_dialog)
        for (QWidget* child : m_dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (CWndWidget* wnd = CWndWidget::FromWidget(child); wnd && wnd != this && wnd->GetDlgCtrlID() == id)
                return wnd;
    return nullptr;
}

void CDialogEx::CheckDlgButton(UINT id, UINT check)
{
    CWndWidget* ctl = GetDlgItem(id);
    // Sent as a message so that a class derived from CButton can handle it in its own WindowProc.
    if (dynamic_cast<CButton*>(ctl))
        ::SendMessage(ctl->GetSafeHwnd(), BM_SETCHECK, check, 0);
    else if (ctl)  // a button taken over by a plain window object
        SetButtonCheckOf(qobject_cast<QAbstractButton*>(ctl->GetWidget()), static_cast<int>(check));
}

UINT CDialogEx::IsDlgButtonChecked(UINT id) const
{
    CWndWidget* ctl = GetDlgItem(id);
    if (dynamic_cast<CButton*>(ctl))
        return static_cast<UINT>(::SendMessage(ctl->GetSafeHwnd(), BM_GETCHECK, 0, 0));
    // A missing control reads as 0, the same as an unchecked one.
    return ctl ? static_cast<UINT>(ButtonCheckOf(qobject_cast<QAbstractButton*>(ctl->GetWidget()))) : 0;
}

void CDialogEx::CheckRadioButton(UINT first, UINT last, UINT check)
{
    const DlgTemplate* tpl = FindDlgTemplate(m_nIDTemplate);
    if (!tpl)
        return;
    // Goes through the template rather than counting ids, so gaps in the range do no harm. With
    // first 10, last 12 and check 11, items 10 and 12 are cleared and 11 is checked.
    for (const DlgItem& item : tpl->items)
        if (item.id >= first && item.id <= last)
            CheckDlgButton(item.id, item.id == check ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CDialogEx::SubclassDlgItem(UINT id, CWndWidget* control)
{
    for (auto& item : m_items) {
        // An item already taken over has no widget, so a second takeover of its id returns FALSE.
        if (item->GetDlgCtrlID() != id || !item->GetWidget())
            continue;
        // The widget outlives the detach with its signal connections intact, so the dialog still
        // gets its notices under the new owner.
        QWidget* w = item->Detach();
        return control->Attach(w, id, false);
    }
    return FALSE;
}

LRESULT CDialogEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        OnCommand(wParam, lParam);
        return 0;
    case WM_CLOSE:
        // A close request takes the same way as the Cancel button, so an OnCancel override can
        // keep the dialog open.
        OnCommand(MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

BOOL CDialogEx::OnInitDialog() { return TRUE; }

BOOL CDialogEx::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CDialogEx::OnCommand(WPARAM wParam, LPARAM /*lParam*/)
{
    // The high word is the notice and the low word the id, so EN_CHANGE from a control that
    // happens to have the id IDOK does not close the dialog.
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}

// An override that does not reach EndDialog leaves the dialog open, for example after input that
// fails a check.
void CDialogEx::OnOK() { EndDialog(IDOK); }
void CDialogEx::OnCancel() { EndDialog(IDCANCEL); }
