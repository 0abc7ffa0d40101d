/*
 * Keeps a QDateTimeEdit's value, range and format in step with calls that use seconds, and reports
 * the user's changes to the parent. Create and SubclassDlgItem both end in Bind, which connects
 * the change signal to OnUserChange. The setters raise m_bSetting around their Qt calls, and
 * OnUserChange stays silent while it is set.
 */
#include "ui/CDateTimeCtrl.h"

#include <QDateTimeEdit>
#include <QLocale>

#include "ui/CCtlCommon.h"
#include "ui/CCtlPlaceholder.h"
#include "ui/CDialogEx.h"
#include "ui/QtText.h"

IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWndWidget)

namespace {
QDateTime FromSeconds(LONGLONG t) { return QDateTime::fromSecsSinceEpoch(t, Qt::LocalTime); }
}  // namespace

CDateTimeCtrl::~CDateTimeCtrl() { delete m_signals; }

QDateTimeEdit* CDateTimeCtrl::GetEdit() const { return qobject_cast<QDateTimeEdit*>(GetWidget()); }

void CDateTimeCtrl::Bind(QDateTimeEdit* edit)
{
    edit->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    edit->setTimeSpec(Qt::LocalTime);
    edit->setCalendarPopup(true);
    delete m_signals;
    // Serves only as the connection's context: deleting it stops the signal from reaching this
    // object even if the edit lives on.
    m_signals = new QObject;
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, m_signals,
                     [this] { CtlGuardedVoid([&] { OnUserChange(); }); });
}

void CDateTimeCtrl::OnWidgetGone()
{
    delete m_signals;
    m_signals = nullptr;
}

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id)
{
    auto* edit = CtlCreateOwned<QDateTimeEdit>(this, rect, parent, id);
    if (!edit)
        return FALSE;
    ModifyStyle(0, style);
    Bind(edit);
    return TRUE;
}

BOOL CDateTimeCtrl::SubclassDlgItem(UINT id, CDialogEx* parent)
{
    auto* edit = new QDateTimeEdit;
    if (!CtlReplacePlaceholder(parent, id, this, edit))
        return FALSE;
    Bind(edit);
    return TRUE;
}

BOOL CDateTimeCtrl::SetFormat(const char* format)
{
    QDateTimeEdit* e = GetEdit();
    if (!e || !format)
        return FALSE;
    // A new format can make Qt adjust the value and emit dateTimeChanged, which must not pass for
    // a user's change.
    m_bSetting = true;
    e->setDisplayFormat(QtFromCp1251(format));
    m_bSetting = false;
    return TRUE;
}

BOOL CDateTimeCtrl::SetRange(LONGLONG first, LONGLONG last)
{
    QDateTimeEdit* e = GetEdit();
    if (!e)
        return FALSE;
    // A reversed range shrinks to its first moment: 100 to 50 becomes 100 to 100.
    if (last < first)
        last = first;
    m_bSetting = true;
    // Qt moves a value outside the new range to its nearer end and signals that, hence the flag.
    e->setDateTimeRange(FromSeconds(first), FromSeconds(last));
    m_bSetting = false;
    return TRUE;
}

void CDateTimeCtrl::GetRange(LONGLONG& first, LONGLONG& last) const
{
    const QDateTimeEdit* e = GetEdit();
    first = e ? e->minimumDateTime().toSecsSinceEpoch() : 0;
    last = e ? e->maximumDateTime().toSecsSinceEpoch() : 0;
}

BOOL CDateTimeCtrl::SetTime(LONGLONG t)
{
    QDateTimeEdit* e = GetEdit();
    if (!e)
        return FALSE;
    m_bSetting = true;
    e->setDateTime(FromSeconds(t));
    m_bSetting = false;
    return TRUE;
}

LONGLONG CDateTimeCtrl::GetTime() const
{
    const QDateTimeEdit* e = GetEdit();
    // 0 also stands for the epoch itself, so it does not prove that the widget is missing.
    return e ? e->dateTime().toSecsSinceEpoch() : 0;
}

void CDateTimeCtrl::OnUserChange()
{
    if (m_bSetting)
        return;
    const HWND parent = GetParentHwnd();
    if (!IsWindow(parent))
        return;
    // The record lives on the stack, so the receiver may use its address only while the message is
    // being handled.
    NMHDR hdr{m_hWnd, GetDlgCtrlID(), DTN_DATETIMECHANGE};
    ::SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}
