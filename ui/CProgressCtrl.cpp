/*
 * Range and position live in the Qt bar and read as 0 without one, while the step lives in this
 * object and can be set before there is a bar. Create and SubclassDlgItem both end in Bind, which
 * starts the bar at 0 in the range 0 to 100.
 */
#include "ui/CProgressCtrl.h"

#include <QProgressBar>

#include "ui/CCtlPlaceholder.h"
#include "ui/CDialogEx.h"

IMPLEMENT_DYNAMIC(CProgressCtrl, CWndWidget)

QProgressBar* CProgressCtrl::GetBar() const { return qobject_cast<QProgressBar*>(GetWidget()); }

void CProgressCtrl::Bind(QProgressBar* bar)
{
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWndWidget* parent, UINT id)
{
    auto* bar = CtlCreateOwned<QProgressBar>(this, rect, parent, id);
    if (!bar)
        return FALSE;
    ModifyStyle(0, style);
    Bind(bar);
    return TRUE;
}

BOOL CProgressCtrl::SubclassDlgItem(UINT id, CDialogEx* parent)
{
    auto* bar = new QProgressBar;
    if (!CtlReplacePlaceholder(parent, id, this, bar))
        return FALSE;
    Bind(bar);
    return TRUE;
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    // Reversed bounds collapse onto the lower one: 50 and 10 give the range 50 to 50.
    if (QProgressBar* b = GetBar())
        b->setRange(lower, upper < lower ? lower : upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    const QProgressBar* b = GetBar();
    lower = b ? b->minimum() : 0;
    upper = b ? b->maximum() : 0;
}

int CProgressCtrl::SetStep(int step)
{
    const int old = m_nStep;
    m_nStep = step;
    return old;
}

int CProgressCtrl::SetPos(int pos)
{
    QProgressBar* b = GetBar();
    if (!b)
        return 0;
    const int old = b->value() < b->minimum() ? b->minimum() : b->value();
    // Clamped here because Qt ignores a value outside the range instead of moving to the nearest
    // end.
    b->setValue(pos < b->minimum() ? b->minimum() : pos > b->maximum() ? b->maximum() : pos);
    return old;
}

int CProgressCtrl::GetPos() const
{
    const QProgressBar* b = GetBar();
    if (!b)
        return 0;
    // Qt resets the bar when a new range excludes its value, and value() then reads below the
    // minimum.
    return b->value() < b->minimum() ? b->minimum() : b->value();
}

int CProgressCtrl::StepIt()
{
    QProgressBar* b = GetBar();
    if (!b)
        return 0;
    const int old = GetPos();
    int next = old + m_nStep;
    if (next > b->maximum())
        next = b->minimum() + (next - b->maximum());
    // Still outside after a step longer than the range, or below it after a negative step: both
    // land on the minimum.
    if (next > b->maximum() || next < b->minimum())
        next = b->minimum();
    b->setValue(next);
    return old;
}
