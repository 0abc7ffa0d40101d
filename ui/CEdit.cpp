/*
 * Wraps a Qt line edit and lets a hook see typed characters first. Create and the two Subclass
 * methods attach a widget and then call Bind, which installs an event filter on it. The filter
 * hands key presses to FilterKey, which offers each character to PreTranslateMessage and, if the
 * hook changed something, sends the edit a substitute key event. m_injecting is set during that
 * send so the filter lets the substitute through.
 */
#include "ui/CEdit.h"
#include "ui/DlgTemplate.h"
#include "ui/QtText.h"

#include <QCoreApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLineEdit>

#include "ui/CDialogEx.h"

IMPLEMENT_DYNAMIC(CEdit, CWndWidget)

namespace {
}  // namespace

class CEditKeyFilter : public QObject {
public:
    explicit CEditKeyFilter(CEdit* edit) : m_edit(edit) {}
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || obj != m_edit->GetWidget() || m_edit->m_injecting)
            return false;
        return CtlGuarded(true, [&] { return m_edit->FilterKey(static_cast<QKeyEvent*>(event)); });
    }

private:
    CEdit* m_edit;
};

CEdit::CEdit() = default;
CEdit::~CEdit()
{
    if (QWidget* w = GetWidget())
        w->removeEventFilter(m_keys);
    delete m_keys;
    m_keys = nullptr;
}

QLineEdit* CEdit::GetLineEdit() const { return qobject_cast<QLineEdit*>(GetWidget()); }

// Reads the style once, so the style bits must be set before the call. ES_CENTER wins when
// ES_RIGHT is set too. m_keys is overwritten here; OnWidgetGone deletes the filter and resets it
// between bindings.
void CEdit::Bind(QLineEdit* edit)
{
    m_keys = new CEditKeyFilter(this);
    edit->installEventFilter(m_keys);
    if (GetStyle() & ES_READONLY)
        edit->setReadOnly(true);
    if (GetStyle() & (ES_CENTER | ES_RIGHT))
        edit->setAlignment(((GetStyle() & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
    FollowReadOnlyFace(edit);
}

void CEdit::OnWidgetGone()
{
    if (QWidget* w = GetWidget())
        w->removeEventFilter(m_keys);
    delete m_keys;
    m_keys = nullptr;
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id)
{
    auto* edit = new QLineEdit(parent ? parent->GetWidget() : nullptr);
    edit->setGeometry(rect.left, rect.top, RectWidth(rect), RectHeight(rect));
    if (!Attach(edit, id, true)) {
        delete edit;
        return FALSE;
    }
    ModifyStyle(0, style);
    Bind(edit);
    return TRUE;
}

BOOL CEdit::SubclassDlgItem(UINT id, CDialogEx* parent)
{
    if (!parent || !parent->SubclassDlgItem(id, this))
        return FALSE;
    QLineEdit* edit = GetLineEdit();
    // The template control may be of another kind; the binding is then undone, since the filter
    // and the text methods need a QLineEdit.
    if (!edit) {
        Detach();
        return FALSE;
    }
    ModifyStyle(0, TemplateItemStyle(parent, id));
    Bind(edit);
    return TRUE;
}

BOOL CEdit::SubclassWidget(QWidget* widget, UINT id)
{
    // The cast also fails for null, and it comes before Attach so that a widget of the wrong kind
    // is never bound.
    if (!qobject_cast<QLineEdit*>(widget) || !Attach(widget, id, false))
        return FALSE;
    Bind(GetLineEdit());
    return TRUE;
}

void CEdit::SetLimitText(UINT max)
{
    // Zero means the largest limit, so SetLimitText(0) makes GetLimitText return 32767. Qt cuts
    // text that is already longer than the new limit.
    if (QLineEdit* e = GetLineEdit())
        e->setMaxLength(max == 0 || max > 32767 ? 32767 : static_cast<int>(max));
}

UINT CEdit::GetLimitText() const
{
    const QLineEdit* e = GetLineEdit();
    return e ? static_cast<UINT>(e->maxLength()) : 0;
}

// SetSel(0, -1) selects everything and a negative start removes the selection. Positions are
// clamped to the text and put in order: with five characters, SetSel(9, 2) becomes 5 and 2, then
// selects three characters from position 2.
void CEdit::SetSel(int start, int end)
{
    QLineEdit* e = GetLineEdit();
    if (!e)
        return;
    const int len = static_cast<int>(e->text().size());
    if (start < 0) {
        e->deselect();
        return;
    }
    if (end < 0 || end > len)
        end = len;
    if (start > len)
        start = len;
    if (end < start)
        std::swap(start, end);
    e->setSelection(start, end - start);
}

void CEdit::GetSel(int& start, int& end) const
{
    start = end = 0;
    const QLineEdit* e = GetLineEdit();
    if (!e)
        return;
    // Without a selection both values are the caret position; without a line edit both stay 0.
    if (e->hasSelectedText()) {
        start = e->selectionStart();
        end = e->selectionEnd();
    } else {
        start = end = e->cursorPosition();
    }
}

void CEdit::ReplaceSel(const char* text)
{
    // Qt's insert replaces the selection, so null or empty text just deletes it. No key event
    // arises, so the hook does not see this text.
    if (QLineEdit* e = GetLineEdit())
        e->insert(QtFromCp1251(text ? text : ""));
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    QLineEdit* e = GetLineEdit();
    if (!e)
        return FALSE;
    e->setReadOnly(readOnly != FALSE);
    ModifyStyle(readOnly ? 0 : ES_READONLY, readOnly ? ES_READONLY : 0);
    return TRUE;
}

BOOL CEdit::PreTranslateMessage(MSG*) { return FALSE; }

// Keys without text, such as the arrows, pass untouched. Backspace and Enter do carry a control
// character and are offered to the hook as well.
bool CEdit::FilterKey(QKeyEvent* event)
{
    const QString typed = event->text();
    if (typed.isEmpty() || !m_hWnd)
        return false;
    QString out;
    bool changed = false;
    for (const QChar qc : typed) {
        const std::string b = QtToCp1251(QString(qc));
        const BYTE code = b.empty() ? static_cast<BYTE>('?') : static_cast<BYTE>(b[0]);
        MSG msg{m_hWnd, WM_CHAR, code, 1, 0, POINT{0, 0}};
        if (PreTranslateMessage(&msg)) {
            changed = true;
            continue;
        }
        const BYTE now = static_cast<BYTE>(msg.wParam & 0xFF);
        // Comparing codes keeps the original character when the hook left it alone, even one that
        // was offered as '?' for lack of a CP1251 code. If the hook turns 0x61 into 0x41, "A" goes
        // out instead of "a".
        if (now == code) {
            out += qc;
        } else {
            out += QtFromCp1251(std::string(1, static_cast<char>(now)));
            changed = true;
        }
    }
    if (!changed)
        return false;  // the edit takes the key as it is
    // Nothing is sent when the hook swallowed every character. The widget is looked up again
    // because the hook may have destroyed it.
    if (!out.isEmpty() && GetWidget()) {
        QKeyEvent replaced(QEvent::KeyPress, Qt::Key_unknown, event->modifiers(), 0, 0, 0, out, false, 1,
                           event->device() ? event->device() : QInputDevice::primaryKeyboard());
        m_injecting = true;
        QCoreApplication::sendEvent(GetWidget(), &replaced);
        m_injecting = false;
    }
    return true;
}
