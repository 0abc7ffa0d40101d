#include "devicedlg/SCDevCheck.h"

#include <QAbstractButton>

#include "ui/CWndWidget.h"

bool SCDevIsChecked(const CWndWidget* button)
{
    const auto* b = button ? qobject_cast<const QAbstractButton*>(button->GetWidget()) : nullptr;
    return b && b->isChecked();
}

void SCDevSetChecked(CWndWidget* button, bool checked)
{
    auto* b = button ? qobject_cast<QAbstractButton*>(button->GetWidget()) : nullptr;
    if (!b || b->isChecked() == checked)
        return;
    // An exclusive button cannot be cleared while it is the checked one of its group.
    const bool exclusive = b->autoExclusive();
    b->setAutoExclusive(false);
    b->setChecked(checked);
    b->setAutoExclusive(exclusive);
}
