/*
 * Reads and sets check states through the button's Qt widget; a null button reads as unchecked, as
 * does the indeterminate state.
 */
#include "devicedlg/SCDevCheck.h"

#include <QAbstractButton>

#include "ui/CButton.h"

bool SCDevIsChecked(const CWndWidget* button)
{
    return button && ButtonCheckOf(qobject_cast<const QAbstractButton*>(button->GetWidget())) == BST_CHECKED;
}

void SCDevSetChecked(CWndWidget* button, bool checked)
{
    if (button)
        SetButtonCheckOf(qobject_cast<QAbstractButton*>(button->GetWidget()), checked ? BST_CHECKED : BST_UNCHECKED);
}
